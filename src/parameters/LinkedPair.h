#pragma once
// Two numbers that the interface can edit together; the link toggle makes
// the second follow the first.

template <class T>
struct LinkedPair {
    T first{};
    T second{};
    bool connected = false;

    LinkedPair() = default;
    LinkedPair(T first, T second) : first(first), second(second) {}
    LinkedPair(T first, T second, bool connected) : first(first), second(second), connected(connected) {}

    // Floats compare as floats: a NaN member makes two pairs unequal.
    bool operator==(const LinkedPair& other) const
    {
        return first == other.first && second == other.second && connected == other.connected;
    }
};

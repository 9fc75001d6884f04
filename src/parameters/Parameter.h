#pragma once
// A named, typed, favouritable setting. Always created through make_shared:
// the favourites list and the change records hold it by shared pointer.

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterFlags.h"
#include "parameters/ParameterVariant.h"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Ids of every parameter made in this process, in order of construction.
extern int parameterIdCounter;
// Favourite parameters in the order they were marked (strong references).
extern std::vector<ParameterVariant> favoriteParameters;

template <class T>
class Parameter : public std::enable_shared_from_this<Parameter<T>> {
public:
    static constexpr bool hasRange = std::is_same_v<T, int> || std::is_same_v<T, float> ||
                                     std::is_same_v<T, LinkedPair<int>> || std::is_same_v<T, LinkedPair<float>>;

    Parameter(std::string name, T defaultValue, T minimum, T maximum, int flags)
        requires hasRange
        : value(defaultValue), name(std::move(name)), defaultValue(defaultValue), minimum(minimum), maximum(maximum),
          id(parameterIdCounter++), flags(flags)
    {
    }

    // The bounds of a value without a range are copies of the default; for a
    // ghost group each copy is a group object of its own (value, default,
    // minimum, maximum take their ids in that order).
    Parameter(std::string name, const T& defaultValue, int flags)
        requires(!hasRange)
        : value(defaultValue), name(std::move(name)), defaultValue(defaultValue), minimum(defaultValue),
          maximum(defaultValue), id(parameterIdCounter++), flags(flags)
    {
    }

    std::string getName() const { return name; }
    void setDescription(std::string text) { description = std::move(text); }

    bool isOwnedBySharedPointer() const
    {
        if (!this->weak_from_this().expired())
            return true;
        sendMessage(Error, "Parameter", "Operation not possible, Parameter needs to be created as shared pointer.");
        return false;
    }

    void setValueUnrecorded(const T& newValue)
    {
        if (newValue == value)
            return;
        value = newValue;
        requestRender();
    }

    void setFavoriteUnrecorded(bool favorite)
    {
        if (favorite == favorited)
            return;
        favorited = favorite;
        if (favorite)
            addToFavorites();
        else
            removeFromFavorites();
    }

    // The interface's setter: folds a run of edits of this parameter into one
    // undo record, and drops the record when the run comes back to its start.
    void setValue(const T& newValue)
    {
        if (newValue == value)
            return;
        T previous = value;
        value = newValue;
        redoStack.clear();
        requestRender();
        if (!isOwnedBySharedPointer())
            return;
        ParameterVariant self = this->shared_from_this();
        if (!undoStack.empty()) {
            const std::shared_ptr<ParameterChange> top = undoStack.back();
            if (top->getParameter() == self && top->getNewFavorite() == top->getPreviousFavorite()) {
                top->setNewValue(value);
                const T* start = top->template previousAs<T>();
                if (start && *start == value)
                    undoStack.pop_back();
                return;
            }
        }
        undoStack.push_back(std::make_shared<ParameterChange>(self, previous, value, favorited, favorited));
    }

    void setFavorite(bool favorite)
    {
        if (favorite == favorited)
            return;
        bool previous = favorited;
        favorited = favorite;
        if (favorite)
            addToFavorites();
        else
            removeFromFavorites();
        if (!isOwnedBySharedPointer())
            return;
        undoStack.push_back(
            std::make_shared<ParameterChange>(ParameterVariant(this->shared_from_this()), value, value, previous, favorite));
    }

    void addToFavorites()
    {
        if (!isOwnedBySharedPointer())
            return;
        favoriteParameters.push_back(ParameterVariant(this->shared_from_this()));
    }

    void removeFromFavorites()
    {
        std::shared_ptr<Parameter<T>> self = this->weak_from_this().lock();
        if (!self) {
            sendMessage(Warning, "Remove Parameter from favorites", "Could not remove parameter from favorites.");
            sendMessage(Warning, "Remove Parameter from favorites", "Was is created using a shared pointer?");
            return;
        }
        auto entry = std::find(favoriteParameters.begin(), favoriteParameters.end(), ParameterVariant(self));
        if (entry != favoriteParameters.end())
            favoriteParameters.erase(entry);
    }

    // A ghost copy takes over everything but the id, the description and the
    // favourite mark, without touching history, render request or favourites.
    Parameter& copyFrom(const Parameter& other)
    {
        name = other.name;
        value = other.value;
        minimum = other.minimum;
        maximum = other.maximum;
        defaultValue = other.defaultValue;
        flags = other.flags;
        favorited = false;
        return *this;
    }

    bool hasFlag(int flag) const { return (flags & flag) != 0; }
    bool isDefault() const { return value == defaultValue; }

    // The widget of this parameter, its right-click menu, the favourite
    // toggle of a middle click, and one recorded change of it as a table
    // row. The interface defines them for every value type
    // (interface/ParameterWidget.h, interface/ParameterChangeView.h); the
    // model draws nothing itself.
    void draw(bool showLabel, int drawFlags);
    void drawParameterContextMenu();
    void toggleFavoriteOnMiddleClick();
    void drawChangeTable(const ParameterChange& change, bool undone);
    // While the key (an SDL scancode) is held with exactly these modifiers:
    // value + step x frame seconds x 900 through the recorded setter, then
    // clamped into the range, so a held key is one undo entry. Defined by
    // the interface for float (interface/KeyAdjustment.cpp).
    void adjustWhileKeyDown(float step, int key, bool ctrl, bool shift, bool alt);

    T value;
    std::string name;
    T defaultValue;
    T minimum;
    T maximum;
    bool favorited = false;
    int id;
    int flags;
    std::string description;

private:
    void requestRender() const
    {
        if (!(flags & ParameterFlags::NoRender))
            getAppState().renderRequested = true;
    }
};

// One recorded edit that puts the parameter back to its default.
void resetParameterToDefault(ParameterVariant parameter);

template <class T>
using ParameterPtr = std::shared_ptr<Parameter<T>>;

template <class T>
ParameterPtr<T> makeParameter(std::string name, T defaultValue, T minimum, T maximum, int flags = 0)
{
    return std::make_shared<Parameter<T>>(std::move(name), defaultValue, minimum, maximum, flags);
}

template <class T>
ParameterPtr<T> makeParameter(std::string name, T defaultValue, int flags = 0)
{
    return std::make_shared<Parameter<T>>(std::move(name), defaultValue, flags);
}

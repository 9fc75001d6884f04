#pragma once
// Behaviour bits of a parameter. They add up: 6 is "not drawn" plus
// "no render on change".

namespace ParameterFlags {
constexpr int HueOnly = 1;        // a colour is edited with the hue bar alone
constexpr int NoRender = 2;       // a stored change does not request a new render
constexpr int Hidden = 4;         // not drawn by the parameter widgets
constexpr int Internal = 8;       // not drawn, not a host control, not searched
constexpr int NoHostControl = 16; // not registered with the host
constexpr int ReadOnlyText = 32;  // a text parameter is shown read-only
constexpr int NotSearched = 64;   // skipped by the parameter search
} // namespace ParameterFlags

#pragma once
// The window of the licence, letter and loading screens, placed by its
// screen every frame: no title bar, nothing the user can move, resize,
// scroll or collapse, nothing remembered.

#include <imgui.h>

constexpr ImGuiWindowFlags earlyScreenWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
    | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

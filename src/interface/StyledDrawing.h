#pragma once
// The drawing functions every panel is built from: windows, tooltips and
// popups with one border colour, grey secondary text, coloured buttons,
// square icons, icon buttons and toggles, and windows sized and centred on
// the main viewport. All draw into the current window during an interface
// frame and keep nothing between frames.

#include <imgui.h>

#include <memory>
#include <string>

struct Color;
class TextureVK;

// Border of styled windows, tooltips and popups.
inline const ImVec4 styledBorderColour(0.156f, 0.168f, 0.192f, 1.0f);
inline const ImVec4 grayTextColour(0.5f, 0.5f, 0.5f, 1.0f);

// Styles of iconButton: bits that may be set alone, never together.
enum IconButtonStyle : int { IconButtonPlain = 0, IconButtonRed = 2, IconButtonGreen = 4 };

// Normal, hovered and active button colours of the two coloured styles. The
// green style darkens while held, the red one brightens.
inline const ImVec4 iconButtonRedColours[3] = {{0.5f, 0.0f, 0.0f, 1.0f}, {0.8f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
inline const ImVec4 iconButtonGreenColours[3] = {{0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.8f, 0.0f, 1.0f}, {0.0f, 0.3f, 0.0f, 1.0f}};

// A colour of the system as Dear ImGui's four floats.
ImVec4 toImVec4(const Color& colour);

// Each returns the result of the Dear ImGui call it wraps; the caller ends the
// window, tooltip or popup by Dear ImGui's rules.
bool beginStyledWindow(const char* name, bool* open, ImGuiWindowFlags flags);
bool beginStyledItemTooltip();
bool beginStyledPopupContextItem(const char* id);
bool beginStyledTooltip();
// beginStyledItemTooltip with text as its only line, ended here.
void styledItemTooltip(const char* text);

void grayText(std::string text);
bool coloredButton(std::string label, Color colour, ImVec2 size);

// Sizes the next window to fraction of the main viewport and centres it, on
// its first appearance only (once) or every frame.
void centerNextWindow(float fraction, bool once);
// The same with the largest box of width-to-height ratio aspect inside the
// fraction of the viewport.
void centerNextWindowWithAspect(float fraction, float aspect, bool once);

// A square icon one frame high, or one text line high.
void drawIcon(TextureVK& icon, ImVec4 tint);
void drawTextLineIcon(TextureVK& icon, ImVec4 tint);

// An icon on a button: true in the frame of the click. style: IconButtonStyle.
bool iconButton(const std::shared_ptr<TextureVK>& icon, std::string label, int style);
// A box showing onIcon while *value is true, offIcon while false; a click
// flips *value and returns true.
bool iconToggle(const std::shared_ptr<TextureVK>& onIcon, const std::shared_ptr<TextureVK>& offIcon, bool* value,
    std::string label);

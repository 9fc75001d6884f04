#pragma once
// The look of the interface from three interface preferences: the font and
// every size from "Interface Scale", the theme colours from "Interface
// Color", the title bar from "Dark Title Bar". It is applied at set-up, at
// every interface frame and after every scale change, so a changed
// preference shows in the next frame without anyone applying it.

// Font, style metrics, colours and title bar of the current Dear ImGui
// context. Without the interface catalogue the scale is 1, the theme colour
// red, and font and title bar stay as they are.
void applyInterfaceStyle();

// "Interface Scale" one step (0.1) up or down within its range, or back to
// 1, through the recorded setter, then the style applied. The shortcuts and
// the early screens' scale buttons.
void increaseInterfaceScale();
void decreaseInterfaceScale();
void resetInterfaceScale();

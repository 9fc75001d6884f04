#pragma once
// The guided tour through the main window. At each step everything but one
// region is darkened and an info box beside the region types out its title
// and help text, with buttons for the previous step, the end and the next
// step. A step change is animated: the box closes during half a second, then
// the new step's box opens; the change closes every secondary panel.
//
// The main window empties the rectangle map at the start of its frame, its
// panels register their screen rectangles while they are drawn, and
// updateTour, at the end of the frame, draws the tour over them.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class TextureVK;

enum GuiElement : int {
    GuiElementNone = 0,
    GuiElementPipelineOverview = 1,
    GuiElementStageSettings = 2,
    GuiElementOutputWindow = 3,
    GuiElementFavoriteParameters = 4,
    GuiElementRenderingBar = 5,
    GuiElementMenuBar = 6,
    GuiElementPreferences = 7,
    GuiElementGhostPresets = 8,
    GuiElementFeedback = 9,
};
constexpr int guiElementCount = 10;

// Where the info box stands beside its element.
enum TourInfoPlacement : int {
    TourInfoLeft = 0,
    TourInfoRight = 1,
    TourInfoAbove = 2,
    TourInfoBelow = 3,
    TourInfoAboveLeft = 4,
    TourInfoBelowLeft = 5,
    TourInfoBelowRight = 6,
};

extern const std::array<const char*, guiElementCount> guiElementNames;
extern const std::array<std::string, guiElementCount> guiElementHelpTexts;
// Placement of each element's info box; none for element 0.
extern const std::unordered_map<int, TourInfoPlacement> tourInfoPlacement;

struct TourRect {
    ImVec2 position;
    ImVec2 size;
};

struct TourState {
    int step = GuiElementNone;
    int nextStep = GuiElementNone;
    bool stepChangePending = false;
    // Reference of every animation, in ticks: the program's start, then the
    // start of the tour and of each scheduled change (half a second ahead).
    int64_t stepTime = 0;
    std::unordered_map<int, TourRect> elementRects;
    // The step whose missing rectangle was last reported; none after a frame
    // in which the step's box could be drawn.
    int reportedMissingStep = GuiElementNone;
};
TourState& getTourState();

// The first rectangle registered for an element in a frame stays in force.
void registerTourElement(int element, ImVec2 position, ImVec2 size);
void clearTourElements();
// Step 1 now; a running tour starts again. Panels and a pending change are
// left as they are.
void startTour();
// Once per main-window frame, after everything else of the main window.
void updateTour();
// The next step (0 ends the tour), applied half a second from now.
void scheduleTourStep(int step);

// Drawing parts of the tour; each draws for the current step. The highlight
// and the info box report a missing rectangle (Error, "Tour") once when it
// goes missing, and again only after it was registered in between or the
// step changed.
void drawTourHighlight();
void drawTourInfo();
void drawTourInfoContent(int placement);
// One square cell of the arrow column; icon may be null for an empty cell.
void drawTourArrow(float size, const std::shared_ptr<TextureVK>& icon, int cell);
void drawTourText();
void drawTourButtons();

// A bordered child of that height whose width opens from nothing to the
// available width during duration seconds after start, and closes to nothing
// during the duration before it.
bool beginAnimatedChild(const char* name, float height, int64_t start, float duration, ImGuiWindowFlags flags);
// The leading part of text "typed" by now at speed characters per second,
// counted from start in either direction.
std::string typewriterText(const std::string& text, int64_t start, float speed);

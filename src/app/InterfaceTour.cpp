/*
 * Runs the guided interface tour: each step highlights one registered interface element by
 * darkening the viewport around its rectangle and places an info box beside it, holding a title, a
 * help text and previous, close and next buttons. TourState is shared by all functions here;
 * updateTour drives a frame by calling drawTourHighlight and drawTourInfo, which reach
 * drawTourInfoContent, drawTourText and drawTourButtons. Elements must be registered with
 * registerTourElement in the same frame before updateTour draws, or the step is reported missing.
 * A step change is scheduled half a second ahead; the negative time until then plays the box and
 * text animations backwards, so the old step closes before the new one opens.
 */
#include "app/InterfaceTour.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "interface/InterfaceElements.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Paragraphs of a help text are set apart by a blank line.
std::string paragraphs(std::initializer_list<const char*> parts)
{
    // An empty list gives an empty string; parts are joined by a blank and a blank line, with no
    // separator before the first part.
    std::string text;
    for (const char* part : parts) {
        if (!text.empty())
            text += " \n\n";
        text += part;
    }
    return text;
}

// Half a second: typewriterText divides ticks by 10'000 to get milliseconds, so 5'000'000 ticks
// are 500 ms.
constexpr int64_t stepChangeTicks = 5'000'000;
// Each left click pulls the step time back by the same half second.
constexpr int64_t clickSkipTicks = 5'000'000;
// An overlay thinner than this is left out.
constexpr float minimumOverlayExtent = 20.0f;
// Draws the tour button icons at their natural size, with a lit click area and no caption, save
// icon or magnifier.
constexpr int buttonViewFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewNaturalSize
    | TextureViewLitClickArea | TextureViewNoMagnifier;

// Whether this frame may report a missing rectangle or placement: once per
// step while it stays missing.
bool reportProblems = false;
// Set by any failed lookup while the step is drawn; updateTour then records the step as reported.
bool problemThisFrame = false;

void reportProblem(const std::string& text)
{
    problemThisFrame = true;
    if (reportProblems)
        sendMessage(Error, "Tour", text);
}

// Null when the current step's element has not been registered since the last clearTourElements.
const TourRect* currentRect()
{
    const TourState& tour = getTourState();
    const auto found = tour.elementRects.find(tour.step);
    return found == tour.elementRects.end() ? nullptr : &found->second;
}

void drawOverlay(const char* name, ImVec2 position, ImVec2 size)
{
    // The overlay only dims the screen: it takes no mouse, focus or navigation input, so the
    // interface behind it stays usable.
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
        | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
        | ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs
        | ImGuiWindowFlags_NoNavFocus;
    ImGui::SetNextWindowPos(position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::StyledBegin(name, nullptr, flags);
    ImGui::End();
}

int64_t ticksSince(int64_t start)
{
    return currentTimeTicks() - start;
}

} // namespace

// Indexed by the step value; entry 0, the empty name, belongs to no element.
const std::array<const char*, guiElementCount> guiElementNames = {"", "Pipeline Overview", "Stage Settings",
    "Output Window", "Favorite Parameters", "Rendering Bar", "Menu Bar", "Preferences", "Ghost Presets", "Feedback"};

// Indexed like guiElementNames, so each help text sits at the position of its element.
const std::array<std::string, guiElementCount> guiElementHelpTexts = {
    "",
    paragraphs({"The Glimmerdromes pipeline comprises a sequence of stages executed in order.",
        "Within this panel, you can view the results of each stage and select the current stage.",
        "Note that certain stages may be disabled based on the programs output settings.",
        "If the interface window is sufficiently large, the name of each stage will also be displayed."}),
    paragraphs({"This panel provides adjustable parameters for the selected stage in the pipeline overview.",
        "Multiple stages can be overridden by providing a custom texture, although this feature may only be "
        "accessible externally in plugin editions. Additionally, the width of this panel can be modified by "
        "dragging its right-side border."}),
    paragraphs({"Glimmerdrome offers the option to output either the final composite or the result of any stage.",
        "This panel allows you to make that selection at the top. Most output options do not require the "
        "completion of all stages; you will only be able to select those necessary.",
        "When hovering over the output image, a magnifier will appear, allowing you to inspect the image in detail.",
        "While the magnifier is active, press ( + or - ) / ( Shift + or Shift - ) to zoom in and out.",
        "The magnifying glass can be disabled in the preferences."}),
    paragraphs({"Glimmerdrome simplifies parameter management by allowing you to save parameters as favorites, "
                "which are displayed in this panel. Parameters can be set as favorites by right-clicking on them.",
        "This panel remains visible at all times, enabling quick access to favorite parameters."}),
    paragraphs({"During the rendering of a frame, the application may experience a brief freeze.",
        "The visibility of this bar indicates that the application is currently performing calculations."}),
    paragraphs({"The menu bar provides access to various features, including opening/saving projects, undo/redo "
                "functionality, displaying your current rendering device, and more."}),
    paragraphs({"Clicking this button opens the preferences window, where you can customize the appearance and "
                "behavior of the application. Options include adjusting the interface's scale to ensure "
                "readability on all screen sizes."}),
    paragraphs({"Clicking this button opens the ghost presets window, allowing you to browse, add, and apply single "
                "ghosts or ghost groups.",
        "When previewing a preset, remember to temporarily disable ghosts to accelerate rendering."})
        + " \n\n",
    paragraphs({"Glimmerdrome features a built-in feedback system that enables you to send anonymous messages "
                "directly to the developers with a single click. Sent messages are not associated with any "
                "personal information, so please share your experience, report bugs, or suggest new features.",
        "Your input is highly appreciated."}),
};

// Where the info box goes relative to each element; a step missing from this map is reported and
// draws no box.
const std::unordered_map<int, TourInfoPlacement> tourInfoPlacement = {
    {GuiElementPipelineOverview, TourInfoRight},
    {GuiElementStageSettings, TourInfoRight},
    {GuiElementOutputWindow, TourInfoLeft},
    {GuiElementFavoriteParameters, TourInfoAboveLeft},
    {GuiElementRenderingBar, TourInfoAboveLeft},
    {GuiElementMenuBar, TourInfoBelowRight},
    {GuiElementPreferences, TourInfoBelowLeft},
    {GuiElementGhostPresets, TourInfoBelowRight},
    {GuiElementFeedback, TourInfoBelowRight},
};

TourState& getTourState()
{
    // The shared state is created on first use and never destroyed; its step time starts at that
    // moment.
    static auto& state = *new TourState([] {
        TourState loaded;
        loaded.stepTime = currentTimeTicks();
        return loaded;
    }());
    return state;
}

void registerTourElement(int element, ImVec2 position, ImVec2 size)
{
    // try_emplace keeps the first rectangle given for an element until the map is cleared, so
    // later registrations in the same period are ignored.
    getTourState().elementRects.try_emplace(element, TourRect{position, size});
}

void clearTourElements()
{
    getTourState().elementRects.clear();
}

void startTour()
{
    TourState& tour = getTourState();
    // Starts at once, with no pending change, and the step time set to now, so the first box opens
    // from closed.
    tour.step = GuiElementPipelineOverview;
    tour.stepTime = currentTimeTicks();
}

void scheduleTourStep(int step)
{
    TourState& tour = getTourState();
    tour.nextStep = step;
    tour.stepChangePending = true;
    // The change takes effect half a second later; until then the step time lies in the future and
    // the animations run backwards.
    tour.stepTime = currentTimeTicks() + stepChangeTicks;
}

void updateTour()
{
    TourState& tour = getTourState();
    if (tour.step == GuiElementNone)
        return;
    // A step whose element is missing would otherwise report in every frame
    // and fill the message list within seconds, crowding out real errors.
    reportProblems = tour.reportedMissingStep != tour.step;
    problemThisFrame = false;
    drawTourHighlight();
    drawTourInfo();
    // Remembers the step only while the problem lasts; a frame without problems clears the record.
    tour.reportedMissingStep = problemThisFrame ? tour.step : GuiElementNone;
    reportProblems = false;

    // When the scheduled time has passed, every open panel is closed before the next step is
    // taken, so panels opened during the tour do not cover the next element.
    if (tour.stepChangePending && tour.stepTime < currentTimeTicks()) {
        for (auto& [panel, open] : getAppState().openPanels)
            open = false;
        tour.step = tour.nextStep;
        tour.stepChangePending = false;
    }
}

void drawTourHighlight()
{
    const int step = getTourState().step;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.7f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    if (const TourRect* rect = currentRect()) {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const ImVec2 v0 = viewport->Pos;
        const ImVec2 v1(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
        // The rectangle is clamped into the viewport so that no overlay gets a negative size.
        const float x = std::clamp(rect->position.x, v0.x, v1.x);
        const float y = std::clamp(rect->position.y, v0.y, v1.y);
        const float w = std::clamp(rect->size.x, 0.0f, v1.x - x);
        const float h = std::clamp(rect->size.y, 0.0f, v1.y - y);
        const float top = y - v0.y;
        const float below = v1.y - (y + h);
        const float left = x - v0.x;
        const float right = v1.x - (x + w);
        // The top and bottom bands span the full viewport width, while the left and right bands
        // only cover the element's height. With a 1000-pixel viewport and an element at x = 100
        // and 200 wide, the left band is 100 wide and the right band 700.
        if (top >= minimumOverlayExtent)
            drawOverlay("TopOverlay", v0, ImVec2(viewport->Size.x, top));
        if (below >= minimumOverlayExtent)
            drawOverlay("BelowOverlay", ImVec2(v0.x, y + h), ImVec2(viewport->Size.x, below));
        if (left >= minimumOverlayExtent)
            drawOverlay("LeftOverlay", ImVec2(v0.x, y), ImVec2(left, h));
        if (right >= minimumOverlayExtent)
            drawOverlay("RightOverlay", ImVec2(x + w, y), ImVec2(right, h));
    } else {
        reportProblem("Can't highlight gui element (" + std::to_string(step) + ") because it is not in the map");
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

void drawTourInfo()
{
    const int step = getTourState().step;
    const TourRect* rect = currentRect();
    if (!rect) {
        reportProblem("Can't highlight gui element (" + std::to_string(step) + ") because there is no info for it");
        return;
    }
    const auto placement = tourInfoPlacement.find(step);
    if (placement == tourInfoPlacement.end()) {
        reportProblem("Can't find position for tour info for gui element (" + std::to_string(step) + ")");
        return;
    }
    // Both box sides follow the display width: 1000 pixels wide gives a box of 400 by 250.
    const float displayWidth = ImGui::GetIO().DisplaySize.x;
    const float bw = displayWidth / 2.5f;
    const float bh = displayWidth * 0.25f;
    const ImVec2 p = rect->position;
    const ImVec2 s = rect->size;
    ImVec2 corner;
    // The box's top-left corner touches the element on the chosen side; left and right placements
    // are centred on the element vertically, above and below placements horizontally.
    switch (placement->second) {
    case TourInfoLeft: corner = ImVec2(p.x - bw, p.y + s.y / 2.0f - bh / 2.0f); break;
    case TourInfoRight: corner = ImVec2(p.x + s.x, p.y + s.y / 2.0f - bh / 2.0f); break;
    case TourInfoAbove: corner = ImVec2(p.x + s.x / 2.0f - bw / 2.0f, p.y - bh); break;
    case TourInfoBelow: corner = ImVec2(p.x + s.x / 2.0f - bw / 2.0f, p.y + s.y); break;
    case TourInfoAboveLeft: corner = ImVec2(p.x - bw, p.y - bh); break;
    case TourInfoBelowLeft: corner = ImVec2(p.x - bw, p.y + s.y); break;
    case TourInfoBelowRight: corner = ImVec2(p.x + s.x, p.y + s.y); break;
    }
    ImGui::SetNextWindowPos(corner, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(bw, bh), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.0f);
    // The step in the window name gives each step its own window, so one step's size and position
    // do not carry over to the next.
    const std::string name = "TourInfo##" + std::to_string(step);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
        | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
        | ImGuiWindowFlags_NoCollapse;
    ImGui::StyledBegin(name.c_str(), nullptr, flags);
    drawTourInfoContent(placement->second);
    ImGui::End();
    ImGui::PopStyleColor();
}

void drawTourInfoContent(int placement)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float sx = style.ItemSpacing.x;
    const float sy = style.ItemSpacing.y;
    const ImVec2 origin = ImGui::GetCursorPos();
    const float availableWidth = ImGui::GetContentRegionAvail().x;
    // Three square cells of side c stack in a column with one spacing between them.
    const float c = (ImGui::GetContentRegionAvail().y - 2.0f * sy) / 3.0f;
    const InterfaceElements& icons = getInterfaceElements();

    // The cell that points at the element, and its arrow.
    int arrowCell = -1;
    std::shared_ptr<TextureVK> arrow;
    switch (placement) {
    // Cells 0 to 2 form the left column and 3 to 5 the right, top to bottom; the arrow goes in the
    // cell facing the element, for example cell 1 with a left arrow when the box is right of the
    // element.
    case TourInfoLeft: arrowCell = 4; arrow = icons.tourArrowRightIcon; break;
    case TourInfoRight: arrowCell = 1; arrow = icons.tourArrowLeftIcon; break;
    case TourInfoAboveLeft: arrowCell = 5; arrow = icons.tourArrowDownRightIcon; break;
    case TourInfoBelowLeft: arrowCell = 3; arrow = icons.tourArrowUpRightIcon; break;
    case TourInfoBelowRight: arrowCell = 0; arrow = icons.tourArrowUpLeftIcon; break;
    // The plain above and below placements get no arrow at all.
    default: break;
    }
    const auto cellIcon = [&](int cell) { return cell == arrowCell ? arrow : std::shared_ptr<TextureVK>(); };

    // The arrow column sits on the element's side: to the left for these placements, otherwise to
    // the right of the text.
    const bool leftColumn = placement == TourInfoRight || placement == TourInfoAbove || placement == TourInfoBelowRight;
    if (leftColumn) {
        for (int cell = 0; cell < 3; ++cell)
            drawTourArrow(c, cellIcon(cell), cell);
        ImGui::SetCursorPos(origin);
        ImGui::SetCursorPosX(3.0f * sx + c);
    }
    // The text child takes the width left after the arrow column and two spacings.
    ImGui::StyledBeginChild("ContentChild", ImVec2(availableWidth - c - 2.0f * sx, 0.0f), true);
    drawTourText();
    ImGui::EndChild();
    if (!leftColumn) {
        ImGui::SameLine();
        // The lower cells line up under the top one.
        const float columnX = ImGui::GetCursorPosX();
        drawTourArrow(c, cellIcon(3), 3);
        ImGui::SetCursorPos(ImVec2(columnX, origin.y + c + sy));
        drawTourArrow(c, cellIcon(4), 4);
        ImGui::SetCursorPos(ImVec2(columnX, origin.y + 2.0f * c + 2.0f * sy));
        drawTourArrow(c, cellIcon(5), 5);
    }
}

void drawTourArrow(float size, const std::shared_ptr<TextureVK>& icon, int cell)
{
    const std::string name = "ArrowChild_" + std::to_string(cell);
    // The child is drawn even without an icon, so the empty cells keep the column's layout.
    ImGui::StyledBeginChild(name.c_str(), ImVec2(size, size), true);
    if (icon) {
        const ImVec2 region = ImGui::GetContentRegionAvail();
        // An icon is only drawn when it has a texture id and there is room for it.
        if (ImTextureID id = icon->getImGuiTextureId(); id && region.x > 0.0f && region.y > 0.0f)
            ImGui::Image(id, region, ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
    }
    ImGui::EndChild();
}

void drawTourText()
{
    TourState& tour = getTourState();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Any left click in the frame brings the animations and a pending step change half a second
    // closer.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false))
        tour.stepTime -= clickSkipTicks;

    const Color interfaceColour = guiParameterManager->interfaceColor->value;
    Color background = interfaceColour.darkestShade();
    background.alpha = 0.9f;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, toImVec4(background));
    ImGui::PushStyleColor(ImGuiCol_Border, toImVec4(interfaceColour.lightShade()));

    const float titleHeight = ImGui::GetFontSize() + 4.0f * style.ItemSpacing.y;
    // The title box opens over 0.4 s and the body below over 0.6 s, both counted from the step
    // time.
    beginAnimatedChild("TitleChild", titleHeight, tour.stepTime, 0.4f, ImGuiWindowFlags_NoScrollbar);
    // At 50 characters a second the title gains one character every 20 ms.
    const std::string title = typewriterText(guiElementNames[tour.step], tour.stepTime, 50.0f);
    ImGui::SetCursorPosX(
        (ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(title.c_str()).x + 2.0f * style.ItemSpacing.x) * 0.5f);
    ImGui::TextUnformatted(title.c_str());
    ImGui::EndChild();

    // The body gets twice the normal padding, pushed only around the body child.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
        ImVec2(2.0f * style.WindowPadding.x, 2.0f * style.WindowPadding.y));
    beginAnimatedChild("TextBodyChild", ImGui::GetContentRegionAvail().y - titleHeight, tour.stepTime, 0.6f,
        ImGuiWindowFlags_NoScrollbar);
    ImGui::TextWrapped("%s", typewriterText(guiElementHelpTexts[tour.step], tour.stepTime, 100.0f).c_str());
    ImGui::EndChild();
    ImGui::PopStyleVar();

    drawTourButtons();
    ImGui::PopStyleColor(2);
}

void drawTourButtons()
{
    TourState& tour = getTourState();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // The buttons are squares whose side is the height left after the title and body.
    const float side = ImGui::GetContentRegionAvail().y;
    ImGui::SetCursorPosX((ImGui::GetContentRegionAvail().x - (2.0f * style.ItemSpacing.x + 3.0f * side)) * 0.5f
        + 2.0f * style.ItemSpacing.x);
    const InterfaceElements& icons = getInterfaceElements();
    struct Button {
        const char* child;
        // A reference is enough: the icons live until the process ends.
        const std::shared_ptr<TextureVK>& icon;
        int target;
    };
    const Button buttons[] = {
        {"LeftButtonChild", icons.tourPreviousIcon, tour.step - 1},
        {"XButtonChild", icons.tourCloseIcon, GuiElementNone},
        {"RightButtonChild", icons.tourNextIcon, tour.step >= GuiElementFeedback ? GuiElementNone : tour.step + 1},
    };
    bool first = true;
    for (const Button& button : buttons) {
        if (!first)
            ImGui::SameLine();
        first = false;
        ImGui::StyledBeginChild(button.child, ImVec2(side, side), true);
        // While a change is pending the buttons wait for it.
        if (displayTexture(button.icon.get(), 0.0f, buttonViewFlags) && !tour.stepChangePending)
            scheduleTourStep(button.target);
        ImGui::EndChild();
    }
    ImGui::PopStyleVar();
}

bool beginAnimatedChild(const char* name, float height, int64_t start, float duration, ImGuiWindowFlags flags)
{
    const float available = ImGui::GetContentRegionAvail().x;
    // Progress runs from -1 to 1; during a pending change the start lies ahead, so the negative
    // progress shrinks the box until the change happens. Example: scheduled 0.5 s ahead with a 0.4
    // s duration, progress starts clamped at -1 (full width) and reaches 0 at the step time.
    const float progress = std::clamp(static_cast<float>(ticksToSeconds(ticksSince(start))) / duration, -1.0f, 1.0f);
    // Dear ImGui reads a width below one pixel as "all of the available
    // width": keep a closed box closed.
    const float width = std::max(std::abs(progress) * available, 1.0f);
    // The box is centred in the available width.
    ImGui::SetCursorPosX((available - width) * 0.5f + 2.0f * ImGui::GetStyle().ItemSpacing.x);
    return ImGui::StyledBeginChild(name, ImVec2(width, height), true, flags);
}

std::string typewriterText(const std::string& text, int64_t start, float speed)
{
    // The absolute value makes text already typed disappear again while a change is pending.
    const int64_t milliseconds = std::llabs(ticksSince(start)) / 10'000;
    const double perCharacter = 1000.0 / static_cast<double>(speed);
    // At 100 characters a second, 1.5 s after the start gives 1500 / 10 = 150 characters, cut to
    // the text's length.
    const size_t typed = static_cast<size_t>(static_cast<double>(milliseconds) / perCharacter);
    return text.substr(0, std::min(typed, text.size()));
}

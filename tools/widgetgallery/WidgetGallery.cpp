// The parameter widgets for a person to look at: one parameter of every
// value type (so every enumeration too) at its default, changed, as a
// favourite, and as a changed favourite; then a list of recorded changes as
// the change view draws them. Saves one screenshot of each page:
//
//   xvfb-run -a -s "-screen 0 1280x800x24" widget_gallery gallery.png
//
// writes gallery.png (the widgets) and gallery-changes.png (the changes).

#include "DemoSupport.h"

#include "core/AppState.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceWindow.h"
#include "interface/ParameterChangeView.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "parameters/Ghost.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterChange.h"
#include "pipeline/EngineBringUp.h"

#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// These match the 1280x800 screen of the xvfb command above. The window is also set to this size.
constexpr float screenWidth = 1280.0f;
constexpr float screenHeight = 800.0f;
// Sets the length of each row's states and the table's column count, with one more column for the
// type.
constexpr int stateCount = 4;
const char* const stateNames[stateCount] = {"At default", "Changed", "Favorite", "Favorite, changed"};

// One parameter of a type in the four states, in the order of stateNames.
struct Row {
    std::string type;
    ParameterVariant states[stateCount];
};

// Filled once before the first frame and cleared before the program ends.
std::vector<Row> rows;
std::vector<std::shared_ptr<ParameterChange>> changes;
// Chooses which of the two pages drawFrame draws.
bool showChanges = false;

// Four parameters of one name and default; the second and fourth hold the
// changed value, the third and fourth are favourites. The changes are set
// directly: the gallery shows states, it records no edits.
template <class T, class... Range>
void addRow(const char* type, const char* name, T defaultValue, T changed, Range... range)
{
    // Starts with empty states; the loop fills all four.
    Row row{type, {}};
    for (int state = 0; state < stateCount; ++state) {
        // A fresh parameter for each state, so the four share nothing. The trailing arguments, a
        // minimum and maximum or a flag, pass through unchanged.
        ParameterPtr<T> parameter = makeParameter<T>(name, defaultValue, range...);
        if (state == 1 || state == 3)
            parameter->value = changed;
        if (state >= 2)
            parameter->setFavoriteUnrecorded(true);
        row.states[state] = parameter;
    }
    rows.push_back(std::move(row));
}

// Ghosts are named from 1: a count of 2 gives "Ghost 1" and "Ghost 2".
GhostGroup ghostGroup(int count)
{
    GhostGroup group("Active Ghosts");
    for (int i = 0; i < count; ++i)
        group.addGhost(std::make_shared<Ghost>("Ghost " + std::to_string(i + 1)));
    return group;
}

void makeRows()
{
    // The explicit std::string turns both literals into the parameter's type.
    addRow<std::string>("text", "Project Name", "Untitled", "Night Street");
    addRow<int>("int", "Multi Ghost Count", 10, 24, 1, 30);
    addRow<float>("float", "Multi Ghost Color Variation", 0.0f, 0.65f, 0.0f, 1.0f);
    addRow<LinkedPair<int>>("int pair", "Project Resolution", LinkedPair<int>(1920, 1080),
        LinkedPair<int>(2048, 2048, true), LinkedPair<int>(64, 64), LinkedPair<int>(4096, 4096));
    addRow<LinkedPair<float>>("float pair", "Flaremap Position", LinkedPair<float>(0.31f, 0.33f),
        LinkedPair<float>(0.5f, -0.25f), LinkedPair<float>(-2.0f, -2.0f), LinkedPair<float>(2.0f, 2.0f));
    addRow<bool>("switch", "High Bit Depth", false, true);
    addRow<Color>("colour", "Ghost Color", Color(1, 1, 1, 1), Color(0.2f, 0.6f, 1.0f, 1.0f));
    // Here the trailing argument is ParameterFlags::HueOnly rather than a range.
    addRow<Color>("colour, hue only", "Favorite Color", Color(1.0f, 81.0f / 255.0f, 46.0f / 255.0f, 1.0f),
        Color(0.3f, 1.0f, 0.4f, 1.0f), ParameterFlags::HueOnly);
    addRow<DispersionType>("dispersion", "Ghost Dispersion Type", Radial, Cross);
    addRow<GhostMultiplicityType>("multiplicity", "Ghost Multiplicity Type", Single, Multiple);
    addRow<GhostMirrorMode>("mirror mode", "Ghost Mirror Mode", NoMirror, MirrorDiagonally);
    addRow<MultiGhostMirrorAxis>("mirror axis", "Multi Ghost Mirror Axis", MirrorAxisCenter, MirrorAxisHorizontal);
    addRow<GhostGradientType>("gradient type", "Ghost Gradient Type", GradientRadial, GradientBilinear);
    addRow<PrecisionType>("precision", "Glow Precision", Quarter, Full);
    addRow<ImageExtensionType>("extension", "Glow Extension Type", Clip, Mirror);
    addRow<OutputSelection>("output", "Output Selection", OutputComposite, OutputSelectedGhost);
    addRow<FlaremapGenerationMode>("flaremap mode", "Flaremap Generation Mode", FlaremapCustom,
        FlaremapGenerateFromBackground);
    // The default has two ghosts and the changed value three.
    addRow<GhostGroup>("ghost group", "Ghosts List", ghostGroup(2), ghostGroup(3));
    addRow<GlimmerdromeStage>("stage", "Selected Stage", StageCamera, StageGhosts);
    addRow<PresetBrowserMode>("preset browser", "Preset Browser Mode", SingleGhosts, GhostGroups);
    addRow<DisplayImageAspectRatio>("aspect ratio", "Display Image Aspect Ratio", Widescreen, UltraWidescreen);
    addRow<GhostSettingsTab>("ghost tab", "Selected Ghost Settings Tab", TabGeneral, TabDispersion);
}

// Recorded edits of fresh parameters, as the undo stack holds them.
void makeChanges()
{
    auto glow = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
    glow->setValue(0.25f);
    auto resolution = makeParameter<LinkedPair<int>>("Project Resolution", LinkedPair<int>(1920, 1080),
        LinkedPair<int>(64, 64), LinkedPair<int>(4096, 4096));
    resolution->setValue(LinkedPair<int>(1920, 1080, true));
    auto ghosts = makeParameter<GhostGroup>("Ghosts List", ghostGroup(2));
    // The third ghost is added to a separate group, which is then set as a whole.
    GhostGroup more = ghosts->value;
    more.addGhost(std::make_shared<Ghost>("Ghost 3"));
    ghosts->setValue(more);
    auto output = makeParameter<OutputSelection>("Output Selection", OutputComposite);
    output->setValue(OutputSelectedGhost);
    auto depth = makeParameter<bool>("High Bit Depth", false);
    depth->setValue(true);
    auto colour = makeParameter<Color>("Ghost Color", Color(1, 1, 1, 1));
    colour->setValue(Color(0.2f, 0.6f, 1.0f, 1.0f));
    auto name = makeParameter<std::string>("Project Name", std::string("Untitled"));
    name->setValue(std::string("Night Street"));
    auto count = makeParameter<int>("Multi Ghost Count", 10, 1, 30);
    // Marked favourite without any change of value. The mirror mode below gets both a new value
    // and a favourite mark.
    count->setFavorite(true);
    auto mirror = makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror);
    mirror->setValue(MirrorX);
    mirror->setFavorite(true);
    // The list takes undoStack's entries in the stack's own order.
    changes.assign(undoStack.begin(), undoStack.end());
}

void drawWidgets()
{
    // Six pixels across and none down keep the rows tight.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 0));
    const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg;
    // stateCount + 1 columns: the fixed 120-pixel type column, then one column per state.
    if (ImGui::BeginTable("Widget states", stateCount + 1, flags)) {
        ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed, 120.0f);
        for (const char* state : stateNames)
            ImGui::TableSetupColumn(state);
        ImGui::TableHeadersRow();
        for (const Row& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Lowers the gray label to the text line of the framed widgets beside it.
            ImGui::AlignTextToFramePadding();
            grayText(row.type);
            for (const ParameterVariant& parameter : row.states) {
                ImGui::TableNextColumn();
                // -FLT_MIN makes each widget fill its column to the right edge.
                ImGui::PushItemWidth(-FLT_MIN);
                drawParameter(parameter, false, 0);
                ImGui::PopItemWidth();
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void drawChanges()
{
    ImGui::TextUnformatted("As the Parameter Changes panel lists them:");
    ImGui::PushItemWidth(-FLT_MIN);
    for (const std::shared_ptr<ParameterChange>& change : changes)
        drawParameterChange(*change, false);
    // front() needs a non-empty list, which makeChanges ensures; the first entry is the glow size
    // edit.
    ImGui::TextUnformatted("As the toast shows the first one after an undo:");
    // The toast is a window of its own; here its scope keeps it apart from the list.
    ImGui::PushID("toast");
    drawParameterChange(*changes.front(), true);
    ImGui::PopID();
    ImGui::PopItemWidth();
}

void drawFrame()
{
    beginUiFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // The changes page is 760 wide; the widgets page fills the screen.
    ImGui::SetNextWindowSize(showChanges ? ImVec2(760, screenHeight) : ImVec2(screenWidth, screenHeight));
    beginStyledWindow(showChanges ? "Parameter changes" : "Parameter widgets", nullptr,
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (showChanges)
        drawChanges();
    else
        drawWidgets();
    ImGui::End();
    endUiFrame();
}

void drawAndPoll()
{
    drawFrame();
    SDL_Event event;
    pollEvent(event);
}

// "-changes" goes before the last dot: "gallery.png" gives "gallery-changes.png", and "gallery"
// with no dot gives "gallery-changes".
std::string changesShot(const std::string& shot)
{
    const size_t dot = shot.rfind('.');
    return dot == std::string::npos ? shot + "-changes" : shot.substr(0, dot) + "-changes" + shot.substr(dot);
}

} // namespace

int drawWidgetGallery(int argc, char** argv)
{
    const std::string shot = argc > 1 ? argv[1] : "widget_gallery.png";
    if (!startDemo())
        return 1;
    applyDemoStyle();
    SDL_Window* window = getAppState().window;
    // The window takes the fixed screen size at the origin, so the screenshot shows exactly the
    // drawn window.
    SDL_SetWindowSize(window, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    SDL_SetWindowPosition(window, 0, 0);
    SDL_ShowWindow(window);
    // The pointer off the widgets: none shows its hover look.
    SDL_WarpMouseGlobal(1275, 795);
    makeRows();
    makeChanges();

    getAppState().frameCallback = drawFrame;
    bool saved = true;
    // The widgets page comes first, then the changes page, each after its own ten settling frames.
    for (bool changesPage : {false, true}) {
        showChanges = changesPage;
        for (int i = 0; i < 10; ++i)
            drawAndPoll();
        // takeScreenshot is called before && saved, so the second shot is still taken when the
        // first failed.
        saved = takeScreenshot(changesPage ? changesShot(shot) : shot, drawAndPoll) && saved;
    }
    vkDeviceWaitIdle(getDevice());
    getAppState().frameCallback = nullptr;
    std::printf("types: %zu\nchanges: %zu\nscreenshots: %s, %s (%s)\nvalidation warnings and errors: %d\n",
        rows.size(), changes.size(), shot.c_str(), changesShot(shot).c_str(), saved ? "saved" : "failed",
        demoValidationProblems());
    // The parameters, the recorded changes and the favourites list are all let go before endEngine
    // runs.
    rows.clear();
    changes.clear();
    undoStack.clear();
    favoriteParameters.clear();
    // Success needs both screenshots saved and no validation warnings or errors.
    return demoValidationProblems() == 0 && saved ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(drawWidgetGallery(argc, argv)); }

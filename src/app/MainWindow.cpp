/*
 * Draws the main interface window: a fixed, untitled window with the menu bar, then one of two
 * layouts. The vertical layout stacks the preview, a line of stage thumbnails, the settings and
 * the favourites; the row layout puts an overview strip beside a resizable two-column table. Most
 * panels size themselves from the region still available when they are called, so the order of the
 * draw calls in a layout decides how space is shared. A stage, indexed 0 to 7, is selectable and
 * shows its settings only while it is in AppState::executedStages. Panels register their
 * rectangles with the interface tour, which drawMainWindow clears first and updates last.
 */
#include "app/MainWindow.h"

#include "app/FileDropOverlay.h"
#include "app/MenuBar.h"
#include "app/InterfaceTour.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StagePanels.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <algorithm>
#include <array>

namespace {

// NoBringToFrontOnFocus and NoFocusOnAppearing keep this full-size window behind any window opened
// over it, even when it is clicked.
constexpr ImGuiWindowFlags mainWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
    | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoFocusOnAppearing
    | ImGuiWindowFlags_NoBringToFrontOnFocus;
constexpr ImGuiWindowFlags fixedChildFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

constexpr int thumbnailFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewLitClickArea
    | TextureViewNoMagnifier;
constexpr int previewFlags = TextureViewImageClickArea | TextureViewPlaceFlare;
constexpr int stageCount = 8;
constexpr const char* notExecutedTooltip =
    "(This stage is not executed in the selected Pipeline. Change the Output Selection!)";

// Width over height of the display image: dividing a width by it gives a height, and multiplying a
// height by it gives a width.
float displayAspect()
{
    return aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value);
}

void moveCursor(float dx, float dy)
{
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + dx, cursor.y + dy));
}

bool isExecuted(int stage)
{
    const std::vector<int32_t>& executed = getAppState().executedStages;
    return std::find(executed.begin(), executed.end(), stage) != executed.end();
}

// The table is indexed by stage directly, so stage must lie in 0..stageCount-1.
std::shared_ptr<TextureVK> stageTexture(int stage)
{
    static constexpr std::array<OutputSelection, stageCount> outputs = {OutputBackground, OutputCamera, OutputFlare,
        OutputFlaremap, OutputGlow, OutputLensDirtDefocus, OutputGhosts, OutputComposite};
    // The background stage shows the input background texture rather than the output named in its
    // table entry.
    if (stage == StageBackground)
        return getInputTextures().background;
    return outputSelectionToTexture(outputs[stage]);
}

// The texture a thumbnail shows: the stage's own, or the padlock.
std::shared_ptr<TextureVK> thumbnailTexture(int stage)
{
    return isExecuted(stage) ? stageTexture(stage) : getInterfaceElements().stageLockedIcon;
}

// Clicks on a locked stage are ignored, so the selection only moves to an executed stage.
void selectStage(int stage)
{
    if (isExecuted(stage))
        guiParameterManager->selectedStage->setValue(static_cast<GlimmerdromeStage>(stage));
}

void tooltip(const char* text)
{
    if (beginStyledTooltip()) {
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}

// One thumbnail with its click, its tooltips and, in the row, its label.
void drawThumbnail(int stage, float width, bool labelled, bool nameTooltip, ImVec2 labelSize)
{
    const std::string name = enumerationNames(GlimmerdromeStage{})[stage];
    const bool selected = guiParameterManager->selectedStage->value == stage;
    // Scopes the IDs of the image and the label button to the stage index, so the eight thumbnails
    // do not clash.
    ImGui::PushID(stage);
    if (displayTexture(thumbnailTexture(stage).get(), width, thumbnailFlags | (selected ? TextureViewWhiteFrame : 0)))
        selectStage(stage);
    // A tooltip appears only when it has something to say: the name when labels are hidden, the
    // Output Selection hint when the stage is locked, or both.
    if (ImGui::IsItemHovered() && (nameTooltip || !isExecuted(stage)) && beginStyledTooltip()) {
        if (nameTooltip)
            ImGui::TextUnformatted(name.c_str());
        if (!isExecuted(stage))
            ImGui::TextUnformatted(notExecutedTooltip);
        ImGui::EndTooltip();
    }
    if (labelled) {
        // Transparent button colours make the label look like plain text, while a click on it
        // still selects the stage.
        const ImVec4 clear(0.0f, 0.0f, 0.0f, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_Button, clear);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, clear);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, clear);
        moveCursor(0.0f, -ImGui::GetStyle().ItemSpacing.y);
        if (ImGui::PlainButton(name.c_str(), labelSize))
            selectStage(stage);
        ImGui::PopStyleColor(3);
    }
    ImGui::PopID();
}

void drawProgressBar()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    registerTourElement(GuiElementRenderingBar, ImGui::GetCursorScreenPos(), ImGui::GetContentRegionAvail());
    ImGui::StyledBeginChild("Progress Bar", ImGui::GetContentRegionAvail(), true, fixedChildFlags);
    moveCursor(0.0f, -style.ItemSpacing.y);
    // After undoing the child's top spacing, this moves down by half the leftover height so that
    // one text line sits vertically centred.
    moveCursor(0.0f, 0.5f * (ImGui::GetContentRegionAvail().y - ImGui::CalcTextSize("Render").y));
    if (getAppState().renderRequested) {
        ImGui::SeparatorText("Rendering");
    } else {
        // Without a render request, the same separator is drawn in the window background colour,
        // so the bar keeps its height but shows nothing.
        const ImVec4 hidden = style.Colors[ImGuiCol_WindowBg];
        ImGui::PushStyleColor(ImGuiCol_Text, hidden);
        ImGui::PushStyleColor(ImGuiCol_Separator, hidden);
        ImGui::PushStyleColor(ImGuiCol_SeparatorHovered, hidden);
        ImGui::SeparatorText("");
        ImGui::PopStyleColor(3);
    }
    ImGui::EndChild();
}

void drawDarkening()
{
    // From the window's top left, a zero-size child fills the whole window with half-transparent
    // black. Because it is drawn after the panels, it lies over them.
    ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.5f));
    ImGui::StyledBeginChild("DarkeningChild", ImVec2(0.0f, 0.0f), false, fixedChildFlags);
    ImGui::PopStyleColor();
    ImGui::EndChild();
}

} // namespace

OverviewRowLayout overviewRowLayout(float availableHeight)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float labelHeight = 2.0f * style.FramePadding.y + ImGui::CalcTextSize("Test").y;
    const float height = availableHeight - 4.0f * style.ItemSpacing.y;
    const float r = displayAspect();
    OverviewRowLayout layout;
    // Eight thumbnails, eight labels and seven spacings share the height. With available height
    // 800, spacing 4, label height 19 and aspect 1.5, height is 784, so each image is (784 - 28 -
    // 152) / 8 = 75.5 high and 113.25 wide. If that is not wider than "Flare Generation" plus
    // padding, the labels are dropped and the width is recomputed without them: (784 - 28) / 8 *
    // 1.5 = 141.75.
    layout.thumbnailWidth = r * (height - 7.0f * style.ItemSpacing.y - 8.0f * labelHeight) / 8.0f;
    layout.labels = layout.thumbnailWidth > ImGui::CalcTextSize("Flare Generation").x + style.FramePadding.x;
    if (!layout.labels)
        layout.thumbnailWidth = r * (height - 7.0f * style.ItemSpacing.y) / 8.0f;
    return layout;
}

PreviewLayout previewLayout(float availableWidth, float availableHeight)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float r = displayAspect();
    const float withSpacing = ImGui::GetFrameHeightWithSpacing();
    PreviewLayout layout;
    // Values are truncated to whole pixels. The image height follows from the width and the
    // aspect, and the child adds one frame row for the Output Selection control plus four
    // spacings. With available width 600, spacing 4, aspect 1.5 and frame height 19, the width is
    // 600 and the height is 19 + 16 + 400 = 435.
    layout.width = static_cast<float>(static_cast<int>(availableWidth + style.ItemSpacing.x - 4.0f));
    const int imageHeight = static_cast<int>(layout.width / r);
    layout.height =
        static_cast<float>(static_cast<int>(ImGui::GetFrameHeight() + 4.0f * style.ItemSpacing.y + imageHeight));
    // If that leaves room for fewer than four framed rows with spacing, the height is cut to what
    // remains and the width follows it through the aspect.
    if (4.0f * withSpacing + layout.height > availableHeight) {
        layout.height = static_cast<float>(static_cast<int>(availableHeight - 4.0f * withSpacing));
        layout.width = static_cast<float>(static_cast<int>(r * layout.height));
    }
    return layout;
}

void drawMainWindow()
{
    // Cleared each frame. An open menu sets it again during drawMenuBar, and it is read only after
    // every panel is drawn, so the darkening covers them.
    getAppState().darkenMainWindow = false;
    clearTourElements();
    centerNextWindow(1.0f, false);
    ImGui::StyledBegin("Main Window", nullptr, mainWindowFlags);
    drawMenuBar();
    if (guiParameterManager->verticalMode->value) {
        const ImGuiStyle& style = ImGui::GetStyle();
        drawPreviewPanel();
        drawOverviewColumn();
        // The settings stop five frame rows and three spacings short of the bottom, which is the
        // room the favourites take after them.
        drawSettingsPanel(5.0f * ImGui::GetFrameHeightWithSpacing() + 3.0f * style.ItemSpacing.y, 0.0f);
        drawFavoriteParameters(false);
    } else {
        drawDynamicLayout();
    }
    if (getAppState().darkenMainWindow)
        drawDarkening();
    drawFileDropOverlay();
    updateTour();
    ImGui::End();
}

void drawDynamicLayout()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float sx = style.ItemSpacing.x;
    const float sy = style.ItemSpacing.y;
    drawOverviewRow();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::StyledBeginChild("TestChild", ImVec2(0.0f, 0.0f), false, fixedChildFlags);
    ImGui::PopStyleColor();
    constexpr ImGuiTableFlags tableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerH
        | ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV
        | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_NoPadOuterX;
    if (ImGui::BeginTable("MainWindowDynamicTable", 2, tableFlags, ImVec2(0.0f, 0.0f))) {
        const float available = ImGui::GetContentRegionAvail().x;
        // The 40/60 split is only the starting weight of stretch columns; the table itself is
        // resizable.
        ImGui::TableSetupColumn("Left", ImGuiTableColumnFlags_WidthStretch,
            static_cast<float>(static_cast<int>(available * 0.4f)));
        ImGui::TableSetupColumn("Right", ImGuiTableColumnFlags_WidthStretch,
            static_cast<float>(static_cast<int>(available * 0.6f)));
        ImGui::TableNextColumn();
        moveCursor(0.0f, -sy);
        drawSettingsPanel(0.0f, 2.0f * sx);
        ImGui::TableNextColumn();
        // The right column's panels shift two item spacings left, the same 2 * sx by which the
        // settings panel in the left column is widened.
        moveCursor(-2.0f * sx, -sy);
        drawPreviewPanel();
        moveCursor(-2.0f * sx, sy);
        drawFavoriteParameters(true);
        moveCursor(-2.0f * sx, sy);
        drawProgressBar();
        ImGui::EndTable();
    }
    ImGui::EndChild();
}

void drawOverviewRow()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float availableHeight = ImGui::GetContentRegionAvail().y;
    const OverviewRowLayout layout = overviewRowLayout(availableHeight);
    const float labelHeight = 2.0f * style.FramePadding.y + ImGui::CalcTextSize("Test").y;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    // The strip is the thumbnail width plus four item spacings wide and takes the full available
    // height; the tour gets the same rectangle.
    registerTourElement(GuiElementPipelineOverview, ImGui::GetCursorScreenPos(),
        ImVec2(4.0f * style.ItemSpacing.x + layout.thumbnailWidth, availableHeight));
    ImGui::StyledBeginChild("Glimmerdrome Overview",
        ImVec2(4.0f * style.ItemSpacing.x + layout.thumbnailWidth, availableHeight), true, fixedChildFlags);
    for (int stage = StageBackground; stage <= StageComposite; ++stage)
        drawThumbnail(stage, 0.0f, layout.labels, !layout.labels, ImVec2(layout.thumbnailWidth, labelHeight));
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

void drawOverviewColumn()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float available = ImGui::GetContentRegionAvail().x;
    // Eight thumbnails and seven gaps fill one line inside the child's padding. With available
    // width 1000, spacing 8 and padding 8, each is (1000 - 56 - 16) / 8 = 116 wide and, at aspect
    // 1.5, 116 / 1.5 = 77.3 high.
    const float width = (available - 7.0f * style.ItemSpacing.x - 2.0f * style.WindowPadding.x) / 8.0f;
    const float height = width / displayAspect();
    ImGui::StyledBeginChild("Glimmerdrome Overview", ImVec2(available, 2.0f * style.WindowPadding.y + height), true,
        fixedChildFlags);
    for (int stage = StageBackground; stage <= StageComposite; ++stage) {
        if (stage != StageBackground)
            ImGui::SameLine();
        drawThumbnail(stage, width, false, true, ImVec2());
    }
    ImGui::EndChild();
}

void drawSettingsPanel(float heightReduction, float extraWidth)
{
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(available.x + extraWidth, available.y - heightReduction);
    registerTourElement(GuiElementStageSettings, ImGui::GetCursorScreenPos(), size);
    ImGui::StyledBeginChild("Settings", size, true, ImGuiWindowFlags_NoScrollbar);
    // Horizontal scroll is reset every frame, so the panel never stays shifted sideways.
    ImGui::SetScrollX(0.0f);
    const int stage = guiParameterManager->selectedStage->value;
    // A selected stage that is not executed gets a note and the Output Selection control in place
    // of its settings.
    if (isExecuted(stage)) {
        switch (stage) {
        case StageBackground: drawBackgroundSettings(); break;
        case StageCamera: drawCameraSettings(); break;
        case StageFlareGeneration: drawFlareGenerationSettings(); break;
        case StageFlaremap: drawFlaremapSettings(); break;
        case StageGlow: drawGlowSettings(); break;
        case StageLensDirt: drawLensDirtSettings(); break;
        case StageGhosts: drawGhostsSettings(); break;
        case StageComposite: drawCompositeSettings(); break;
        default: break;
        }
    } else {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
        ImGui::StyledBeginChild("Override", ImVec2(0.0f, 123.0f), true);
        ImGui::TextUnformatted("This stage is currently not part of the pipeline.");
        ImGui::TextUnformatted("The Output Selection defines which stages are executed:");
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        drawParameter(pipelineParameterManager->outputSelection, true, 0);
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();
}

void drawPreviewPanel()
{
    const PreviewLayout layout = previewLayout(ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y);
    registerTourElement(GuiElementOutputWindow, ImGui::GetCursorScreenPos(), ImVec2(layout.width, layout.height));
    // The child takes the full available width; layout.width only sizes the rectangle handed to
    // the tour.
    ImGui::StyledBeginChild("Preview", ImVec2(0.0f, layout.height), true, ImGuiWindowFlags_NoScrollbar);
    drawParameter(pipelineParameterManager->outputSelection, true, 0);
    displayTexture(outputSelectionToTexture(pipelineParameterManager->outputSelection->value).get(), 0.0f,
        previewFlags);
    ImGui::EndChild();
}

void drawFavoriteParameters(bool leaveRoomForProgressBar)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 size = ImGui::GetContentRegionAvail();
    // Leaves one frame row and two spacings for the progress bar drawn after this panel.
    if (leaveRoomForProgressBar)
        size.y -= ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y;
    registerTourElement(GuiElementFavoriteParameters, ImGui::GetCursorScreenPos(), size);
    ImGui::StyledBeginChild("Favorite Parameters", size, true, ImGuiWindowFlags_NoScrollbar);
    const Color favorite = guiParameterManager->favoriteColor->value;
    ImGui::PushStyleColor(ImGuiCol_SeparatorHovered, toImVec4(favorite.lightShade()));
    ImGui::PushStyleColor(ImGuiCol_Separator, toImVec4(favorite.mediumShade()));
    ImGui::SeparatorText("Favorite Parameters");
    ImGui::PopStyleColor(2);
    if (!favoriteParameters.empty()) {
        ImGui::PushID("Favorite Parameters");
        // A favourite toggle drawn here takes its own entry out of the list
        // while it is walked: the next entry then stands where it stood, and
        // stepping on would leave it out of this frame.
        for (std::size_t i = 0; i < favoriteParameters.size();) {
            // Taken as a copy rather than a reference, so it still exists for the comparison after
            // drawing may have erased it from the vector.
            const ParameterVariant entry = favoriteParameters[i];
            drawFavoriteVisitor(entry);
            if (i < favoriteParameters.size() && favoriteParameters[i] == entry)
                ++i;
        }
        ImGui::PopID();
    } else {
        grayText("No favorite parameters.");
    }
    if (iconButton(getInterfaceElements().magnifierOnIcon, "", IconButtonPlain))
        getAppState().openPanels[PanelSearchParameters] = true;
    if (ImGui::IsItemHovered())
        tooltip("Find parameters by name or description");
    ImGui::EndChild();
}

void drawFavoriteVisitor(ParameterVariant entry)
{
    drawParameter(std::move(entry), true, 0);
}

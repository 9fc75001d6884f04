/*
 * Draws the settings panel of each pipeline stage: the stage's parameter group, laid out at a
 * width fitted to its labels, followed by the stage's output texture. drawParameterGroup walks a
 * group's parameters in order. It swaps some of them for special rows such as override texture
 * boxes, the lens texture row or the generate ghosts box. It also collects the subgroups to hide
 * and whether every subgroup is suppressed, then recurses into the remaining subgroups. The stage
 * functions dereference the global pipelineParameterManager without a check; only
 * drawParameterGroup returns early when it is unset. saveAllGhostsAsPresets writes every ghost and
 * the ghost group to preset files with preview images.
 */
#include "interface/StagePanels.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/GhostPreviews.h"
#include "interface/GhostsOverview.h"
#include "interface/EnumerationControls.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/SelectedGhostSettings.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureBoxes.h"
#include "interface/TextureView.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "parameters/ProjectResolution.h"
#include "persistence/GhostJson.h"
#include "persistence/JsonFile.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>
#include <variant>

namespace {

// Compares the held parameter pointers, so it matches one specific parameter object, not a
// parameter that merely has an equal value.
bool is(const ParameterVariant& parameter, const ParameterVariant& member)
{
    return parameter == member;
}

// The parameters go in a left column a third of the panel wide, without labels; the curve plot and
// the slider for the curve's maximum go in a child beside it.
void drawTonemappingLayout(const std::shared_ptr<ParameterManager>& group)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 start = ImGui::GetCursorPos();
    const float third = ImGui::GetContentRegionAvail().x / 3.0f;
    for (const ParameterVariant& parameter : group->parameters) {
        ImGui::PushItemWidth(third);
        drawParameter(parameter, false, 0);
        ImGui::PopItemWidth();
    }
    const ImVec2 end = ImGui::GetCursorPos();

    // Returns to the top of the column, one third of the width plus one item spacing to the right.
    ImGui::SetCursorPos(ImVec2(start.x + third + style.ItemSpacing.x, start.y));
    const float frame = ImGui::GetFrameHeight();
    // The child is five rows high: four for the plot and one for the maximum slider, with the
    // spacings between them.
    ImGui::StyledBeginChild("AcesPlot", ImVec2(0.0f, 5.0f * frame + 4.0f * style.ItemSpacing.y), false);
    const auto& tonemapping = pipelineParameterManager->composite->tonemapping;
    // The curve is rebuilt every frame from the five current coefficients and the interface's
    // maximum; the plot's scale is fixed from 0 to 1.
    const std::vector<float> curve = tonemappingCurve(tonemapping->acesA->value, tonemapping->acesB->value,
        tonemapping->acesC->value, tonemapping->acesD->value, tonemapping->acesE->value,
        guiParameterManager->tonemappingMaximum->value);
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x);
    ImGui::StyledPlotLines("", curve.data(), static_cast<int>(curve.size()), 0, nullptr, 0.0f, 1.0f,
        ImVec2(ImGui::GetContentRegionAvail().x, 4.0f * frame + 3.0f * style.ItemSpacing.y));
    ImGui::PopItemWidth();
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x);
    drawParameter(guiParameterManager->tonemappingMaximum, false, 0);
    ImGui::PopItemWidth();
    ImGui::EndChild();
    // The taller of the two columns decides where the panel goes on.
    ImGui::SetCursorPosY(std::max(end.y, ImGui::GetCursorPosY()));
}

void drawLensTextureRow()
{
    const auto& camera = pipelineParameterManager->camera;
    // Edits a copy and writes it back through setValue only when the box reports a pick, so each
    // pick is one recorded change.
    int index = camera->lensTexturePreset->value;
    // While the lens texture is overridden, the preset boxes are shown disabled.
    ImGui::BeginDisabled(camera->overrideLensTexture->value);
    if (drawTextureSelectionBox(getLensTextures(), &index, lensTexturesDirectory))
        camera->lensTexturePreset->setValue(index);
    ImGui::EndDisabled();
    ImGui::Spacing();
}

void drawStageOutput(const std::shared_ptr<TextureVK>& texture, int flags)
{
    displayTexture(texture.get(), 0.0f, flags);
}

// Dear ImGui gives a control 65 % of the panel and its label what is left,
// which cuts the longer names in a narrow settings column. The controls of a
// stage give up width until the longest label beside them fits, but not
// below half of the panel, nor below what its rows of enumeration buttons
// need to show their names. Switches carry their label after a small toggle
// and need no room.
float stageItemWidth(const ParameterManager& group)
{
    float longestLabel = 0.0f;
    float buttonRows = 0.0f;
    for (const ParameterVariant& parameter : group.collectParameters()) {
        if (getParameterFlags(parameter) & (ParameterFlags::Hidden | ParameterFlags::Internal))
            continue;
        std::visit(
            [&](const auto& held) {
                using T = std::decay_t<decltype(held->value)>;
                // Switches and empty variants add nothing to either measure.
                if (!held || std::is_same_v<T, bool>)
                    return;
                longestLabel = std::max(longestLabel, ImGui::CalcTextSize(held->name.c_str()).x);
                if constexpr (std::is_enum_v<T>) {
                    // Only enumerations drawn as button rows with the default flags count; those
                    // drawn as a combo box fit any width.
                    const std::vector<std::string> names = enumerationNames(T{});
                    if (!enumDrawnAsCombo(static_cast<int>(names.size()), 0))
                        buttonRows = std::max(buttonRows, enumRowWidthShowingNames(names));
                }
            },
            parameter);
    }
    const float available = ImGui::GetContentRegionAvail().x;
    const float standard = ImGui::CalcItemWidth();
    // Example: available 400, standard 260, inner spacing 4 and longest label 180 give 216 beside
    // the label and a floor of min(260, max(0, 200)) = 200, so the width is 216. A label of 250
    // would give 146, which is raised to 200.
    const float besideLongest = available - ImGui::GetStyle().ItemInnerSpacing.x - longestLabel;
    const float narrowest = std::min(standard, std::max(buttonRows, 0.5f * available));
    return std::floor(std::max(std::min(standard, besideLongest), narrowest));
}

void drawStageGroup(const std::shared_ptr<ParameterManager>& group)
{
    // The width applies to every control of the group and its subgroups, since they are all drawn
    // inside this push.
    ImGui::PushItemWidth(stageItemWidth(*group));
    drawParameterGroup(group, false);
    ImGui::PopItemWidth();
}

bool drawGroupAndOutput(const std::shared_ptr<ParameterManager>& group, const std::shared_ptr<TextureVK>& output,
    int flags)
{
    drawStageGroup(group);
    ImGui::Spacing();
    return displayTexture(output.get(), 0.0f, flags);
}

constexpr int placingView = TextureViewImageClickArea | TextureViewPlaceFlare;

} // namespace

std::vector<float> tonemappingCurve(float a, float b, float c, float d, float e, float maximum)
{
    std::vector<float> curve;
    if (maximum <= 0.0f)
        return curve;
    const float step = maximum / 100.0f;
    float x = 0.0f;
    do {
        curve.push_back(x * (a * x + b) / (x * (c * x + d) + e));
        x += step;
    } while (x < maximum);
    return curve;
}

void drawParameterGroup(std::shared_ptr<ParameterManager> group, bool showName)
{
    if (!group || !pipelineParameterManager)
        return;
    if (showName)
        ImGui::SeparatorText(group->name.c_str());
    const PipelineParameterManager& project = *pipelineParameterManager;
    // The tonemapping group uses its own layout and draws no subgroups.
    if (group == project.composite->tonemapping) {
        drawTonemappingLayout(group);
        return;
    }

    // hidden holds the subgroups to skip, compared by pointer. suppressed drops every subgroup
    // once any tracked override is on or ghost generation is off.
    std::set<std::shared_ptr<ParameterManager>> hidden;
    bool suppressed = false;
    for (const ParameterVariant& parameter : group->parameters) {
        if (is(parameter, project.camera->overrideLensTexture)) {
            drawOverridableTextureBox(OverrideCamera, "");
        } else if (is(parameter, project.flareGeneration->overrideFlare)) {
            drawOverridableTextureBox(OverrideFlare, "");
            // While an override is on, the subgroups are not drawn; the camera override only
            // disables the lens preset row.
            suppressed = suppressed || project.flareGeneration->overrideFlare->value;
        } else if (is(parameter, project.flaremap->overrideFlaremap)) {
            drawOverridableTextureBox(OverrideFlaremap, "");
            suppressed = suppressed || project.flaremap->overrideFlaremap->value;
        } else if (is(parameter, project.lensDirt->generator->overrideLensDirt)) {
            drawOverridableTextureBox(OverrideLensDirtGenerator, "");
            suppressed = suppressed || project.lensDirt->generator->overrideLensDirt->value;
        } else if (is(parameter, project.lensDirt->defocus->overrideLensDirtDefocus)) {
            drawOverridableTextureBox(OverrideLensDirtDefocus, "");
            suppressed = suppressed || project.lensDirt->defocus->overrideLensDirtDefocus->value;
        } else if (is(parameter, project.flareGeneration->processing->flareMaskSmoothness)) {
            // The smoothness is shown only while the flare mask is applied.
            if (project.flareGeneration->processing->applyFlareMask->value)
                drawParameter(parameter, true, 0);
        } else if (is(parameter, project.flaremap->flaremapGenerationMode)) {
            // While the flaremap is overridden, the mode is neither drawn nor used to hide a
            // subgroup.
            if (project.flaremap->overrideFlaremap->value)
                continue;
            // Custom mode hides the background subgroup, and any other mode hides the custom one,
            // so at most one of the two is drawn.
            if (project.flaremap->flaremapGenerationMode->value == FlaremapCustom)
                hidden.insert(project.flaremap->fromBackground);
            else
                hidden.insert(project.flaremap->custom);
            drawParameter(parameter, true, 0);
        } else if (is(parameter, project.ghosts->generateGhosts)) {
            drawGenerateGhostsBox();
            // The ghost texture subgroup is always hidden here; drawGhostsSettings shows it in its
            // own Texture tab.
            hidden.insert(project.ghosts->texture);
            suppressed = suppressed || !project.ghosts->generateGhosts->value;
        } else if (is(parameter, project.camera->lensTexturePreset)) {
            drawLensTextureRow();
        } else if (is(parameter, project.flareGeneration->coloring->flareDiffractionAmount)) {
            // The colour palette preview, at natural size and without caption, comes right before
            // the diffraction amount.
            ImGui::Spacing();
            drawStageOutput(getStageOutputTextures().colorPalette, TextureViewNoCaption | TextureViewNaturalSize);
            ImGui::Spacing();
            drawParameter(parameter, true, 0);
        } else {
            drawParameter(parameter, true, 0);
        }
    }
    // All parameters of this level are drawn before this check, so suppression drops only
    // subgroups.
    if (suppressed)
        return;
    for (const std::shared_ptr<ParameterManager>& subGroup : group->subManagers) {
        // Each remaining subgroup is drawn with its name as a heading and follows the same rules
        // in turn.
        if (!hidden.contains(subGroup))
            drawParameterGroup(subGroup, true);
    }
}

void saveAllGhostsAsPresets()
{
    const GhostGroup& group = pipelineParameterManager->ghosts->general->ghostsList->value;
    for (const std::shared_ptr<Ghost>& ghost : group.getGhosts()) {
        const std::string name = ghost->name->value;
        // A ghost whose name is not a plain file name is reported and skipped; the other ghosts
        // are still saved.
        if (!isPlainFileName(name)) {
            sendMessage(Error, "Save All Ghosts",
                "The ghost \"" + name + "\" was not saved: its name is not a plain file name.");
            continue;
        }
        saveGhostToFile(ghost);
        const std::shared_ptr<TextureVK>& texture = getGhostTextureMap().getGhostTexture(ghost->getId());
        // The preview is written only when a texture exists for the ghost's id, scaled by
        // presetPreviewScale.
        if (texture)
            texture->writeToFile(ghostsPresetsDirectory / (name + ".jpg"),
                presetPreviewScale(texture->getWidth(), texture->getHeight()));
    }
    const std::string groupName = group.getName();
    // The group file and the composite output as its preview follow the ghosts, under the same
    // name rule.
    if (!isPlainFileName(groupName)) {
        sendMessage(Error, "Save All Ghosts",
            "The ghost group \"" + groupName + "\" was not saved: its name is not a plain file name.");
        return;
    }
    saveGhostGroupToFile(group, groupName);
    const std::shared_ptr<TextureVK>& composite = getStageOutputTextures().composite;
    if (composite)
        composite->writeToFile(ghostGroupsPresetsDirectory / (groupName + ".jpg"),
            presetPreviewScale(composite->getWidth(), composite->getHeight()));
}

void drawGenerateGhostsBox()
{
    const auto& ghosts = pipelineParameterManager->ghosts;
    const bool on = ghosts->generateGhosts->value;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, on ? ImVec4(0.0f, 0.3f, 0.0f, 1.0f) : ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    // One frame height plus four item spacings, rounded up to whole pixels.
    const float height = std::ceil(ImGui::GetFrameHeight() + 4.0f * style.ItemSpacing.y);
    ImGui::StyledBeginChild("Generate Ghosts Box", ImVec2(0.0f, static_cast<float>(static_cast<int>(height))), true);
    const float available = ImGui::GetContentRegionAvail().x;
    drawParameter(ghosts->generateGhosts, true, 0);
    if (ghosts->generateGhosts->value) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(available - ImGui::GetFrameHeight() + style.ItemSpacing.x);
        const bool empty = ghosts->general->ghostsList->value.size() == 0;
        // The save button is disabled while the ghost list is empty.
        ImGui::BeginDisabled(empty);
        const InterfaceElements& icons = getInterfaceElements();
        std::string tooltip;
        // With developer options on, the button saves every ghost and the group at once; otherwise
        // it opens the panel that saves the current group.
        if (getAppState().developerOptions) {
            if (iconButton(icons.saveAllIcon, "", IconButtonPlain))
                saveAllGhostsAsPresets();
            tooltip = "Save All Ghosts and Ghost Groups as Presets";
        } else {
            if (iconButton(icons.saveIcon, "", IconButtonPlain))
                getAppState().openPanels[PanelSaveGhostGroupAsPreset] = true;
            tooltip = "Save Current Ghost Group as Preset";
        }
        if (ImGui::IsItemHovered() && beginStyledTooltip()) {
            ImGui::TextUnformatted(tooltip.c_str());
            ImGui::EndTooltip();
        }
        ImGui::EndDisabled();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

bool drawBackgroundSettings()
{
    // A newly set background also sets the project resolution to the background's pixel size.
    if (drawOverridableTextureBox(OverrideBackground, "Set Background")) {
        const std::shared_ptr<TextureVK>& background = getInputTextures().background;
        setProjectResolutionFromImage(static_cast<int>(background->getWidth()),
            static_cast<int>(background->getHeight()));
    }
    ImGui::Spacing();
    return displayTexture(getInputTextures().background.get(), 0.0f, placingView);
}

bool drawCameraSettings()
{
    return drawGroupAndOutput(pipelineParameterManager->camera, getStageOutputTextures().camera, 0);
}

bool drawFlareGenerationSettings()
{
    return drawGroupAndOutput(pipelineParameterManager->flareGeneration, getStageOutputTextures().flare, 0);
}

bool drawFlaremapSettings()
{
    return drawGroupAndOutput(pipelineParameterManager->flaremap, getStageOutputTextures().flaremapSource,
        placingView);
}

bool drawGlowSettings()
{
    return drawGroupAndOutput(pipelineParameterManager->glow, getStageOutputTextures().glow, placingView);
}

void drawLensDirtSettings()
{
    const auto& lensDirt = pipelineParameterManager->lensDirt;
    // EndTabBar is called only when BeginTabBar returned true, as Dear ImGui requires, and
    // EndTabItem likewise only for open items.
    if (!ImGui::BeginTabBar("LensDirtTabBar"))
        return;
    if (ImGui::BeginTabItem("Generator")) {
        drawGroupAndOutput(lensDirt->generator, getStageOutputTextures().lensDirt, placingView);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Defocus")) {
        drawGroupAndOutput(lensDirt->defocus, getStageOutputTextures().lensDirtDefocus, placingView);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

void drawGhostsSettings()
{
    const auto& ghosts = pipelineParameterManager->ghosts;
    drawStageGroup(ghosts);
    // With generation off, only the group itself, with its generate ghosts box, is shown.
    if (!ghosts->generateGhosts->value)
        return;
    ImGui::Spacing();
    if (!ImGui::BeginTabBar("GhostsTabBar"))
        return;
    if (ImGui::BeginTabItem("Overview")) {
        // The overview and the selected ghost's settings share one tab, with the settings below
        // the overview.
        drawGhostsOverview();
        drawSelectedGhostSettings();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Texture")) {
        drawGroupAndOutput(ghosts->texture, getStageOutputTextures().ghostKernel, 0);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

bool drawCompositeSettings()
{
    return drawGroupAndOutput(pipelineParameterManager->composite, getStageOutputTextures().composite, placingView);
}

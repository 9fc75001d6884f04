// The panels that tell about the program and the GPU: "About", "Rendering
// Devices", "Full Statistics", "Texture Inspector" and "Profiling".

#include "app/Panels.h"

#include "app/DeviceDescription.h"
#include "app/HoverTooltip.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "core/Version.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/LogoDrawing.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The width-to-height ratio of the logo box: drawAboutPanel derives the logo's height by dividing
// a width by it.
constexpr float logoAspect = 1.7777777777777777f;
// Used only as the full scale of the ghost texture bar in the statistics panel; nothing here
// enforces it.
constexpr int ghostTextureLimit = 512;
// The number of newest entries each frame duration list keeps.
constexpr int durationsKept = 100;

// __DATE__ pads a one-digit day with a blank ("Dec  4 2026"); one blank between the parts.
std::string buildLine()
{
    // __DATE__ holds at most one doubled blank, so removing the first one is enough.
    std::string date = __DATE__;
    if (const size_t doubled = date.find("  "); doubled != std::string::npos)
        date.erase(doubled, 1);
    return std::string("Built on ") + date + " at " + __TIME__;
}

const std::array<std::string, 5>& aboutLines()
{
    // Built once on first use and deliberately never destroyed, so the strings stay valid at any
    // point of shutdown.
    static const auto& lines = *new std::array<std::string, 5>{
        buildLine(),
        "Made by the Glimmerdrome team.",
        "Lens flares computed on your GPU, with Vulkan.",
        "Thank you for using Glimmerdrome!",
        std::string("Version: ") + glimmerdromeVersion,
    };
    return lines;
}

// Must be called between BeginTable and EndTable of a two-column table; it fills one row with a
// label and a value.
void tableRow(const char* label, const std::string& value)
{
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(value.c_str());
}

void drawDeviceTable(VkPhysicalDevice device)
{
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(device, &properties);
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(device, &memory);
    // The largest 2D image side, shown as a square size such as "16384 x 16384".
    const std::string maxSize = std::to_string(properties.limits.maxImageDimension2D);
    // Every device's table has the same id; drawRenderingDevicesPanel pushes a per-device id
    // around each call to keep them apart.
    if (ImGui::BeginTable("OpenGLInfoTable", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders, ImVec2(0, 0))) {
        tableRow("Physical Device", properties.deviceName);
        tableRow("Vendor ID", vendorName(properties.vendorID));
        tableRow("Vulkan API Version", versionText(properties.apiVersion));
        tableRow("Driver Version", versionText(properties.driverVersion));
        tableRow("Video Memory", "VRAM: " + std::to_string(deviceLocalMemoryMiB(memory)));
        tableRow("Max Texture Size:", maxSize + " x " + maxSize);
        tableRow("Device Type", deviceTypeName(properties.deviceType));
        ImGui::EndTable();
    }
}

// The bar's fraction is size / limit; kind starts with a blank, giving overlays such as "3 / 512
// Ghost Textures".
void progressBar(int size, int limit, const std::string& kind, float height)
{
    const std::string overlay = std::to_string(size) + " / " + std::to_string(limit) + kind;
    ImGui::ProgressBar(static_cast<float>(size) / static_cast<float>(limit), ImVec2(0, height), overlay.c_str());
}

void trimDurations(std::vector<float>& durations)
{
    // Drops the oldest entries from the front: a list of 130 loses its first 30.
    if (durations.size() > durationsKept)
        durations.erase(durations.begin(), durations.end() - durationsKept);
}

// The textures "Litter GPU!" made, kept until "Clear trash!".
std::vector<std::shared_ptr<TextureVK>>& testTextures()
{
    // Deliberately never destroyed; the textures live until the list is cleared.
    static auto& textures = *new std::vector<std::shared_ptr<TextureVK>>;
    return textures;
}

} // namespace

void drawAboutPanel()
{
    bool& open = getAppState().openPanels[PanelAbout];
    if (!open)
        return;

    // The window width follows the longest line, so a longer version string widens the panel.
    const auto& lines = aboutLines();
    const std::string* longest = &lines[0];
    for (const std::string& line : lines) {
        if (line.size() > longest->size())
            longest = &line;
    }
    const float textWidth = ImGui::CalcTextSize(longest->c_str()).x;
    const float frame = ImGui::GetFrameHeight();
    const float row = ImGui::GetFrameHeightWithSpacing();
    // With a frame height of 20, a row of 24 and a widest line of 300 pixels, width = 380 and logo
    // = 24 + int(380 / 1.7777777) = 24 + 213 = 237.
    const float width = static_cast<float>(static_cast<int>(4.0f * frame + textWidth));
    const float logo = static_cast<float>(static_cast<int>(row + static_cast<float>(static_cast<int>(width / logoAspect))));
    // Each partial sum is cut to whole pixels as it is formed.
    float height = static_cast<float>(static_cast<int>(4.0f * row));
    // Continuing that example: 96 + 237 = 333, then 357, then 381, then the item spacing.
    for (const float part : {logo, row, row, ImGui::GetStyle().ItemSpacing.y})
        height = static_cast<float>(static_cast<int>(height + part));
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The size is forced every frame, while the position is only set once, so the user can still
    // move the window.
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2((display.x - width) * 0.5f, (display.y - height) * 0.5f), ImGuiCond_Once);

    if (beginStyledWindow("About", &open,
            ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse)) {
        // The logo box keeps the logo's ratio over the full content width.
        ImGui::StyledBeginChild("About Child Logo", ImVec2(0, ImGui::GetContentRegionAvail().x / logoAspect), true,
            ImGuiWindowFlags_NoScrollbar);
        drawCenteredLogo();
        ImGui::EndChild();

        ImGui::SeparatorText("");
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // Half of this is the horizontal point on which each line is centred.
        const float centre = ImGui::GetContentRegionAvail().x + 4.0f * spacing;
        for (const std::string& line : lines) {
            ImGui::SetCursorPosX((centre - ImGui::CalcTextSize(line.c_str()).x) * 0.5f);
            ImGui::TextUnformatted(line.c_str());
        }
        ImGui::SeparatorText("");
        // The button is centred like the text, with its width taken as the label plus two
        // spacings.
        ImGui::SetCursorPosX((centre - (2.0f * spacing + ImGui::CalcTextSize("Send Feedback").x)) * 0.5f);
        if (ImGui::StyledButton("Send Feedback"))
            getAppState().openPanels[PanelFeedback] = true;
    }
    ImGui::End();
}

void drawRenderingDevicesPanel()
{
    bool& open = getAppState().openPanels[PanelRenderingDevices];
    if (!open)
        return;

    // Devices are compared by name: the in-use device, and the preferred GPU stored as a device
    // name.
    centerNextWindow(0.2f, true);
    if (beginStyledWindow("Rendering Devices", &open,
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        VkPhysicalDeviceProperties inUse{};
        vkGetPhysicalDeviceProperties(getPhysicalDevice(), &inUse);
        const std::string inUseName = inUse.deviceName;
        InterfaceElements& icons = getInterfaceElements();
        const ImVec4 white(1, 1, 1, 1);
        const std::vector<VkPhysicalDevice> devices = getSuitableDevices();
        for (size_t i = 0; i < devices.size(); ++i) {
            // Every device draws the same button label and table id; the pushed index keeps their
            // ids apart.
            ImGui::PushID(static_cast<int>(i));
            drawDeviceTable(devices[i]);
            VkPhysicalDeviceProperties properties{};
            vkGetPhysicalDeviceProperties(devices[i], &properties);
            const std::string name = properties.deviceName;

            // The choice is saved at once; the tooltip notes that it only takes effect after a
            // restart.
            if (ImGui::StyledButton("Set as Preferred Device")) {
                guiParameterManager->preferredGpu->setValue(name);
                savePreferences();
            }
            if (beginStyledItemTooltip()) {
                ImGui::TextUnformatted("You will need to restart the application for this change to take effect.");
                ImGui::EndTooltip();
            }
            ImGui::SameLine();
            // One of two icons always shows whether this device is the preferred one; the third
            // icon appears only beside the device in use.
            if (name == guiParameterManager->preferredGpu->value) {
                drawIcon(*icons.preferredDeviceIcon, white);
                hoverTooltip("This is the currently preferred device.");
            } else {
                drawIcon(*icons.notPreferredDeviceIcon, white);
                hoverTooltip("This is currently not marked as the preferred device.");
            }
            if (name == inUseName) {
                ImGui::SameLine();
                drawIcon(*icons.statusOkIcon, white);
                hoverTooltip("This is the currently used device.");
            }
            ImGui::PopID();
        }
    }
    ImGui::End();
}

void drawStatisticsPanel()
{
    AppState& app = getAppState();
    bool& open = app.openPanels[PanelFullStatistics];
    if (!open)
        return;

    ImGui::SetNextWindowSize(ImVec2(400, 400), ImGuiCond_Once);
    beginStyledWindow("Full Statistics", &open, ImGuiWindowFlags_NoCollapse);
    // Nine equal rows share the height: two plots, five bars, the clear button and the ghost
    // texture count.
    const float row = ImGui::GetContentRegionAvail().y / 9.0f;

    // The only place that bounds the two lists: each run adds an entry.
    trimDurations(app.frameDurations);
    trimDurations(app.averageFrameDurations);
    // Both plots use a fixed scale from 0 to 1000.
    ImGui::StyledPlotLines("Frame Duration", app.frameDurations.data(), static_cast<int>(app.frameDurations.size()), 0,
        nullptr, 0.0f, 1000.0f, ImVec2(0, row), sizeof(float));
    ImGui::StyledPlotLines("Average Frame Duration", app.averageFrameDurations.data(),
        static_cast<int>(app.averageFrameDurations.size()), 0, nullptr, 0.0f, 1000.0f, ImVec2(0, row), sizeof(float));

    const int ghostTextures = static_cast<int>(getGhostTextureMap().textures.size());
    progressBar(uniformBufferCacheSize(), uniformBufferCacheLimit(), " Uniform Buffers", row);
    progressBar(descriptorSetCacheSize(), descriptorSetCacheLimit(), " Descriptor Sets", row);
    progressBar(pipelineCacheSize(), pipelineCacheLimit(), " Pipelines", row);
    progressBar(framebufferCacheSize(), framebufferCacheLimit(), " Framebuffers", row);
    progressBar(ghostTextures, ghostTextureLimit, " Ghost Textures", row);
    if (ImGui::StyledButton("Clear All Caches", ImVec2(0, row)))
        clearAllCaches();
    ImGui::Text("Number of Ghost Textures: %d", ghostTextures);

    // Developer options are only on while Ctrl and Alt are held, as runInterfaceFrame sets them
    // each frame.
    if (app.developerOptions) {
        if (!app.droppedFiles.empty()) {
            ImGui::SeparatorText("Dropped Files");
            for (const auto& file : app.droppedFiles)
                ImGui::TextUnformatted(file.string().c_str());
        }
        ImGui::SeparatorText("Root Path");
        ImGui::TextUnformatted(rootPath.string().c_str());
    }
    ImGui::End();
}

void drawTextureInspectorPanel()
{
    AppState& app = getAppState();
    bool& open = app.openPanels[PanelTextureInspector];
    if (!open)
        return;

    ImGui::SetNextWindowPos(ImVec2(200, 100), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(700, 900), ImGuiCond_Appearing);
    beginStyledWindow("Texture Inspector", &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse);
    ImGui::Text("Total number of Textures: %d", static_cast<int>(getLiveTextures().size()));
    if (app.developerOptions) {
        if (ImGui::PlainButton("Litter GPU!"))
            testTextures().push_back(std::make_shared<TextureVK>(2048, 2048, true, VK_FORMAT_R32G32B32A32_SFLOAT));
        ImGui::SameLine();
        if (ImGui::PlainButton("Clear trash!"))
            testTextures().clear();
    }

    const float row = ImGui::GetFrameHeightWithSpacing();
    // The child leaves one row below it but is never shorter than one row.
    ImGui::StyledBeginChild("Texture Inspector Child", ImVec2(0, std::max(row, ImGui::GetContentRegionAvail().y - row)),
        true);
    // A copy: showing a texture may make or drop others, which would move the live list under us.
    const std::vector<TextureVK*> live = getLiveTextures();
    for (TextureVK* texture : live)
        displayTexture(texture, ImGui::GetContentRegionAvail().x, TextureViewImageClickArea | TextureViewPlaceFlare);
    ImGui::EndChild();
    ImGui::End();
}

void drawProfilingPanel()
{
    bool& open = getAppState().openPanels[PanelProfiler];
    if (!open)
        return;

    // The window is placed even though it holds only a note.
    centerNextWindowWithAspect(0.8f, 2.5f, true);
    if (beginStyledWindow("Profiling", &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse))
        grayText("Profiling is not enabled in this build");
    ImGui::End();
}

// The Preferences panel and the information panels (About, Rendering
// Devices, Full Statistics, Texture Inspector, Profiling), drawn by the
// interface harness.

#include "AppTestSupport.h"
#include "PanelTestSupport.h"

#include "app/Panels.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceElements.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>

namespace {

namespace fs = std::filesystem;

using paneltest::panelText;
using paneltest::textCentre;

class InformationPanels : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        undoStack.clear();
        redoStack.clear();
    }
    void TearDown() override
    {
        AppState& app = getAppState();
        app.openPanels.clear();
        app.developerOptions = false;
        guiParameterManager->resetToDefault();
        undoStack.clear();
        redoStack.clear();
        InterfaceTest::TearDown();
    }

    void open(PanelId panel)
    {
        getAppState().openPanels[panel] = true;
        draw(2);
    }
    void draw(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            ui.frame([] {
                drawRenderingDevicesPanel();
                drawStatisticsPanel();
                drawPreferencesPanel();
                drawTextureInspectorPanel();
                drawAboutPanel();
                drawProfilingPanel();
            });
    }
    void click(ImVec2 at)
    {
        ui.click(at, [this] { draw(); });
    }

    // Wheel steps over the window down to its end: the panel's text seen
    // on the way.
    std::string scrollThrough(const std::string& panel, const std::string& window)
    {
        ImGuiWindow* shown = uitest::windowDrawnLastFrame(window.c_str());
        if (!shown)
            shown = uitest::childWindowDrawnLastFrame(window);
        if (!shown)
            return "<not drawn>";
        ui.mouseMove(shown->Rect().GetCenter());
        std::string seen;
        for (int i = 0; i < 20; ++i) {
            ui.mouseWheel(-1.0f);
            draw();
            seen += panelText(panel);
        }
        return seen;
    }

    fs::path root;
};

TEST_F(InformationPanels, PreferencesResetIsUndoneOneParameterAtATimeAndNotSaved)
{
    GuiParameterManager& gui = *guiParameterManager;
    // Earlier tests of this process leave interface parameters changed.
    gui.resetToDefault();
    gui.interfaceScale->setValue(1.5f);
    gui.ghostSelectionColumns->setValue(5);
    const fs::path preferences = configDirectory / "preferences.json";
    const bool hadFile = fs::exists(preferences);
    const auto writtenBefore = hadFile ? fs::last_write_time(preferences) : fs::file_time_type();
    const size_t changesBefore = undoStack.size();
    open(PanelPreferences);
    EXPECT_NE(panelText("Preferences").find("ViewRenderingDevices"), std::string::npos);
    EXPECT_EQ(panelText("Preferences").find("DeveloperOptions"), std::string::npos);

    const std::vector<ImVec2> reset = paneltest::iconCentres("Preferences", getInterfaceElements().resetIcon);
    ASSERT_FALSE(reset.empty());
    click(reset.back());
    EXPECT_EQ(gui.interfaceScale->value, 1.0f);
    EXPECT_EQ(gui.ghostSelectionColumns->value, 3);
    EXPECT_EQ(undoStack.size(), changesBefore + 2) << "each reset parameter is its own change";
    EXPECT_EQ(fs::exists(preferences), hadFile);
    if (hadFile) {
        EXPECT_EQ(fs::last_write_time(preferences), writtenBefore) << "a reset is not saved";
    }

    undo();
    EXPECT_EQ((gui.interfaceScale->value == 1.5f) + (gui.ghostSelectionColumns->value == 5), 1)
        << "one undo brings back one parameter";
    undo();
    EXPECT_EQ(gui.interfaceScale->value, 1.5f);
    EXPECT_EQ(gui.ghostSelectionColumns->value, 5);

    // The save button writes the file now.
    const std::vector<ImVec2> save = paneltest::iconCentres("Preferences", getInterfaceElements().savePreferencesIcon);
    ASSERT_FALSE(save.empty());
    const size_t before = getMessages().size();
    click(save.back());
    EXPECT_EQ(apptest::messagesTitled(before, "Preferences"),
        (std::vector<apptest::Sent>{{Info, "Preferences", "Preferences saved."}}));
}

TEST_F(InformationPanels, PreferencesOpenDevicesDeleteLogsAndShowDeveloperItems)
{
    AppState& app = getAppState();
    const std::string savedName = app.logFileName;
    app.logFileName = app.logFilePrefix + "panel.txt";
    std::ofstream(logDirectory / app.logFileName) << "a line\n";
    std::ofstream(logDirectory / "keep.txt") << "mine\n";
    open(PanelPreferences);

    click(textCentre("Preferences", "ViewRenderingDevices"));
    EXPECT_TRUE(app.openPanels[PanelRenderingDevices]);
    // The devices panel opens over this one (at once where an earlier test
    // drew it before): closed again, so the next clicks reach this panel.
    app.openPanels[PanelRenderingDevices] = false;

    const size_t before = getMessages().size();
    click(textCentre("Preferences", "DeleteAllLoggingFiles"));
    EXPECT_FALSE(fs::exists(logDirectory / app.logFileName));
    EXPECT_TRUE(fs::exists(logDirectory / "keep.txt"));
    EXPECT_EQ(apptest::messagesTitled(before, "Automated Logging"),
        (std::vector<apptest::Sent>{{Info, "Automated Logging", "All Logging Files have been deleted."}}));
    app.logFileName = savedName;

    app.developerOptions = true;
    draw(2);
    const std::string text = scrollThrough("Preferences", "Preferences Child");
    for (const char* item : {"DeveloperOptions", "ProduceFrames", "ObserverMode", "VerticalMode"})
        EXPECT_NE(text.find(item), std::string::npos) << item;
}

TEST_F(InformationPanels, RenderingDevicesDescribeEachDeviceAndSetThePreferredOne)
{
    guiParameterManager->preferredGpu->setValue("Some other GPU");
    open(PanelRenderingDevices);
    VkPhysicalDeviceProperties used{};
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &used);
    std::string usedName = used.deviceName;
    usedName.erase(std::remove(usedName.begin(), usedName.end(), ' '), usedName.end());

    // Each value on its label's row. lavapipe: a CPU device of a vendor
    // outside the three known ones.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"PhysicalDevice", usedName}, {"VendorID", "Unknown"}, {"DeviceType", "CPU"}, {"VideoMemory", "VRAM:"}};
    for (const auto& [label, value] : rows)
        EXPECT_NEAR(textCentre("Rendering Devices", label).y, textCentre("Rendering Devices", value).y, 4.0f) << label;
    InterfaceElements& icons = getInterfaceElements();
    const size_t devices = getSuitableDevices().size();
    EXPECT_EQ(paneltest::iconCentres("Rendering Devices", icons.notPreferredDeviceIcon).size(), devices);
    EXPECT_EQ(paneltest::iconCentres("Rendering Devices", icons.statusOkIcon).size(), 1u);

    const size_t before = getMessages().size();
    click(textCentre("Rendering Devices", "SetasPreferredDevice"));
    EXPECT_EQ(guiParameterManager->preferredGpu->value, std::string(used.deviceName));
    EXPECT_EQ(apptest::messagesTitled(before, "Preferences"),
        (std::vector<apptest::Sent>{{Info, "Preferences", "Preferences saved."}}));
    std::ifstream file(configDirectory / "preferences.json");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find(used.deviceName), std::string::npos);
    draw();
    EXPECT_EQ(paneltest::iconCentres("Rendering Devices", icons.preferredDeviceIcon).size(), 1u);
}

TEST_F(InformationPanels, StatisticsKeepTheLastHundredDurationsAndClearCaches)
{
    AppState& app = getAppState();
    app.frameDurations.resize(150);
    std::iota(app.frameDurations.begin(), app.frameDurations.end(), 0.0f);
    app.averageFrameDurations.assign(99, 2.0f);
    open(PanelFullStatistics);
    ASSERT_EQ(app.frameDurations.size(), 100u);
    EXPECT_EQ(app.frameDurations.front(), 50.0f);
    EXPECT_EQ(app.frameDurations.back(), 149.0f);
    EXPECT_EQ(app.averageFrameDurations.size(), 99u);
    EXPECT_NE(panelText("Full Statistics").find("/512GhostTextures"), std::string::npos);

    const size_t before = getMessages().size();
    click(textCentre("Full Statistics", "ClearAllCaches"));
    EXPECT_EQ(apptest::messagesTitled(before, "Caches"),
        (std::vector<apptest::Sent>{{Info, "Caches", "Cleared all caches."}}));
    draw();
    EXPECT_NE(panelText("Full Statistics").find("0/1024Pipelines"), std::string::npos);
    EXPECT_EQ(scrollThrough("Full Statistics", "Full Statistics").find("RootPath"), std::string::npos);
    app.developerOptions = true;
    draw();
    EXPECT_NE(scrollThrough("Full Statistics", "Full Statistics").find("RootPath"), std::string::npos);
}

TEST_F(InformationPanels, TextureInspectorLittersAndClearsTheGpu)
{
    getAppState().developerOptions = true;
    open(PanelTextureInspector);
    const auto shownCount = [] {
        const std::string text = panelText("Texture Inspector");
        const std::string label = "TotalnumberofTextures:";
        const size_t at = text.find(label);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
    };
    const int start = shownCount();
    EXPECT_EQ(start, static_cast<int>(getLiveTextures().size()));
    const ImVec2 litter = textCentre("Texture Inspector", "LitterGPU!");
    for (int i = 0; i < 3; ++i)
        click(litter);
    draw();
    EXPECT_GE(shownCount(), start + 3);
    click(textCentre("Texture Inspector", "Cleartrash!"));
    draw();
    EXPECT_LE(shownCount(), start);
}

TEST_F(InformationPanels, AboutKeepsItsSizeAndOpensFeedback)
{
    open(PanelAbout);
    ImGuiWindow* about = uitest::windowDrawnLastFrame("About");
    ASSERT_NE(about, nullptr);
    const ImVec2 size = about->Size;
    const std::string text = panelText("About");
    EXPECT_NE(text.find("Builton"), std::string::npos);
    EXPECT_NE(text.find("Version:1.1.0"), std::string::npos);
    EXPECT_EQ(about->Flags & ImGuiWindowFlags_NoResize, ImGuiWindowFlags_NoResize);

    // A drag on the bottom-right corner leaves the size as it was.
    const ImVec2 corner(about->Pos.x + size.x - 2.0f, about->Pos.y + size.y - 2.0f);
    ui.mouseMove(corner);
    draw();
    ui.mouseDown();
    draw();
    ui.mouseMove(ImVec2(corner.x + 80.0f, corner.y + 60.0f));
    draw(2);
    ui.mouseUp();
    draw();
    EXPECT_EQ(uitest::windowDrawnLastFrame("About")->Size.x, size.x);
    EXPECT_EQ(uitest::windowDrawnLastFrame("About")->Size.y, size.y);

    click(textCentre("About", "SendFeedback"));
    EXPECT_TRUE(getAppState().openPanels[PanelFeedback]);

    open(PanelProfiler);
    EXPECT_NE(panelText("Profiling").find("Profilingisnotenabledinthisbuild"), std::string::npos);
}

} // namespace

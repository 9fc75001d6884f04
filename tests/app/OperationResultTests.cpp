// Observer mode's result windows on the real window: one window per
// operation moved on by Space, the close icon and the window's quit event
// leaving observer mode, the compute layout, a window opened by an upload
// inside an interface frame, and operations on another thread going on
// without one.

#include "AppTestSupport.h"

#include "app/MainWindow.h"
#include "app/OperationResultWindow.h"
#include "core/AppState.h"
#include "core/Time.h"
#include "gpu/OperationInstructions.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "gpu/Window.h"
#include "interface/InterfaceElements.h"
#include "pipeline/ColorOperations.h"

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using uitest::childWindowDrawnLastFrame;
using uitest::windowDrawnLastFrame;

// A window that never lets go would hang the test.
constexpr int frameLimit = 300;

void pushKey(SDL_Scancode key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&event);
}

void pushSpace()
{
    pushKey(SDL_SCANCODE_SPACE, true);
    pushKey(SDL_SCANCODE_SPACE, false);
}

// The bounds of the images of texture that a window's draw list holds.
std::vector<ImRect> imagesOf(const ImGuiWindow* window, ImTextureID texture)
{
    std::vector<ImRect> found;
    if (!window)
        return found;
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*window->DrawList)) {
        if (shape.texture == texture)
            found.push_back(shape.bounds);
    }
    return found;
}

struct SeenWindow {
    std::string name;
    bool compute = false;
    int frames = 0;
};

class OperationResultTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        installOperationResultWindows();
        // Made on first use: the icons' uploads open no window.
        getInterfaceElements();
        uitest::drainEvents();
        getAppState().observerMode = false;
        // Made before observer mode is on: their uploads open no window.
        pattern = makePatternTexture(48, 32);
        wide = std::make_shared<TextureVK>(64u, 32u, false, VK_FORMAT_R16G16B16A16_SFLOAT);
        other = std::make_shared<TextureVK>(64u, 32u, false, VK_FORMAT_R16G16B16A16_SFLOAT);
        ASSERT_FALSE(pattern->isFailed());
    }
    void TearDown() override
    {
        setOperationResultFrameObserver({});
        getAppState().observerMode = false;
        uitest::drainEvents();
        InterfaceTest::TearDown();
    }

    // Records every result frame, runs step on it and moves on with Space
    // from the second frame of each window, unless step returned false.
    void watch(std::function<bool(const OperationResultFrame&)> step = {})
    {
        setOperationResultFrameObserver([this, step](const OperationResultFrame& frame) {
            if (frame.frame == 1)
                seen.push_back({frame.name, frame.compute, 0});
            seen.back().frames = frame.frame;
            if (frame.frame > frameLimit) {
                ADD_FAILURE() << "the result window of " << frame.name << " did not end";
                getAppState().observerMode = false;
                return;
            }
            const bool advance = step ? step(frame) : true;
            if (advance && frame.frame == 2)
                pushSpace();
        });
    }

    std::vector<std::string> seenNames() const
    {
        std::vector<std::string> names;
        for (const SeenWindow& window : seen)
            names.push_back(window.name);
        return names;
    }

    std::shared_ptr<TextureVK> pattern;
    std::shared_ptr<TextureVK> wide;
    std::shared_ptr<TextureVK> other;
    std::vector<SeenWindow> seen;
};

TEST_F(OperationResultTest, EachOperationShowsOneWindowWithItsTexturesUntilSpace)
{
    struct Shown {
        bool input = false;
        bool output = false;
    };
    std::vector<Shown> shown;
    watch([&](const OperationResultFrame& frame) {
        if (frame.frame == 1)
            shown.push_back({});
        if (frame.frame != 2)
            return true;
        // The main window is drawn beneath the result window.
        EXPECT_NE(windowDrawnLastFrame("Main Window"), nullptr);
        EXPECT_NE(windowDrawnLastFrame("Operation Result"), nullptr);
        const ImGuiWindow* inputs = childWindowDrawnLastFrame("##inputTextures");
        const ImGuiWindow* output = childWindowDrawnLastFrame("##outputTexture");
        if (frame.compute) {
            // Both textures of the addition, in one child.
            shown.back().input = imagesOf(inputs, wide->getImGuiTextureId()).size() == 1;
            shown.back().output = imagesOf(inputs, other->getImGuiTextureId()).size() == 1;
            EXPECT_EQ(output, nullptr);
        } else {
            shown.back().input = imagesOf(inputs, pattern->getImGuiTextureId()).size() == 1;
            shown.back().output = imagesOf(output, wide->getImGuiTextureId()).size() == 1;
            // Side by side, the inputs at the left.
            if (inputs && output) {
                EXPECT_LT(inputs->Pos.x, output->Pos.x);
            }
        }
        return true;
    });
    ImGuiContext* interfaceContext = ImGui::GetCurrentContext();
    getAppState().observerMode = true;

    EXPECT_TRUE(copyTexture(pattern, wide));
    EXPECT_TRUE(addTextureToBase(other, wide, false));
    EXPECT_TRUE(copyTexture(pattern, wide));

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "Copy Texture");
    EXPECT_FALSE(seen[0].compute);
    EXPECT_EQ(seen[1].name, "Add Texture to Base");
    EXPECT_TRUE(seen[1].compute);
    EXPECT_EQ(seen[2].name, "Copy Texture");
    for (size_t i = 0; i < seen.size(); ++i) {
        // Space arrives with the poll after the second frame and counts in the third.
        EXPECT_EQ(seen[i].frames, 3) << "window " << i;
        EXPECT_TRUE(shown[i].input) << "window " << i;
        EXPECT_TRUE(shown[i].output) << "window " << i;
    }
    // Space only moves on; the interface's own context is current again.
    EXPECT_TRUE(getAppState().observerMode);
    EXPECT_EQ(ImGui::GetCurrentContext(), interfaceContext);
}

TEST_F(OperationResultTest, CloseIconInTheSecondWindowLetsTheRestRunWithout)
{
    std::unique_ptr<uitest::ScriptedInput> input;
    watch([&](const OperationResultFrame& frame) {
        if (seen.size() != 2)
            return true;
        // The close icon sits in the result window itself, at its bottom right.
        const ImGuiWindow* window = windowDrawnLastFrame("Operation Result");
        const std::vector<ImRect> icons = imagesOf(window, getInterfaceElements().statusErrorIcon->getImGuiTextureId());
        switch (frame.frame) {
        case 1:
            EXPECT_EQ(icons.size(), 1u);
            if (icons.empty())
                return true;
            EXPECT_GT(icons[0].Min.y, window->Pos.y + 0.5f * window->Size.y);
            EXPECT_GT(icons[0].Min.x, window->Pos.x + 0.5f * window->Size.x);
            input = std::make_unique<uitest::ScriptedInput>();
            input->mouseMove(icons[0].GetCenter());
            break;
        case 2: input->mouseDown(); break;
        case 3: input->mouseUp(); break;
        default:
            // The release pressed the icon; the script leaves with the frame.
            EXPECT_FALSE(getAppState().observerMode);
            input.reset();
            break;
        }
        return false;
    });
    getAppState().observerMode = true;

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(copyTexture(pattern, wide));

    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(input, nullptr);
    EXPECT_FALSE(getAppState().observerMode);
}

TEST_F(OperationResultTest, QuitEventLeavesObserverModeAndTheWindowShown)
{
    watch([&](const OperationResultFrame& frame) {
        if (frame.frame == 2)
            apptest::pushQuitEvent();
        return false;
    });
    getAppState().observerMode = true;

    EXPECT_TRUE(copyTexture(pattern, wide));
    EXPECT_TRUE(copyTexture(pattern, wide));

    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(getAppState().observerMode);
    EXPECT_EQ(SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN, 0u);
    // The quit was taken: the application does not close as well.
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0);
}

TEST_F(OperationResultTest, ComputeTexturesGoTwoToARowSkippingMissingAndFailedOnes)
{
    const unsigned char garbage[] = {1, 2, 3, 4};
    auto failed = std::make_shared<TextureVK>(EmbeddedResource{garbage, sizeof garbage}, false);
    ASSERT_TRUE(failed->isFailed());
    auto third = makePatternTexture(16, 16);

    ComputeOperationInstructions record;
    record.name = "Three Textures";
    record.textures = {pattern, nullptr, wide, failed, third};

    std::vector<ImRect> first, second, last;
    bool tooltipShown = false;
    std::unique_ptr<uitest::ScriptedInput> input;
    watch([&](const OperationResultFrame& frame) {
        const ImGuiWindow* window = windowDrawnLastFrame("Operation Result");
        if (frame.frame == 1) {
            const ImGuiWindow* textures = childWindowDrawnLastFrame("##inputTextures");
            first = imagesOf(textures, pattern->getImGuiTextureId());
            second = imagesOf(textures, wide->getImGuiTextureId());
            last = imagesOf(textures, third->getImGuiTextureId());
            // Rest the pointer on the information icon.
            const std::vector<ImRect> info =
                imagesOf(window, getInterfaceElements().missingIcon->getImGuiTextureId());
            EXPECT_EQ(info.size(), 1u);
            if (info.empty())
                return true;
            input = std::make_unique<uitest::ScriptedInput>();
            input->mouseMove(info[0].GetCenter());
        } else if (input) {
            for (ImGuiWindow* shown : GImGui->Windows) {
                if (shown->Active && (shown->Flags & ImGuiWindowFlags_Tooltip)
                    && uitest::drawnText(*shown->DrawList).find("ThreeTextures") != std::string::npos)
                    tooltipShown = true;
            }
            if (tooltipShown || frame.frame > 12) {
                input.reset();
                pushSpace();
            } else {
                // The tooltip waits for the pointer to rest.
                advanceManualTime(secondsToTicks(0.2));
            }
        }
        return false;
    });
    getAppState().observerMode = true;
    showOperationResult(record);

    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_FLOAT_EQ(first[0].Min.y, second[0].Min.y);
    EXPECT_LT(first[0].Max.x, second[0].Min.x);
    EXPECT_GT(last[0].Min.y, first[0].Max.y);
    EXPECT_FLOAT_EQ(last[0].Min.x, first[0].Min.x);
    // Each half of the row, natural aspect: 48 x 32 and 64 x 32 at one width.
    EXPECT_NEAR(first[0].GetWidth(), second[0].GetWidth(), 1.0f);
    EXPECT_NEAR(first[0].GetHeight() * 48.0f / 32.0f, first[0].GetWidth(), 1.0f);
    EXPECT_TRUE(tooltipShown) << "the record's description as the information icon's tooltip";
}

TEST_F(OperationResultTest, UploadInsideAFrameShowsItsWindowAndTheFrameGoesOn)
{
    watch();
    std::shared_ptr<TextureVK> uploaded;
    ImGuiContext* interfaceContext = ImGui::GetCurrentContext();
    ImGuiContext* contextAfterUpload = nullptr;
    const int framesBefore = ImGui::GetFrameCount();
    getAppState().observerMode = true;

    ui.frameInWindow([&] {
        ImGui::TextUnformatted("Before");
        uploaded = makePatternTexture(16, 16);
        contextAfterUpload = ImGui::GetCurrentContext();
        ImGui::TextUnformatted("After");
    });

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "Copy Texture Pre Init");
    EXPECT_FALSE(uploaded->isFailed());
    EXPECT_EQ(contextAfterUpload, interfaceContext);
    EXPECT_EQ(ImGui::GetFrameCount(), framesBefore + 1);
    const ImGuiWindow* outer = windowDrawnLastFrame(uitest::InterfaceHarness::testWindowName);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(uitest::drawnText(*outer->DrawList), "BeforeAfter");
    EXPECT_TRUE(getAppState().observerMode);
}

TEST_F(OperationResultTest, OperationOnAnotherThreadGoesOnWithoutWindowOrEvent)
{
    watch();
    getAppState().observerMode = true;
    SDL_Event marker{};
    marker.type = SDL_USEREVENT;
    SDL_PushEvent(&marker);

    bool done = false;
    std::thread render([&] { done = copyTexture(pattern, wide); });
    render.join();

    EXPECT_TRUE(done);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(getAppState().observerMode);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1)
        << "no event was taken on the render thread";

    // The next operation on the window's thread has its window again.
    EXPECT_TRUE(copyTexture(pattern, wide));
    EXPECT_EQ(seenNames(), std::vector<std::string>{"Copy Texture"});
}

TEST_F(OperationResultTest, WithTheWindowReleasedNoThreadShowsAWindowUntilOneClaimsIt)
{
    // A plug-in between its interface openings: host renders may come on
    // the very thread that later opens the interface.
    watch();
    getAppState().observerMode = true;
    releaseWindowThread();
    EXPECT_TRUE(copyTexture(pattern, wide));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(getAppState().observerMode);

    claimWindowThread();
    EXPECT_TRUE(copyTexture(pattern, wide));
    EXPECT_EQ(seenNames(), std::vector<std::string>{"Copy Texture"});
}

TEST_F(OperationResultTest, OperationRunUnderAResultWindowOpensNoWindowOfItsOwn)
{
    // As the interface drawn under the window does when it makes a texture
    // on first use: before, a window opened inside the window, and one
    // opened inside a static's initialiser waited for it for good.
    bool inner = false;
    watch([&](const OperationResultFrame& frame) {
        if (frame.frame == 1)
            inner = copyTexture(pattern, other);
        return true;
    });
    getAppState().observerMode = true;

    EXPECT_TRUE(copyTexture(pattern, wide));

    EXPECT_TRUE(inner);
    EXPECT_EQ(seenNames(), std::vector<std::string>{"Copy Texture"});
    EXPECT_TRUE(getAppState().observerMode);
}

TEST_F(OperationResultTest, CtrlShiftUTurnsObserverModeOn)
{
    struct Case {
        int modifiers;
        bool on;
    };
    const Case cases[] = {
        {ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, true},
        {ImGuiKeyModFlags_Ctrl, false},
        {ImGuiKeyModFlags_Shift, false},
        {ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift | ImGuiKeyModFlags_Alt, true},
    };
    // What the main window makes on its first frame (the overview's
    // pictures) is made before observer mode is on: its uploads would each
    // wait in a result window for a Space that never comes.
    ui.frame([] { drawMainWindow(); });
    for (const Case& c : cases) {
        getAppState().observerMode = false;
        ui.pressKey(SDL_SCANCODE_U, c.modifiers, [&] { ui.frame([] { drawMainWindow(); }); });
        EXPECT_EQ(getAppState().observerMode, c.on) << "modifiers " << c.modifiers;
    }
}

} // namespace

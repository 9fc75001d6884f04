/*
 * Tests the interface window under the GpuTest fixture. It covers the window's initial flags and
 * sizes, the font atlas, textures drawn in frames, and swapchain rebuilds on resize or on request.
 * It also checks how pollEvent feeds window, key, drop and motion events into Dear ImGui.
 * drawFrame wraps a body between beginUiFrame and endUiFrame, then waits for the device to go
 * idle, so GPU work is done before counts are checked or textures released. Tests that change the
 * modifier state or the frame callback set them back before ending, because the window and ImGui
 * context are shared.
 */
#include "support/GpuTestEnvironment.h"
#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"

#include "assets/fonts/EmbeddedFonts.h"
#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/DialogContext.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"

#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using gputest::GpuTest;
using uitest::drainEvents;

namespace {

SDL_Window* window()
{
    return getAppState().window;
}

// The default body draws nothing, which still runs the whole begin and end path.
void drawFrame(const std::function<void()>& body = [] {})
{
    beginUiFrame();
    body();
    endUiFrame();
    // Waiting here lets a test release a texture right after the frame without the GPU still using
    // it.
    vkDeviceWaitIdle(getDevice());
}

void showWindow()
{
    // Frames present only to a shown window; drainEvents takes the events that showing produces.
    SDL_ShowWindow(window());
    drainEvents();
}

// Counts calls of countingFrame, which the move and resize test installs as the frame callback.
int frameCallbackCalls = 0;

void countingFrame()
{
    ++frameCallbackCalls;
    drawFrame();
}

SDL_Event windowEvent(Uint8 kind)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // windowID ties the event to this window; the brace initialiser leaves every other field zero.
    event.window.windowID = SDL_GetWindowID(window());
    event.window.event = kind;
    return event;
}

// Queues a key event typed with the modifiers held and takes it.
bool takeKeyEvent(Uint32 type, SDL_Scancode key, SDL_Keycode printed, Uint16 held)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(window());
    // state follows type: pressed for key down, released for key up.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = printed;
    event.key.keysym.mod = held;
    SDL_PushEvent(&event);
    // SDL may first return the end mark of its previous pump.
    for (int poll = 0; poll < 4; ++poll) {
        // Up to four polls, skipping the end mark or any other event; returns false if the pushed
        // event never comes.
        if (pollEvent(event).type == type)
            return true;
    }
    return false;
}

} // namespace

TEST_F(GpuTest, WindowOpensHiddenWithItsTitleAndSize)
{
    // Other tests show and resize the one window, so this check runs only when the variable marks
    // a fresh process.
    if (std::getenv("GLIMMERDROME_FRESH_PROCESS") == nullptr)
        GTEST_SKIP() << "needs a process in which the window was never shown or resized";
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "Glimmerdrome 1.1.0");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The minimum size is 500 by 400; the resize test relies on SDL clamping to it.
    SDL_GetWindowMinimumSize(window(), &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);

    // MAILBOX when the surface offers it, else FIFO.
    SwapchainSupport support = querySwapchainSupport(getPhysicalDevice());
    bool mailbox = std::find(support.presentModes.begin(), support.presentModes.end(), VK_PRESENT_MODE_MAILBOX_KHR)
        != support.presentModes.end();
    EXPECT_EQ(getUiWindowData().PresentMode, mailbox ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_FIFO_KHR);
    // The swapchain must hold at least minImageCount images.
    EXPECT_GE(getUiWindowData().ImageCount, minImageCount);
}

TEST_F(GpuTest, FontAtlasHoldsTheFourEmbeddedFaces)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 4);
    // Sizes are given by atlas index. The first three faces share one embedded font's data, and
    // the fourth uses another.
    const float sizes[] = {18.0f, 36.0f, 9.0f, 22.0f};
    const size_t dataSizes[] = {merriweatherSansRegularFont().size(), merriweatherSansRegularFont().size(),
        merriweatherSansRegularFont().size(), estebanRegularFont().size()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atlas->Fonts[i]->FontSize, sizes[i]);
        // A FontDataSize equal to the embedded buffer's size shows each face was loaded from the
        // whole buffer.
        EXPECT_EQ(static_cast<size_t>(atlas->ConfigData[i].FontDataSize), dataSizes[i]);
        // Every character of Dear ImGui's default range has a glyph.
        EXPECT_NE(atlas->Fonts[i]->FindGlyphNoFallback(L'g'), nullptr);
        EXPECT_NE(atlas->Fonts[i]->FindGlyphNoFallback(L'~'), nullptr);
    }
    EXPECT_TRUE(atlas->IsBuilt());
}

TEST_F(GpuTest, FramesShowAGpuTextureBetweenText)
{
    showWindow();
    const std::shared_ptr<TextureVK> image = makePatternTexture(64, 64);
    ASSERT_FALSE(image->isFailed());
    const VkDescriptorImageInfo* view = image->getDescriptorImageInfo();
    // Registers the view and sampler with the interface; the id is released with
    // releaseInterfaceTexture at the end.
    ImTextureID id = createInterfaceTexture(view->imageView, view->sampler);
    ASSERT_NE(id, nullptr);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (int frame = 0; frame < 3; ++frame) {
        drawFrame([&] {
            ImGui::SetNextWindowPos(ImVec2(20, 20));
            ImGui::SetNextWindowSize(ImVec2(400, 400));
            ImGui::Begin("Texture");
            ImGui::Text("Merriweather Sans 18");
            ImGui::Image(id, ImVec2(128, 128));
            // Switching fonts between the two images checks that text and images share one frame's
            // draw lists.
            ImGui::PushFont(atlas->Fonts[FontTitle]);
            ImGui::Text("Esteban 22");
            ImGui::PopFont();
            // UVs from 0 to 0.5 show the top-left quarter; this still counts as an image draw.
            ImGui::Image(id, ImVec2(64, 64), ImVec2(0, 0), ImVec2(0.5f, 0.5f));
            ImGui::End();
        });
        // Two Image calls per frame should give a count of exactly 2 on every frame.
        EXPECT_EQ(lastInterfaceImageDraws(), 2);
    }
    releaseInterfaceTexture(id);
    drawFrame();
    // After release, a frame without images brings the count back to 0.
    EXPECT_EQ(lastInterfaceImageDraws(), 0);
}

TEST_F(GpuTest, ResizingRebuildsTheSwapchainAtTheNewSize)
{
    showWindow();
    ImGui_ImplVulkanH_Window& wd = getUiWindowData();
    const int sizes[][2] = {{900, 600}, {640, 480}, {1280, 720}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        SDL_SetWindowSize(window(), size[0], size[1]);
        drainEvents();
        // The swapchain can lag behind the window size, so up to six frames are drawn until Width
        // matches.
        for (int frame = 0; frame < 6 && wd.Width != size[0]; ++frame)
            drawFrame();
        EXPECT_EQ(wd.Width, size[0]);
        EXPECT_EQ(wd.Height, size[1]);
        drawFrame();
        // Once the size has settled, one more frame must not ask for another rebuild.
        EXPECT_FALSE(getSwapchainRebuild());
    }

    // The window cannot be made smaller than its minimum.
    SDL_SetWindowSize(window(), 300, 200);
    drainEvents();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    // SDL clamps the requested 300 by 200 to the minimum size.
    EXPECT_GE(w, 500);
    EXPECT_GE(h, 400);
    // Restores 1280 by 720 and draws until the swapchain follows, so later tests start at the
    // default size.
    SDL_SetWindowSize(window(), 1280, 720);
    drainEvents();
    for (int frame = 0; frame < 6 && wd.Width != 1280; ++frame)
        drawFrame();
}

TEST_F(GpuTest, OutOfDateSwapchainIsRebuiltByTheNextFrame)
{
    showWindow();
    ImGui_ImplVulkanH_Window& wd = getUiWindowData();
    drawFrame();
    VkSwapchainKHR before = wd.Swapchain;
    // The flag is set by hand; beginUiFrame must then build a new swapchain, clear the flag and
    // restart FrameIndex at 0.
    setSwapchainRebuild(true);
    beginUiFrame();
    EXPECT_FALSE(getSwapchainRebuild());
    EXPECT_EQ(wd.FrameIndex, 0u);
    EXPECT_NE(wd.Swapchain, before);
    endUiFrame();
    vkDeviceWaitIdle(getDevice());

    // Textures still show through the rebuilt swapchain's render pass.
    const std::shared_ptr<TextureVK> image = makePatternTexture(32, 32);
    const VkDescriptorImageInfo* view = image->getDescriptorImageInfo();
    ImTextureID id = createInterfaceTexture(view->imageView, view->sampler);
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(200, 200));
            ImGui::Begin("After rebuild");
            ImGui::Image(id, ImVec2(64, 64));
            ImGui::End();
        });
        EXPECT_EQ(lastInterfaceImageDraws(), 1);
    }
    releaseInterfaceTexture(id);
    EXPECT_FALSE(getSwapchainRebuild());
}

TEST_F(GpuTest, MoveAndResizeEventsRunTheFrameCallbackOnce)
{
    showWindow();
    frameCallbackCalls = 0;
    // The checks come right after SDL_PushEvent, before any draining, so the callback is expected
    // to run inside the push itself.
    getAppState().frameCallback = countingFrame;
    struct Case {
        Uint8 kind;
        int calls;
    };
    // Only RESIZED and MOVED run the callback, once each; SIZE_CHANGED and EXPOSED run it zero
    // times.
    const Case cases[] = {
        {SDL_WINDOWEVENT_RESIZED, 1},
        {SDL_WINDOWEVENT_MOVED, 1},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 0},
        {SDL_WINDOWEVENT_EXPOSED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        frameCallbackCalls = 0;
        SDL_Event event = windowEvent(c.kind);
        SDL_PushEvent(&event);
        EXPECT_EQ(frameCallbackCalls, c.calls);
        drainEvents();
    }
    // With frameCallback cleared, a resize runs nothing.
    getAppState().frameCallback = nullptr;
    frameCallbackCalls = 0;
    SDL_Event event = windowEvent(SDL_WINDOWEVENT_RESIZED);
    SDL_PushEvent(&event);
    drainEvents();
    EXPECT_EQ(frameCallbackCalls, 0);
}

TEST_F(GpuTest, PollEventLeavesAnEmptyRecordWhenNothingIsPending)
{
    drainEvents();
    SDL_Event event = windowEvent(SDL_WINDOWEVENT_EXPOSED);
    // The same record comes back; with nothing pending its type is overwritten with 0, so the
    // EXPOSED event put in it is lost.
    SDL_Event& result = pollEvent(event);
    EXPECT_EQ(&result, &event);
    EXPECT_EQ(event.type, 0u);
}

TEST_F(GpuTest, KeyEventsCarryTheModifiersHeldWhenTyped)
{
    // A busy program takes its queue frames late: SDL's modifiers are then
    // those of the newest key, not of the event being taken.
    drainEvents();
    struct Case {
        const char* chord;
        Uint16 held;
        SDL_Keymod now;
        bool ctrl, shift, alt;
    };
    // held is stored in the event and now is SDL's live state. The expected flags follow held in
    // every case; for example, Ctrl+Alt+S with no live modifiers still gives ctrl and alt.
    const Case cases[] = {
        {"Ctrl+S after Ctrl was let go", KMOD_LCTRL, KMOD_NONE, true, false, false},
        {"Ctrl+Alt+S", KMOD_LCTRL | KMOD_RALT, KMOD_NONE, true, false, true},
        {"Ctrl+Shift+S", KMOD_RCTRL | KMOD_LSHIFT, KMOD_NONE, true, true, false},
        {"S before Ctrl was pressed", KMOD_NONE, KMOD_LCTRL, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord);
        // The live state is set to differ from the event's, so a wrong source shows up as a
        // failure.
        SDL_SetModState(c.now);
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            ASSERT_TRUE(takeKeyEvent(type, SDL_SCANCODE_S, SDLK_s, c.held));
            const ImGuiIO& io = ImGui::GetIO();
            EXPECT_EQ(io.KeyCtrl, c.ctrl);
            EXPECT_EQ(io.KeyShift, c.shift);
            EXPECT_EQ(io.KeyAlt, c.alt);
        }
    }
    // Clears the live state and draws a frame so later tests start with no modifiers.
    SDL_SetModState(KMOD_NONE);
    drawFrame();
}

TEST_F(GpuTest, ADialogEndingInAFrameLeavesTheFramesModifiersToTheNextFrame)
{
    // A dialog run inside an interface frame takes the key events; the frame
    // it ends in keeps the modifiers it began with (Dear ImGui checks them as
    // the frame ends), and the next frame has those of the last key typed.
    showWindow();
    struct Case {
        const char* what;
        Uint16 typedInDialog;
        SDL_Keymod heldNow;
        bool ctrlNextFrame;
    };
    // In the first case, the dialog's key carries no modifier while Ctrl is live, so the next
    // frame has no Ctrl. In the second, Ctrl is in the key but released live, so the next frame
    // has Ctrl.
    const Case cases[] = {
        {"Return typed, Ctrl of the next chord already down", KMOD_NONE, KMOD_LCTRL, false},
        {"Ctrl typed, let go since", KMOD_LCTRL, KMOD_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drainEvents();
        SDL_SetModState(KMOD_NONE);
        drawFrame();
        ASSERT_FALSE(ImGui::GetIO().KeyCtrl);
        drawFrame([&] {
            {
                // This inner block makes the dialog end inside the frame, before the body's last
                // check.
                DialogContext dialog(window());
                ASSERT_TRUE(takeKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, c.typedInDialog));
                // Inside the dialog, ImGui already sees the typed key's own modifiers.
                EXPECT_EQ(ImGui::GetIO().KeyCtrl, c.typedInDialog != KMOD_NONE);
                SDL_SetModState(c.heldNow);
            }
            // Back in the frame, the modifiers it began with (none) are kept.
            EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
        });
        bool ctrl = false;
        drawFrame([&] { ctrl = ImGui::GetIO().KeyCtrl; });
        EXPECT_EQ(ctrl, c.ctrlNextFrame);
    }
    SDL_SetModState(KMOD_NONE);
    drainEvents();
    drawFrame();
}

TEST_F(GpuTest, DroppedFilesArriveAsAFilesPayload)
{
    showWindow();
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window(), &wx, &wy);
    // Puts the pointer inside the window so the drop lands on the full-window target drawn below.
    SDL_WarpMouseGlobal(wx + 200, wy + 200);
    drainEvents();
    drawFrame();

    const char* files[] = {"/tmp/first image.png", "/tmp/second.hdr", "/tmp/third.json"};
    SDL_Event event{};
    event.type = SDL_DROPBEGIN;
    event.drop.windowID = SDL_GetWindowID(window());
    SDL_PushEvent(&event);
    for (const char* file : files) {
        event.type = SDL_DROPFILE;
        // Each DROPFILE event gets its own copy from SDL's allocator.
        event.drop.file = SDL_strdup(file);
        SDL_PushEvent(&event);
    }
    event.type = SDL_DROPCOMPLETE;
    // DROPCOMPLETE carries no file.
    event.drop.file = nullptr;
    SDL_PushEvent(&event);
    int64_t before = currentTimeTicks();
    drainEvents();

    bool delivered = false;
    // Delivery may take a few frames; the loop stops once the FILES payload is accepted.
    for (int frame = 0; frame < 4 && !delivered; ++frame) {
        drawFrame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("Drop target", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::Dummy(ImGui::GetContentRegionAvail());
            if (ImGui::BeginDragDropTarget()) {
                if (ImGui::AcceptDragDropPayload("FILES"))
                    delivered = true;
                ImGui::EndDragDropTarget();
            }
            ImGui::End();
        });
    }
    EXPECT_TRUE(delivered);
    const AppState& app = getAppState();
    ASSERT_EQ(app.droppedFiles.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(app.droppedFiles[i], std::filesystem::path(files[i]));
    EXPECT_GE(app.fileDragEnterTime, before);
    EXPECT_GE(app.fileDragEndTime, app.fileDragEnterTime);
    // Once the drop is delivered, no left button stays held.
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

TEST_F(GpuTest, DragLeaveKeepsTheStoredFileList)
{
    getAppState().droppedFiles = {"/tmp/kept.png"};
    // A Leave with an empty list must keep the list from an earlier drop and must not leave the
    // button down.
    drawFrame([] { onFileDrop(window(), DropLeave, 0, 0, {}); });
    ASSERT_EQ(getAppState().droppedFiles.size(), 1u);
    EXPECT_EQ(getAppState().droppedFiles[0], std::filesystem::path("/tmp/kept.png"));
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

TEST_F(GpuTest, SyntheticMotionSetsTheInterfaceMousePosition)
{
    showWindow();
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window(), &wx, &wy);
    SDL_WarpMouseGlobal(wx + 50, wy + 50);
    drainEvents();
    if (SDL_GetMouseFocus() != window())
        GTEST_SKIP() << "the pointer does not give the window mouse focus on this display";
    // The window-relative 321,123 must come out unchanged as MousePos in the next frame.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window());
    motion.motion.x = 321;
    motion.motion.y = 123;
    SDL_PushEvent(&motion);
    drainEvents();
    ImVec2 seen;
    drawFrame([&] { seen = ImGui::GetIO().MousePos; });
    EXPECT_EQ(seen.x, 321.0f);
    EXPECT_EQ(seen.y, 123.0f);
}

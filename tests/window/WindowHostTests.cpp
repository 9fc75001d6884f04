/*
 * Tests how the window layer splits work between SDL and a recording host. Hidden SDL windows are
 * put into the app state and their native handles are read back. Calls that name a handle SDL does
 * not know are expected to reach the host as recorded calls. Each test gets a fresh
 * RecordingWindowHost and a saved copy of the app state's window. Tear-down puts that window back,
 * removes the host and destroys every window the test made, so one test's state does not carry
 * into the next.
 */
#include "TestEnvironment.h"

#include "core/AppState.h"
#include "core/NativeWindow.h"
#include "core/WindowHost.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Plain SDL windows beside the interface window; no Vulkan needed to own or raise them.
class WindowHostTest : public ::testing::Test {
protected:

    void SetUp() override
    {
        // Messages are cleared so that a check such as messageTexts("Window Owner") sees only what
        // this test produced.
        clearMessages();
        host = std::make_shared<RecordingWindowHost>();
        setWindowHost(host);
        // Every test overwrites the app state's window, so the one in place before the test is
        // kept here and put back in TearDown.
        savedWindow = getAppState().window;
    }

    void TearDown() override
    {
        // The saved window goes back before the test windows are destroyed, so the app state never
        // holds a pointer to a destroyed window.
        getAppState().window = savedWindow;
        setWindowHost(nullptr);
        for (SDL_Window* window : windows)
            SDL_DestroyWindow(window);
    }

    SDL_Window* makeWindow(const char* title)
    {
        // A hidden 160 by 120 window is enough, since the tests need its handle and never show it.
        SDL_Window* window = SDL_CreateWindow(title, 0, 0, 160, 120, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        // Recorded here so that TearDown destroys it, even when a later assertion ends the test
        // early.
        windows.push_back(window);
        return window;
    }

    std::shared_ptr<RecordingWindowHost> host;
    std::vector<SDL_Window*> windows;
    SDL_Window* savedWindow = nullptr;
};

} // namespace

TEST_F(WindowHostTest, HandlesLeadBackToSdlWindows)
{
    SDL_Window* window = makeWindow("interface");
    getAppState().window = window;
    uintptr_t handle = nativeWindowHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(sdlWindowFromHandle(handle), window);
    // A handle that SDL has no window for maps to null, and so does the zero handle.
    EXPECT_EQ(sdlWindowFromHandle(0xAE), nullptr);
    EXPECT_EQ(sdlWindowFromHandle(0), nullptr);
}

TEST_F(WindowHostTest, HostWindowsGoToTheHostLayer)
{
    getAppState().window = makeWindow("interface");
    uintptr_t interface = nativeWindowHandle();
    const uintptr_t hostMain = 0xAE; // a window of the host program, unknown to SDL

    // Owner 0xAE is not an SDL window, so setWindowOwner, enableWindow and setForegroundWindow
    // each go to the host, and the five recorded calls must appear in exactly this order.
    setWindowOwner(hostMain, interface);
    enableWindow(hostMain, false);
    enableWindow(hostMain, true);
    setForegroundWindow(hostMain);
    setWindowOwner(0, interface);

    ASSERT_EQ(host->calls.size(), 5u);
    EXPECT_EQ(host->calls[0].kind, WindowHostCallKind::SetOwner);
    EXPECT_EQ(host->calls[0].owner, hostMain);
    EXPECT_EQ(host->calls[0].window, interface);
    EXPECT_EQ(host->calls[1].kind, WindowHostCallKind::EnableWindow);
    EXPECT_FALSE(host->calls[1].flag);
    EXPECT_TRUE(host->calls[2].flag);
    EXPECT_EQ(host->calls[3].kind, WindowHostCallKind::SetForegroundWindow);
    EXPECT_EQ(host->calls[3].window, hostMain);
    EXPECT_EQ(host->calls[4].kind, WindowHostCallKind::SetOwner);
    EXPECT_EQ(host->calls[4].owner, 0u); // owner removed
}

TEST_F(WindowHostTest, SdlOwnerIsSetBySdl)
{
    getAppState().window = makeWindow("owner");
    uintptr_t owner = nativeWindowHandle();
    getAppState().window = makeWindow("owned");
    uintptr_t owned = nativeWindowHandle();
    // Both windows belong to SDL, so the owner is set without any host call and without a "Window
    // Owner" message.
    setWindowOwner(owner, owned);
    EXPECT_TRUE(host->calls.empty());
    EXPECT_TRUE(messageTexts("Window Owner").empty());
}

TEST_F(WindowHostTest, DarkTitleBarFollowsThePreference)
{
    // With no window, setDarkTitleBar changes nothing and reaches no host, so toggling it twice
    // leaves isTitleBarDark where it started.
    getAppState().window = nullptr;
    bool before = isTitleBarDark();
    setDarkTitleBar(!before);
    setDarkTitleBar(before);
    EXPECT_EQ(isTitleBarDark(), before); // no window: nothing to set
    EXPECT_TRUE(host->calls.empty());

    getAppState().window = makeWindow("interface");
    // Once a window exists, the test expects isTitleBarDark to read the opposite of the last
    // argument. Each call must record one SetDarkTitleBar on the interface handle whose flag is
    // also the opposite: false gives flag true, and true gives flag false.
    setDarkTitleBar(false);
    EXPECT_TRUE(isTitleBarDark());
    setDarkTitleBar(true);
    EXPECT_FALSE(isTitleBarDark());
    ASSERT_EQ(host->calls.size(), 2u);
    EXPECT_EQ(host->calls[0].kind, WindowHostCallKind::SetDarkTitleBar);
    EXPECT_EQ(host->calls[0].window, nativeWindowHandle());
    EXPECT_TRUE(host->calls[0].flag);
    EXPECT_FALSE(host->calls[1].flag);
}

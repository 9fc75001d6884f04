// Draws the interface with its fonts and a texture and saves a screenshot of
// the display, so that a person can look at what the window shows.

#include "support/PatternTexture.h"

#include "DemoSupport.h"

#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"
#include "pipeline/EngineBringUp.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace {

// Interface id of the pattern texture that drawFrame draws. It is set while that texture is alive
// and cleared before the texture is released.
ImTextureID texture = nullptr;
int frameNumber = 0;

void drawFrame()
{
    beginUiFrame();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImGui::SetNextWindowPos(ImVec2(40, 40));
    ImGui::SetNextWindowSize(ImVec2(560, 620));
    ImGui::Begin("Glimmerdrome fonts");
    // FontTitle, FontLarge and FontSmall index the atlas's fonts; each PushFont is paired with a
    // PopFont.
    ImGui::PushFont(atlas->Fonts[FontTitle]);
    ImGui::Text("Esteban 22: Glimmerdrome Lens Flares");
    ImGui::PopFont();
    ImGui::Text("Merriweather Sans 18 (default): The quick brown fox jumps over the lazy dog.");
    ImGui::PushFont(atlas->Fonts[FontLarge]);
    ImGui::Text("Merriweather Sans 36");
    ImGui::PopFont();
    ImGui::PushFont(atlas->Fonts[FontSmall]);
    ImGui::Text("Merriweather Sans 9: small print for plots and hints");
    ImGui::PopFont();
    ImGui::Separator();
    ImGui::Text("A GPU texture (256 x 256, RGBA8) drawn through the interface image pipeline:");
    ImGui::Image(texture, ImVec2(256, 256));
    ImGui::SameLine();
    // The second image samples the centre half of the texture (UV 0.25 to 0.75) at 60 % opacity,
    // beside the full image.
    ImGui::Image(texture, ImVec2(128, 128), ImVec2(0.25f, 0.25f), ImVec2(0.75f, 0.75f), ImVec4(1, 1, 1, 0.6f));
    ImGui::Text("Frame %d", frameNumber);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(640, 40));
    ImGui::SetNextWindowSize(ImVec2(440, 300));
    ImGui::Begin("Widgets");
    // Static, so the slider and the checkbox keep their state from frame to frame.
    static float value = 0.42f;
    ImGui::SliderFloat("Intensity", &value, 0.0f, 1.0f);
    static bool enabled = true;
    ImGui::Checkbox("Enable Ghosts", &enabled);
    ImGui::Button("Render");
    ImGui::End();
    endUiFrame();
    ++frameNumber;
}

} // namespace

int runInterfaceDemo(int argc, char** argv)
{
    std::string shot = argc > 1 ? argv[1] : "interface_demo.png";
    if (!startDemo())
        return 1;
    SDL_ShowWindow(getAppState().window);
    {
        const std::shared_ptr<TextureVK> image = makePatternTexture(256, 256);
        texture = image->getImGuiTextureId();
        getAppState().frameCallback = drawFrame;
        // Ten frames are drawn and events polled before import starts reading the display.
        for (int i = 0; i < 10; ++i) {
            drawFrame();
            SDL_Event event;
            pollEvent(event);
        }
        bool saved = takeScreenshot(shot, [] {
            drawFrame();
            SDL_Event event;
            pollEvent(event);
        });
        // The device is idle before the texture id is cleared and the image leaves this block.
        vkDeviceWaitIdle(getDevice());
        getAppState().frameCallback = nullptr;
        texture = nullptr;
        std::printf("frames drawn: %d\nimage draws in last frame: %d\nscreenshot: %s (%s)\nvalidation warnings and errors: %d\n",
            frameNumber, lastInterfaceImageDraws(), shot.c_str(), saved ? "saved" : "failed", demoValidationProblems());
    }
    // The exit status depends only on validation warnings and errors, not on whether the
    // screenshot was saved.
    return demoValidationProblems() == 0 ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(runInterfaceDemo(argc, argv)); }

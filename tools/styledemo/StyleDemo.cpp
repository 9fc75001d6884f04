// One window of the interface's styled drawing (buttons, combo box, text
// fields, plots, image check boxes, a framed image, a gradient frame) in the
// interface style at scale 1, saved as a screenshot of the display for a
// person to look at.

#include "support/PatternTexture.h"

#include "DemoSupport.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/ImageWidgets.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts every drawFrame call. That includes the ten warm-up frames and any frames takeScreenshot
// draws through drawAndPoll, and the total is printed at the end.
int frameNumber = 0;
// A light ground behind the window shows the frames' shadows.
bool lightGround = false;

// Held at namespace scope so the icons outlive each frame. runStyleDemo empties them only after
// vkDeviceWaitIdle, so no frame still on the device samples a released texture.
struct DemoTextures {
    std::shared_ptr<TextureVK> plus;
    std::shared_ptr<TextureVK> heartOn;
    std::shared_ptr<TextureVK> heartOff;
    std::shared_ptr<TextureVK> pattern;
};
DemoTextures textures;

// A white picture on transparent, anti-aliased by 4 x 4 samples a pixel;
// inside(x, y) takes coordinates from -1 to 1.
template <typename Inside>
std::shared_ptr<TextureVK> drawnIcon(int size, Inside inside)
{
    // RGBA bytes, zero to begin with. A 64-pixel icon takes 64 * 64 * 4 = 16384 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Sample centres sit at 0.125, 0.375, 0.625 and 0.875 of a pixel. For x = 0,
                    // sx = 0 and size 64, u = (0.125 / 64) * 2 - 1 ≈ -0.996, so the samples span
                    // just inside -1 to 1.
                    float u = ((x + (sx + 0.5f) / 4.0f) / size) * 2.0f - 1.0f;
                    float v = ((y + (sy + 0.5f) / 4.0f) / size) * 2.0f - 1.0f;
                    covered += inside(u, v) ? 1 : 0;
                }
            }
            uint8_t* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            // Coverage of 0 to 16 samples becomes alpha by integer arithmetic: 16 gives 255, 8
            // gives 127, 0 gives 0. The colour channels stay white, so only alpha carries the
            // shape.
            p[3] = static_cast<uint8_t>(covered * 255 / 16);
        }
    }
    // A size by size RGBA8 unorm texture, matching the four-byte-per-pixel layout of pixels,
    // filled from the whole buffer.
    auto texture = makeTexture(static_cast<uint32_t>(size), static_cast<uint32_t>(size), false, VK_FORMAT_R8G8B8A8_UNORM);
    texture->setDataNative(pixels.data(), pixels.size());
    return texture;
}

// v grows with the row index, so the triangle's tip, where its half-width 0.85 * (0.85 - y)
// reaches 0 at y = 0.85, lies toward the last rows.
bool heart(float u, float v)
{
    // Two circles over a triangle pointing down.
    float x = u * 1.25f;
    float y = v * 1.25f + 0.15f;
    // Lobe centres are at x = ±0.42, y = -0.25 in the scaled coordinates. The radius is sqrt(0.2)
    // ≈ 0.45.
    bool lobes = (x + 0.42f) * (x + 0.42f) + (y + 0.25f) * (y + 0.25f) < 0.2f
        || (x - 0.42f) * (x - 0.42f) + (y + 0.25f) * (y + 0.25f) < 0.2f;
    // At its top, y = -0.3, the triangle's half-width is 0.85 * 1.15 ≈ 0.98, wide enough to meet
    // the outer edges of both lobes.
    bool point = y > -0.3f && std::fabs(x) < 0.85f * (0.85f - y) && y < 0.85f;
    return lobes || point;
}

void makeTextures()
{
    // A cross of two bars, each 0.28 thick and 1.2 long in the -1 to 1 square.
    textures.plus = drawnIcon(64, [](float u, float v) {
        return (std::fabs(u) < 0.14f && std::fabs(v) < 0.6f) || (std::fabs(v) < 0.14f && std::fabs(u) < 0.6f);
    });
    textures.heartOn = drawnIcon(64, heart);
    // The inner test samples coordinates scaled by 1.3, so the shape it removes is the heart
    // shrunk to about 77 %. What remains is a rim.
    textures.heartOff = drawnIcon(64, [](float u, float v) {
        // The outline only.
        return heart(u, v) && !heart(u * 1.3f, v * 1.3f - 0.03f);
    });
    // 256 by 160 has the same 1.6 aspect as the 240 by 150 it is drawn at below.
    textures.pattern = makePatternTexture(256, 160);
}

void drawDemo()
{
    // Static, so the text fields, combo box and toggles keep their edits from frame to frame.
    // ImGui writes into these buffers and flags in place.
    static char projectName[64] = "Sunset over the harbour";
    static char search[64] = "";
    // 10 selects "Composite", the last of the 11 entries.
    static int outputSelection = 10;
    static bool favourite = true;
    static bool ghosts = false;
    static const char* outputs[] = {"Background", "Camera", "Flare", "Flaremap", "Glow", "Lens Dirt Generator",
        "Lens Dirt Kernel", "Lens Dirt", "Ghosts", "Selected Ghost", "Composite"};
    // Filled anew each frame with the same values. 14 ± 5 ± 3 keeps them between 6 and 22, inside
    // the plots' fixed 0 to 25 scale.
    static float frameTimes[48];
    for (int i = 0; i < 48; ++i)
        frameTimes[i] = 14.0f + 5.0f * std::sin(i * 0.45f) + 3.0f * std::sin(i * 1.7f + 1.0f);

    // ImGuiCond_Always pins position and size every frame, so the saved layout does not depend on
    // earlier frames.
    ImGui::SetNextWindowPos(ImVec2(60, 30), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(1000, 660), ImGuiCond_Always);
    beginStyledWindow("Styled drawing", nullptr, ImGuiWindowFlags_NoCollapse);

    ImGui::SeparatorText("Buttons");
    ImGui::StyledButton("Render");
    ImGui::SameLine();
    ImGui::StyledButton("Save Project As...", ImVec2(200, 0));
    ImGui::SameLine();
    coloredButton("Favorite Color", Color(1.0f, 81.0f / 255.0f, 46.0f / 255.0f, 1.0f), ImVec2(0, 0));
    ImGui::SameLine();
    iconButton(textures.plus, "", IconButtonPlain);
    ImGui::SameLine();
    iconButton(textures.plus, "", IconButtonRed);
    ImGui::SameLine();
    iconButton(textures.plus, "", IconButtonGreen);
    ImGui::SameLine();
    // These toggles share favourite and ghosts with the image check boxes below, so both pairs
    // always show the same on and off states.
    iconToggle(textures.heartOn, textures.heartOff, &favourite, "Favorite");
    ImGui::SameLine();
    iconToggle(textures.heartOn, textures.heartOff, &ghosts, "Not favorite");

    ImGui::SeparatorText("Fields");
    ImGui::PushItemWidth(360);
    // 11 is the length of outputs and must change with it.
    ImGui::StyledCombo("Output Selection", &outputSelection, outputs, 11);
    ImGui::StyledInputText("Project Name", projectName, sizeof(projectName));
    ImGui::StyledInputTextWithHint("Search", "Enter a search term to find parameters", search, sizeof(search));
    ImGui::PopItemWidth();
    grayText("Hold CTRL for more info");

    ImGui::SeparatorText("Plots");
    ImGui::StyledPlotLines("##frame times", frameTimes, 48, 0, "Frame time (ms)", 0.0f, 25.0f, ImVec2(460, 90));
    ImGui::SameLine();
    // Only the first 24 of the 48 values become bars.
    ImGui::StyledPlotHistogram("##histogram", frameTimes, 24, 0, nullptr, 0.0f, 25.0f, ImVec2(460, 90));

    ImGui::SeparatorText("Images");
    ImTextureID pattern = textures.pattern->getImGuiTextureId();
    ImGui::FramedImage(pattern, ImVec2(240, 150), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
        ImVec4(0.2f, 0.2f, 0.2f, 1.0f));
    ImGui::SameLine(0, 24);
    ImVec2 start = ImGui::GetCursorScreenPos();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The frame is the 240 by 150 image plus 6 pixels on each side. Its border thickness is the
    // style's separator-text border size, truncated to an int.
    ImGui::GradientFrame(ImVec2(252, 162), static_cast<int>(ImGui::GetStyleAdditions().SeparatorTextBorderSize),
        style.Colors[ImGuiCol_Separator], style.Colors[ImGuiCol_SeparatorHovered]);
    // Moving the cursor back 6 pixels in from the frame's corner places the image inside the
    // gradient border.
    ImGui::SetCursorScreenPos(ImVec2(start.x + 6, start.y + 6));
    ImGui::Image(pattern, ImVec2(240, 150));
    ImGui::SameLine(0, 24);
    ImGui::BeginGroup();
    ImGui::ImageCheckbox(textures.heartOn->getImGuiTextureId(), textures.heartOff->getImGuiTextureId(), "Ghost Dispersion",
        &favourite);
    ImGui::ImageCheckbox(textures.heartOn->getImGuiTextureId(), textures.heartOff->getImGuiTextureId(), "Ghost Center Lines",
        &ghosts);
    ImGui::EndGroup();
    ImGui::End();

    // The window spans x from 60 to 1060, so a tooltip at x = 1080 lies beside it rather than over
    // the widgets.
    ImGui::SetNextWindowPos(ImVec2(1080, 520), ImGuiCond_Always);
    if (beginStyledTooltip()) {
        ImGui::Text("Ghost Intensity");
        grayText("Hold CTRL for more info");
        ImGui::EndTooltip();
    }
}

void drawFrame()
{
    beginUiFrame();
    // Painted on the background draw list, so it lies behind the window drawn next.
    if (lightGround)
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize, IM_COL32(200, 200, 200, 255));
    drawDemo();
    endUiFrame();
    ++frameNumber;
}

// One frame, then one event poll. The warm-up loop repeats this step, and takeScreenshot is handed
// it.
void drawAndPoll()
{
    drawFrame();
    SDL_Event event;
    pollEvent(event);
}

} // namespace

int runStyleDemo(int argc, char** argv)
{
    // argv[1] is the screenshot path; argv[2] equal to "light" turns on the light ground, and
    // anything else leaves it dark.
    std::string shot = argc > 1 ? argv[1] : "style_demo.png";
    lightGround = argc > 2 && std::string(argv[2]) == "light";
    if (!startDemo())
        return 1;
    applyDemoStyle();
    SDL_ShowWindow(getAppState().window);
    // The pointer off the window: no widget shows its hover look.
    SDL_WarpMouseGlobal(1275, 795);
    makeTextures();
    getAppState().frameCallback = drawFrame;
    // Ten frames before the shot let the window and widget sizes settle.
    for (int i = 0; i < 10; ++i)
        drawAndPoll();
    bool saved = takeScreenshot(shot, drawAndPoll);
    vkDeviceWaitIdle(getDevice());
    getAppState().frameCallback = nullptr;
    textures = {};
    std::printf("frames drawn: %d\nscreenshot: %s (%s)\nvalidation warnings and errors: %d\n", frameNumber, shot.c_str(),
        saved ? "saved" : "failed", demoValidationProblems());
    // Success needs both a saved screenshot and no validation warnings or errors.
    return demoValidationProblems() == 0 && saved ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(runStyleDemo(argc, argv)); }

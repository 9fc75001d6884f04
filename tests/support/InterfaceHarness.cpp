/*
 * Drives whole interface frames for tests on the real window. A harness object clears Dear ImGui
 * state that earlier tests left behind, pins the program clock and installs scripted input. Each
 * frame() then advances that clock, runs the frame and waits for the GPU before returning. The
 * free functions read a finished frame back out of a draw list: drawnShapes groups triangles by
 * shared vertices, and the glyph, text, colour and window-background queries all build on those
 * shapes. A global test environment ends the engine once the whole test program finishes, passing
 * on the pass or fail status.
 */
#include "support/InterfaceHarness.h"

#include "core/AppState.h"
#include "core/Time.h"
#include "gpu/VulkanContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "pipeline/EngineBringUp.h"

#include <gtest/gtest.h>
#include <imgui_impl_vulkan.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

namespace uitest {
namespace {

// The programs with a harness leave through the engine's end, whichever
// main() they have.
class EngineEndEnvironment : public ::testing::Environment {
public:
    // Runs once after every test of the program; the status handed to endEngine is 0 only when the
    // whole run passed.
    void TearDown() override { endEngine(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1); }
};

// Registering during static initialisation means no main() has to add the environment itself;
// gtest owns the new object, and the constant exists only to make the call.
[[maybe_unused]] ::testing::Environment* const engineEnd =
    ::testing::AddGlobalTestEnvironment(new EngineEndEnvironment);

} // namespace

void drainEvents()
{
    SDL_Event event;
    // The loop is bounded at 1000 polls so a steady flow of events cannot hold up a frame; it
    // stops early at the first poll that leaves a type of 0.
    for (int i = 0; i < 1000; ++i) {
        pollEvent(event);
        if (event.type == 0)
            break;
    }
}

void pushFileDrop(const std::vector<std::string>& files)
{
    SDL_Event event{};
    event.type = SDL_DROPBEGIN;
    SDL_PushEvent(&event);
    for (const std::string& file : files) {
        // Each event is zeroed again so no field of the previous one carries into the next.
        event = SDL_Event{};
        event.type = SDL_DROPFILE;
        // The name is copied with SDL_strdup because the handler of a DROPFILE event frees
        // drop.file with SDL_free, and the caller's string must not be handed over.
        event.drop.file = SDL_strdup(file.c_str());
        SDL_PushEvent(&event);
    }
    event = SDL_Event{};
    event.type = SDL_DROPCOMPLETE;
    SDL_PushEvent(&event);
}

bool saveScreenshot(const std::filesystem::path& file)
{
    // command -v exits non-zero when no import program is on the PATH, so the screenshot is
    // skipped and the test is not failed.
    if (std::system("command -v import > /dev/null 2>&1") != 0) {
        std::printf("no screenshot %s: ImageMagick's import is not installed\n", file.string().c_str());
        return false;
    }
    std::filesystem::create_directories(file.parent_path());
    // The path is put in single quotes for the shell, so spaces in it survive.
    const std::string command = "import -window root '" + file.string() + "'";
    return std::system(command.c_str()) == 0;
}

ImRect lastItemRect()
{
    // Reads Dear ImGui's internal last-item data, so it must be called right after the item it
    // measures, inside the same frame.
    return GImGui->LastItemData.Rect;
}

InterfaceHarness::InterfaceHarness()
{
    // The engine is up (EngineTestMain.cpp); the interface comes up on it
    // with the first harness.
    if (!ImGui::GetCurrentContext())
        installInterfaceSetup();
    SDL_Window* sdlWindow = getAppState().window;
    // The starting size is kept so the destructor can put it back if the test resized the window.
    SDL_GetWindowSize(sdlWindow, &startWidth_, &startHeight_);
    // A hidden window is shown so the test's frames are drawn to a visible surface.
    if (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN)
        SDL_ShowWindow(sdlWindow);
    // Window events already queued are handed over before the layer is installed, so none of them
    // reaches this test's frames.
    drainEvents();
    ImGui::InstallLayer();
    // Windows keep what earlier tests left in them: each test finds them
    // scrolled to the top, with their tree nodes as the code opens them, and
    // empty, so what an earlier test drew in them gives no scroll bar.
    for (ImGuiWindow* window : GImGui->Windows) {
        window->Scroll = ImVec2(0.0f, 0.0f);
        // FLT_MAX marks no pending scroll target, so a scroll requested in an earlier test is not
        // carried out.
        window->ScrollTarget = ImVec2(FLT_MAX, FLT_MAX);
        // Clearing the state storage forgets which tree nodes earlier clicks opened or closed.
        window->StateStorage.Clear();
        // Content extents are reset, so the first frame derives no scroll bar from old content.
        window->DC.CursorMaxPos = window->DC.CursorStartPos;
        window->DC.IdealMaxPos = window->DC.CursorStartPos;
        window->ContentSize = window->ContentSizeIdeal = ImVec2(0.0f, 0.0f);
    }
    // Copies taken here are written back by the destructor, so a test may change styling freely.
    style_ = ImGui::GetStyle();
    styleAdditions_ = ImGui::GetStyleAdditions();
    // The test's time starts at the real time, so stamps stay plausible.
    setManualTime(currentTimeTicks());
    input_ = std::make_unique<ScriptedInput>();
    // Hover timers an earlier test left running run out: frames a second
    // apart with the pointer nowhere.
    frame();
    // One second between two empty frames lets any hover delay from a prior test expire.
    advance(1.0);
    frame();
    // The warm-up frames are not counted, so frames() reports only the test's own frames.
    frameCount_ = 0;
}

InterfaceHarness::~InterfaceHarness()
{
    // Nothing scripted stays held for whoever draws the next frame.
    input_.reset();
    // Nor does a popup stay open or an item active.
    if (GImGui->OpenPopupStack.Size > 0)
        ImGui::ClosePopupToLevel(0, false);
    ImGui::ClearActiveID();
    // Keys that moved the navigation turn the pointer's hovering off until
    // the pointer moves; the next test's pointer starts nowhere and its first
    // move does not count as one, so hovering would stay off for it.
    GImGui->NavDisableMouseHover = false;
    ImGui::GetStyle() = style_;
    ImGui::GetStyleAdditions() = styleAdditions_;
    // The program clock goes back to system time once the test is done.
    useSystemTime();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(getAppState().window, &width, &height);
    // resizeWindow draws frames, so the window is restored last, with input, popups, style and
    // clock already put back.
    if (width != startWidth_ || height != startHeight_)
        resizeWindow(startWidth_, startHeight_);
}

void InterfaceHarness::frame(const std::function<void()>& body)
{
    // Window events such as a resize are handled before the frame begins, so this frame sees them.
    drainEvents();
    // With the default step of 1/60 s, about 16.7 ms, a timer of 0.5 s runs out after 30 frames.
    advanceManualTime(secondsToTicks(frameSeconds));
    beginUiFrame();
    if (body)
        body();
    endUiFrame();
    // Waiting for the device to go idle finishes all of this frame's GPU work before the test
    // takes its next step.
    vkDeviceWaitIdle(getDevice());
    ++frameCount_;
}

void InterfaceHarness::frameInWindow(const std::function<void()>& body, ImGuiWindowFlags extraFlags)
{
    frame([&] {
        // Position and size are set every frame, so the window fills the current display even
        // after resizeWindow.
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
            | ImGuiWindowFlags_NoSavedSettings | extraFlags;
        // The result of Begin is ignored and End is always called, because Dear ImGui needs an End
        // for every Begin.
        ImGui::Begin(testWindowName, nullptr, flags);
        if (body)
            body();
        ImGui::End();
    });
}

void InterfaceHarness::click(ImVec2 position, const std::function<void()>& drawFrame, ImGuiMouseButton button)
{
    // Dear ImGui sees hover, press and release only across separate frames, and a button reports
    // its click on the release frame, so the three steps take three frames.
    mouseMove(position);
    drawFrame();
    mouseDown(button);
    drawFrame();
    mouseUp(button);
    drawFrame();
}

void InterfaceHarness::pressKey(SDL_Scancode key, int modifiers, const std::function<void()>& drawFrame)
{
    pressKey(key, SDLK_UNKNOWN, modifiers, drawFrame);
}

void InterfaceHarness::pressKey(SDL_Scancode key, SDL_Keycode printed, int modifiers,
    const std::function<void()>& drawFrame)
{
    setModifiers(modifiers);
    keyDown(key, printed);
    drawFrame();
    keyUp(key);
    // The modifiers are let go with the key, so they do not stay held for later input.
    setModifiers(0);
    drawFrame();
}

int64_t InterfaceHarness::now() const
{
    // While a harness lives this is the manual clock set up in the constructor.
    return currentTimeTicks();
}

void InterfaceHarness::advance(double seconds)
{
    advanceManualTime(secondsToTicks(seconds));
}

void InterfaceHarness::resizeWindow(int width, int height)
{
    SDL_SetWindowSize(getAppState().window, width, height);
    drainEvents();
    ImGui_ImplVulkanH_Window& wd = getUiWindowData();
    // Up to 8 frames are drawn until the swapchain data reports the new width and height; if the
    // size never arrives, the loop gives up and goes on.
    for (int i = 0; i < 8 && (wd.Width != width || wd.Height != height); ++i)
        frame();
    // One more frame is drawn at the settled size.
    frame();
}

ImGuiWindow* InterfaceHarness::window(const char* name)
{
    // Static because it only looks up the global Dear ImGui context by name.
    return ImGui::FindWindowByName(name);
}

ImU32 DrawnShape::colour() const
{
    // Two passes: the first finds the highest alpha, the second the colour of the vertices with
    // that alpha. Fill vertices 0xFF3366CC with fringe vertices 0x003366CC give 0xFF3366CC; a
    // gradient with two full-alpha colours gives 0, and so does a shape with no vertices.
    ImU32 alpha = 0;
    for (const DrawnVertex& v : vertices)
        alpha = std::max(alpha, v.col >> IM_COL32_A_SHIFT);
    ImU32 found = 0;
    bool first = true;
    for (const DrawnVertex& v : vertices) {
        if ((v.col >> IM_COL32_A_SHIFT) != alpha)
            continue;
        if (!first && v.col != found)
            return 0;
        found = v.col;
        first = false;
    }
    return found;
}

bool DrawnShape::hasColour(ImU32 wanted) const
{
    // A single vertex of exactly that colour, alpha included, is enough, so a fringe vertex also
    // matches.
    return std::any_of(vertices.begin(), vertices.end(), [&](const DrawnVertex& v) { return v.col == wanted; });
}

std::vector<DrawnShape> drawnShapes(const ImDrawList& list)
{
    // Triangles that share a vertex belong to one shape: union of vertices.
    std::vector<int> parent(static_cast<size_t>(list.VtxBuffer.Size));
    // This is a union-find over vertex indices, in which each vertex starts as its own root.
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int v) {
        while (parent[v] != v) {
            // Path halving points each visited vertex at its grandparent, which shortens later
            // lookups.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    };
    struct Triangle {
        int order;
        int vertices[3];
        const ImDrawCmd* command;
    };
    std::vector<Triangle> triangles;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        // Callback commands carry no geometry and are skipped.
        if (command.UserCallback != nullptr)
            continue;
        for (unsigned int i = 0; i + 3 <= command.ElemCount; i += 3) {
            // order is the triangle's position in the index buffer, so comparing orders compares
            // drawing order.
            Triangle t{static_cast<int>(command.IdxOffset + i), {}, &command};
            for (int k = 0; k < 3; ++k)
                t.vertices[k] = static_cast<int>(command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + i) + k]);
            // Both other corners are joined to the first corner's root, which puts all three
            // vertices in one set.
            parent[find(t.vertices[1])] = find(t.vertices[0]);
            parent[find(t.vertices[2])] = find(t.vertices[0]);
            triangles.push_back(t);
        }
    }
    std::map<int, DrawnShape> byRoot;
    std::map<int, std::vector<int>> vertexSets;
    for (const Triangle& t : triangles) {
        int root = find(t.vertices[0]);
        // The first triangle seen for a root sets the texture and clip rectangle; a shape spanning
        // several commands keeps those of its first triangle.
        auto [it, inserted] = byRoot.try_emplace(root);
        DrawnShape& shape = it->second;
        if (inserted) {
            shape.order = t.order;
            shape.texture = t.command->TextureId;
            shape.clip = t.command->ClipRect;
        }
        // order ends as the smallest index position of any triangle in the shape.
        shape.order = std::min(shape.order, t.order);
        for (int v : t.vertices)
            vertexSets[root].push_back(v);
    }
    std::vector<DrawnShape> shapes;
    for (auto& [root, shape] : byRoot) {
        std::vector<int>& set = vertexSets[root];
        // Shared vertices are listed once per triangle, so the list is sorted and deduplicated: a
        // quad made of triangles 0,1,2 and 0,2,3 becomes 0,1,2,3.
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        // The bounds start inverted, so the first Add sets both corners.
        shape.bounds = ImRect(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (int v : set) {
            const ImDrawVert& vert = list.VtxBuffer[v];
            shape.vertices.push_back({vert.pos, vert.uv, vert.col});
            shape.bounds.Add(vert.pos);
        }
        shapes.push_back(std::move(shape));
    }
    // The map ordered the shapes by root vertex, not by drawing order, hence this sort.
    std::sort(shapes.begin(), shapes.end(), [](const DrawnShape& a, const DrawnShape& b) { return a.order < b.order; });
    return shapes;
}

std::vector<DrawnGlyph> drawnGlyphs(const ImDrawList& list)
{
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Glyphs are keyed by their top-left atlas coordinates (U0, V0), and a drawn quad is matched
    // by the smallest u and v among its vertices.
    std::map<std::pair<float, float>, unsigned int> glyphs;
    for (const ImFont* font : atlas->Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible)
                glyphs.emplace(std::make_pair(glyph.U0, glyph.V0), glyph.Codepoint);
        }
    }
    std::vector<DrawnGlyph> drawn;
    for (const DrawnShape& shape : drawnShapes(list)) {
        // Only quads of four distinct vertices that sample the font atlas are taken as glyphs.
        if (shape.texture != atlas->TexID || shape.vertices.size() != 4)
            continue;
        ImVec2 uv(FLT_MAX, FLT_MAX);
        for (const DrawnVertex& vertex : shape.vertices)
            uv = ImVec2(std::min(uv.x, vertex.uv.x), std::min(uv.y, vertex.uv.y));
        // The match uses exact float equality, so the quad's smallest u and v must equal the
        // glyph's U0 and V0.
        auto glyph = glyphs.find({uv.x, uv.y});
        if (glyph != glyphs.end())
            drawn.push_back({glyph->second, shape.bounds});
    }
    return drawn;
}

std::string drawnText(const ImDrawList& list)
{
    std::string text;
    for (const DrawnGlyph& glyph : drawnGlyphs(list)) {
        // Five bytes hold the longest UTF-8 sequence, four bytes, plus its terminator.
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, glyph.codepoint);
        text += utf8;
    }
    return text;
}

ImRect drawnTextBounds(const ImDrawList& list, const std::string& text)
{
    const std::vector<DrawnGlyph> glyphs = drawnGlyphs(list);
    std::string drawn;
    // glyphOfByte maps each byte of the rebuilt text back to its glyph, so the byte offset found
    // by find becomes a glyph index.
    std::vector<size_t> glyphOfByte;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        char utf8[5] = {};
        const size_t length = std::strlen(ImTextCharToUtf8(utf8, glyphs[i].codepoint));
        drawn.append(utf8, length);
        glyphOfByte.insert(glyphOfByte.end(), length, i);
    }
    // Empty text gives an empty rectangle instead of matching at offset 0.
    const size_t at = text.empty() ? std::string::npos : drawn.find(text);
    if (at == std::string::npos)
        return ImRect();
    // Example: for glyphs a, b, c and the text "bc", drawn is "abc" and at is 1; bytes 1 and 2 map
    // to glyphs 1 and 2, whose bounds are joined.
    ImRect bounds = glyphs[glyphOfByte[at]].bounds;
    for (size_t byte = at; byte < at + text.size(); ++byte)
        bounds.Add(glyphs[glyphOfByte[byte]].bounds);
    return bounds;
}

std::vector<DrawnShape> shapesOfColour(const ImDrawList& list, ImU32 colour)
{
    std::vector<DrawnShape> result;
    for (DrawnShape& shape : drawnShapes(list)) {
        // The comparison is exact, so a gradient, whose colour() is 0, matches only a colour of 0.
        if (shape.colour() == colour)
            result.push_back(std::move(shape));
    }
    return result;
}

const char* windowBackgroundName(WindowBackground background)
{
    switch (background) {
    case WindowBackground::Styled: return "styled frame";
    case WindowBackground::Plain: return "PLAIN background";
    case WindowBackground::Translucent: return "translucent";
    case WindowBackground::None: return "nothing";
    }
    return "?";
}

WindowBackground windowBackground(const ImGuiWindow& window)
{
    // Just over half a pixel, to allow for the anti-aliased fringe beyond an outline.
    const float tolerance = 0.51f;
    auto covers = [&](const ImRect& bounds, ImVec2 min, ImVec2 max) {
        return std::abs(bounds.Min.x - min.x) <= tolerance && std::abs(bounds.Min.y - min.y) <= tolerance
            && std::abs(bounds.Max.x - max.x) <= tolerance && std::abs(bounds.Max.y - max.y) <= tolerance;
    };
    const ImVec2 min = window.Pos;
    const ImVec2 max(window.Pos.x + window.Size.x, window.Pos.y + window.Size.y);
    // half is truncated to whole pixels: a height of 301 gives 150, so the upper half reaches 151
    // down from the top and the lower half starts 150 down.
    const float half = static_cast<float>(static_cast<int>(window.Size.y) / 2);
    bool upper = false;
    bool lower = false;
    bool translucent = false;
    bool plain = false;
    // Dear ImGui may draw a child's own background into its parent's list;
    // the styled frame always lies in the child's.
    std::vector<const ImDrawList*> lists = {window.DrawList};
    if ((window.Flags & ImGuiWindowFlags_ChildWindow) && window.ParentWindow)
        lists.push_back(window.ParentWindow->DrawList);
    for (const ImDrawList* list : lists) {
        const bool own = list == window.DrawList;
        for (const DrawnShape& shape : drawnShapes(*list)) {
            // Only untextured shapes and shapes on the font atlas count; images with textures of
            // their own are skipped.
            if (shape.texture != ImGui::GetIO().Fonts->TexID && shape.texture != nullptr)
                continue;
            const ImU32 alpha = shape.colour() >> IM_COL32_A_SHIFT;
            // The lower half counts only once an upper half came before it in drawing order.
            if (own && covers(shape.bounds, min, ImVec2(max.x, max.y - half)))
                upper = true;
            else if (own && covers(shape.bounds, ImVec2(min.x, min.y + half), max))
                lower = lower || upper;
            // A shape over the whole rectangle counts as plain when fully opaque and as
            // translucent otherwise; an opaque shape starting below the title bar also counts as
            // plain.
            if (covers(shape.bounds, min, max))
                (alpha == 255 ? plain : translucent) = true;
            else if (alpha == 255 && covers(shape.bounds, ImVec2(min.x, min.y + window.TitleBarHeight()), max))
                plain = true;
        }
    }
    // Precedence runs from styled frame to plain to translucent, and otherwise none.
    if (upper && lower)
        return WindowBackground::Styled;
    if (plain)
        return WindowBackground::Plain;
    return translucent ? WindowBackground::Translucent : WindowBackground::None;
}

std::vector<DrawnWindowBackground> windowBackgroundsDrawnLastFrame()
{
    std::vector<DrawnWindowBackground> drawn;
    const ImGuiContext& g = *GImGui;
    for (ImGuiWindow* window : g.Windows) {
        // Skipped are windows not active this frame, hidden ones, the fallback window and windows
        // of zero size.
        if (!window->Active || window->Hidden || window->IsFallbackWindow || window->Size.x <= 0.0f
            || window->Size.y <= 0.0f)
            continue;
        drawn.push_back({window->Name, windowBackground(*window)});
    }
    return drawn;
}

} // namespace uitest

/*
 * Thin wrappers over Dear ImGui calls that give panels one look. Begin calls go through
 * withStyledBorder, which keeps the border colour pushed only while the wrapped call runs. Icons
 * reach Dear ImGui by the texture's ImGui id. Window placement feeds a computed size and a
 * top-left position into SetNextWindowSize and SetNextWindowPos, so it must run before the Begin
 * of the window it places.
 */
#include "interface/StyledDrawing.h"

#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "interface/ImageWidgets.h"
#include "interface/StyledImGui.h"

namespace {

constexpr const char* untitledLabel = "##UntitledCheckbox";

ImTextureID textureId(const std::shared_ptr<TextureVK>& texture)
{
    // An empty pointer yields a null id, which iconButton and iconToggle pass on as is.
    return texture ? texture->getImGuiTextureId() : nullptr;
}

// An image of this side, or the empty place of one when the texture failed.
void squareImage(TextureVK& icon, float side, ImVec4 tint)
{
    ImTextureID id = icon.getImGuiTextureId();
    ImGui::PushID(id);
    if (id)
        ImGui::Image(id, ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1), tint, ImVec4(0, 0, 0, 0));
    else
        ImGui::Dummy(ImVec2(side, side));
    ImGui::PopID();
}

// The border colour holds while the window, tooltip or popup begins: its
// border is drawn then.
template <typename BeginCall>
bool withStyledBorder(BeginCall begin)
{
    ImGui::PushStyleColor(ImGuiCol_Border, styledBorderColour);
    bool result = begin();
    ImGui::PopStyleColor();
    return result;
}

void placeNextWindow(ImVec2 size, bool once)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGuiCond condition = once ? ImGuiCond_Once : ImGuiCond_Always;
    ImGui::SetNextWindowSize(size, condition);
    // The pivot is (0, 0), so this is the top-left corner: a 1000x800 viewport at (0, 0) and a
    // 500x400 size give (250, 200).
    ImVec2 pos(viewport->Pos.x + (viewport->Size.x - size.x) * 0.5f, viewport->Pos.y + (viewport->Size.y - size.y) * 0.5f);
    ImGui::SetNextWindowPos(pos, condition, ImVec2(0.0f, 0.0f));
}

} // namespace

ImVec4 toImVec4(const Color& colour)
{
    glm::vec4 v = colour.toVec4();
    return ImVec4(v.r, v.g, v.b, v.a);
}

bool beginStyledWindow(const char* name, bool* open, ImGuiWindowFlags flags)
{
    return withStyledBorder([&] { return ImGui::StyledBegin(name, open, flags); });
}

bool beginStyledItemTooltip()
{
    return withStyledBorder([] { return ImGui::StyledBeginItemTooltip(); });
}

bool beginStyledPopupContextItem(const char* id)
{
    return withStyledBorder([&] { return ImGui::StyledBeginPopupContextItem(id, ImGuiPopupFlags_MouseButtonRight); });
}

bool beginStyledTooltip()
{
    return withStyledBorder([] { return ImGui::StyledBeginTooltip(); });
}

void styledItemTooltip(const char* text)
{
    if (beginStyledItemTooltip()) {
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}

void grayText(std::string text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, grayTextColour);
    ImGui::Text("%s", text.c_str());
    ImGui::PopStyleColor();
}

bool coloredButton(std::string label, Color colour, ImVec2 size)
{
    ImGui::PushStyleColor(ImGuiCol_Button, toImVec4(colour.darkShade()));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, toImVec4(colour.mediumShade()));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, toImVec4(colour.darkShade()));
    bool pressed = ImGui::StyledButton(label.c_str(), size);
    ImGui::PopStyleColor(3);
    return pressed;
}

void centerNextWindow(float fraction, bool once)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The fraction scales each side, so 0.5 gives a window of a quarter of the viewport's area.
    placeNextWindow(ImVec2(viewport->Size.x * fraction, viewport->Size.y * fraction), once);
}

void centerNextWindowWithAspect(float fraction, float aspect, bool once)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImVec2 box(viewport->Size.x * fraction, viewport->Size.y * fraction);
    // b compares the wanted ratio with the box's ratio. For a 1600x900 viewport at fraction 0.5
    // the box is 800x450: an aspect of 1 gives b = 0.5625, so the width shrinks to 450; an aspect
    // of 4 gives b = 2.25, so the height shrinks to 200.
    float b = aspect / (box.x / box.y);
    if (b > 1.0f)
        box.y /= b;
    else
        box.x *= b;
    placeNextWindow(box, once);
}

void drawIcon(TextureVK& icon, ImVec4 tint)
{
    squareImage(icon, ImGui::GetFrameHeight(), tint);
}

void drawTextLineIcon(TextureVK& icon, ImVec4 tint)
{
    // Any one-line sample string measures the current font's line height.
    squareImage(icon, ImGui::CalcTextSize("Hello, ImGui!").y, tint);
}

bool iconButton(const std::shared_ptr<TextureVK>& icon, std::string label, int style)
{
    ImTextureID id = textureId(icon);
    // Keying the ID scope on the texture keeps untitled buttons with different icons from sharing
    // the one hidden label's id.
    ImGui::PushID(id);
    // Red is tested first, so it wins when both bits are set.
    const ImVec4* colours = (style & IconButtonRed) ? iconButtonRedColours
        : (style & IconButtonGreen)                 ? iconButtonGreenColours
                                                    : nullptr;
    if (colours) {
        ImGui::PushStyleColor(ImGuiCol_Button, colours[0]);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours[1]);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours[2]);
    }
    if (label.empty())
        label = untitledLabel;
    // The flag's change is dropped: a button always shows its one icon.
    bool flag = false;
    bool pressed = ImGui::ImageCheckbox(id, id, label.c_str(), &flag);
    // Pops only when colours were pushed above, three for three.
    if (colours)
        ImGui::PopStyleColor(3);
    ImGui::PopID();
    return pressed;
}

bool iconToggle(const std::shared_ptr<TextureVK>& onIcon, const std::shared_ptr<TextureVK>& offIcon, bool* value,
    std::string label)
{
    // The "##" label gives ImageCheckbox an id with no visible text.
    if (label.empty())
        label = untitledLabel;
    return ImGui::ImageCheckbox(textureId(onIcon), textureId(offIcon), label.c_str(), value);
}

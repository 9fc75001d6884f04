/*
 * Tests that drawParameterChange shows an undo record as text and icons inside a child window
 * whose name contains "Single Parameter Change". Each case makes a parameter change so that a
 * ParameterChange lands on top of undoStack. It then draws that record in one frame while logging
 * its text. The checks are that the logged texts come in order, that an absent text is missing,
 * that the images drawn in the child match an exact list, and that the child's height equals
 * changeViewHeight(). Two further tests check the colour swatch tints, and that undo and redo flip
 * the arrow through the undone flag.
 */
#include "WidgetTestSupport.h"

#include "gpu/TextureVK.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterChangeView.h"
#include "parameters/Ghost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace widgettest;

namespace {

ImTextureID idOf(const std::shared_ptr<TextureVK>& texture)
{
    // A null texture gives a null id instead of a dereference, so the expected image lists can
    // still be built.
    return texture ? texture->getImGuiTextureId() : nullptr;
}

// The child window the last frame drew the change in.
ImGuiWindow* changeWindow()
{
    // The loop scans every window of the current ImGui context. Active limits it to windows
    // submitted in the last frame. strstr is needed because ImGui child windows carry their
    // parent's name as a prefix.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && strstr(window->Name, "Single Parameter Change"))
            return window;
    }
    return nullptr;
}

// Texts in the order they were logged, each at most once counted from where
// the previous one was found.
bool inOrder(const std::string& text, const std::vector<const char*>& parts)
{
    // at moves past each match, so every part must start after the end of the one before. For
    // {"(1920, 1080)", "(1920, 1080)"}, the second search starts after the first match, so the
    // text must appear twice.
    size_t at = 0;
    for (const char* part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
        at += strlen(part);
    }
    return true;
}

// texts must appear in this order; images is the exact sequence of textures drawn in the child
// window; absent, when not null, must not appear anywhere in the logged text.
struct ViewCase {
    const char* name;
    // Makes the change and returns it (the top of the undo stack).
    std::function<std::shared_ptr<ParameterChange>()> make;
    std::vector<const char*> texts;
    std::vector<ImTextureID> images;
    const char* absent;
};

std::shared_ptr<ParameterChange> top()
{
    // back() on an empty undoStack is undefined, so every make must leave at least one record.
    return undoStack.back();
}

} // namespace

class ParameterChangeViewTest : public WidgetTest {
protected:
    std::string show(const ParameterChange& change, bool undone)
    {
        std::string shown;
        // The log is captured only around drawParameterChange, so the frame's other text stays out
        // of the result.
        frame([&] { shown = loggedText([&] { drawParameterChange(change, undone); }); });
        return shown;
    }
};

TEST_F(ParameterChangeViewTest, ValuesFavoritesAndTheirArrows)
{
    const InterfaceElements& icons = getInterfaceElements();
    const ImTextureID right = idOf(icons.arrowRightIcon);
    const ImTextureID heartOn = idOf(icons.favoriteOnIcon);
    const ImTextureID heartOff = idOf(icons.favoriteOffIcon);
    auto pairParameter = makeParameter<LinkedPair<int>>("Project Resolution", LinkedPair<int>(1920, 1080),
        LinkedPair<int>(64, 64), LinkedPair<int>(4096, 4096));
    auto twoGhosts = [] {
        GhostGroup group;
        group.addGhost(std::make_shared<Ghost>("Ring"));
        group.addGhost(std::make_shared<Ghost>("Halo"));
        return group;
    };
    const std::vector<ViewCase> cases = {
        {"float", [] {
             auto p = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
             p->setValue(0.25f);
             return top();
         },
            {"Glow Size", "0.50", "0.25"}, {right}, nullptr},
        {"favourite only", [] {
             auto p = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
             // Only the favourite flag changes. The value stays 0.50, so "0.50" must not show, and
             // the hearts go from off to on around the arrow.
             p->setFavorite(true);
             return top();
         },
            {"Glow Size"}, {heartOff, right, heartOn}, "0.50"},
        {"value and favourite", [] {
             auto p = makeParameter<int>("Ghost Count", 2, 0, 10);
             ParameterVariant v = p;
             // The record is built by hand with before 2 and after 5. Its two flags give a
             // favourite that goes from on to off, so both an arrow for the value and an arrow
             // between the hearts are expected.
             undoStack.push_back(std::make_shared<ParameterChange>(v, 2, 5, true, false));
             return top();
         },
            {"Ghost Count", "2", "5"}, {right, heartOn, right, heartOff}, nullptr},
        {"connected only", [&] {
             // The numbers stay the same and only the link state changes, so the same text shows
             // twice and the link icons frame the arrow.
             pairParameter->setValue(LinkedPair<int>(1920, 1080, true));
             return top();
         },
            {"(1920, 1080)", "(1920, 1080)"}, {idOf(icons.unlinkedIcon), right, idOf(icons.linkedIcon)}, nullptr},
        {"ghost added", [&] {
             GhostGroup group = twoGhosts();
             auto p = makeParameter<GhostGroup>("Ghosts List", group);
             GhostGroup more = group;
             more.addGhost(std::make_shared<Ghost>("Spark"));
             p->setValue(more);
             return top();
         },
            {"2 Ghosts", "3 Ghosts"}, {right}, nullptr},
        {"ghosts reordered", [&] {
             GhostGroup group = twoGhosts();
             auto p = makeParameter<GhostGroup>("Ghosts List", group);
             GhostGroup reordered = group;
             // The swap keeps the count, so both sides read "2 Ghosts" even though the record
             // holds a real change.
             std::swap(reordered.ghosts[0], reordered.ghosts[1]);
             p->setValue(reordered);
             return top();
         },
            {"2 Ghosts", "2 Ghosts"}, {right}, nullptr},
        {"enumeration", [] {
             auto p = makeParameter<OutputSelection>("Output Selection", OutputComposite);
             p->setValue(OutputSelectedGhost);
             return top();
         },
            {"Composite", "Selected Ghost"}, {right}, nullptr},
        {"switch", [] {
             auto p = makeParameter<bool>("High Bit Depth", false);
             p->setValue(true);
             return top();
         },
            {"High Bit Depth"}, {idOf(icons.depth16Icon), right, idOf(icons.depth32Icon)}, nullptr},
        {"nothing differs", [] {
             auto p = makeParameter<int>("Ghost Count", 2, 0, 10);
             // Before and after are both 4 with no favourite change, so only the name is shown: no
             // images, and no "4".
             undoStack.push_back(std::make_shared<ParameterChange>(ParameterVariant(p), 4, 4, false, false));
             return top();
         },
            {"Ghost Count"}, {}, "4"},
    };
    // All cases share one fixture and one undoStack. Each make pushes its own record, and top()
    // picks up that newest one.
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ParameterChange> change = c.make();
        std::string shown = show(*change, false);
        EXPECT_TRUE(inOrder(shown, c.texts)) << shown;
        if (c.absent) {
            EXPECT_EQ(shown.find(c.absent), std::string::npos) << shown;
        }
        ImGuiWindow* child = changeWindow();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(imagesDrawn(child), c.images);
        // The height must be the same for every kind of change, so the view keeps a fixed height.
        EXPECT_FLOAT_EQ(child->Size.y, changeViewHeight());
    }
}

// A colour shows as the swatch tinted with it.
TEST_F(ParameterChangeViewTest, ColorsShowAsTintedSwatches)
{
    auto p = makeParameter<Color>("Ghost Color", Color(1.0f, 0.0f, 0.0f, 1.0f));
    p->setValue(Color(0.0f, 0.5f, 1.0f, 1.0f));
    show(*top(), false);
    ImGuiWindow* child = changeWindow();
    ASSERT_NE(child, nullptr);
    const ImTextureID swatch = idOf(getInterfaceElements().swatchIcon);
    std::vector<ImU32> tints;
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*child->DrawList)) {
        if (shape.texture == swatch)
            tints.push_back(shape.colour());
    }
    // Swatches come before, then after. The 0.5 green becomes 128 because ImGui's float-to-byte
    // conversion rounds 0.5 × 255 = 127.5 up.
    std::vector<ImU32> expected = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 128, 255, 255)};
    EXPECT_EQ(tints, expected);
}

// The same change points left when shown as just undone, right after a redo.
TEST_F(ParameterChangeViewTest, UndoneChangesPointLeft)
{
    auto p = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
    p->setValue(0.25f);
    const InterfaceElements& icons = getInterfaceElements();
    undo();
    ASSERT_TRUE(lastUndoRedoChange);
    // After undo, lastUndoRedoWasRedo is false, so undone is true and the arrow points left.
    std::string shown = show(*lastUndoRedoChange, !lastUndoRedoWasRedo);
    // The record keeps its own before and after order in both directions; only the arrow changes.
    EXPECT_TRUE(inOrder(shown, {"0.50", "0.25"})) << "the record itself, before and after";
    EXPECT_EQ(imagesDrawn(changeWindow()), std::vector<ImTextureID>{idOf(icons.arrowLeftIcon)});
    redo();
    show(*lastUndoRedoChange, !lastUndoRedoWasRedo);
    EXPECT_EQ(imagesDrawn(changeWindow()), std::vector<ImTextureID>{idOf(icons.arrowRightIcon)});
    // lastUndoRedoChange is a shared pointer outside the test; resetting it stops the record from
    // living on into later tests.
    lastUndoRedoChange.reset();
}

#include "WidgetTestSupport.h"

#include "interface/SliderWithDefault.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace widgettest;

namespace {

// Dear ImGui's own slider draws its grab flat in this colour, so that its
// rectangle can be read from the draw list.
const ImVec4 libraryGrab(0.0f, 1.0f, 0.5f, 1.0f);
constexpr float libraryRowOffset = 80.0f;

struct SliderCase {
    const char* name;
    ImGuiDataType type;
    double value;
    double defaultValue;
    double minimum;
    double maximum;
    ImGuiSliderFlags flags;
    // Where the library's grab stands for the same marker: the default held
    // to the range.
    double libraryValue;
};

// Scalars of the case's type, stored where the slider reads them.
struct Scalars {
    alignas(8) unsigned char value[8];
    alignas(8) unsigned char defaultValue[8];
    alignas(8) unsigned char minimum[8];
    alignas(8) unsigned char maximum[8];
    alignas(8) unsigned char libraryValue[8];
};

void store(ImGuiDataType type, double number, unsigned char* target)
{
    if (type == ImGuiDataType_S32) {
        int v = static_cast<int>(number);
        memcpy(target, &v, sizeof(v));
    } else {
        float v = static_cast<float>(number);
        memcpy(target, &v, sizeof(v));
    }
}

Scalars scalarsOf(const SliderCase& c)
{
    Scalars s{};
    store(c.type, c.value, s.value);
    store(c.type, c.defaultValue, s.defaultValue);
    store(c.type, c.minimum, s.minimum);
    store(c.type, c.maximum, s.maximum);
    store(c.type, c.libraryValue, s.libraryValue);
    return s;
}

// Our slider, and below it Dear ImGui's own with the marker's value.
void drawBoth(const SliderCase& c, Scalars& s, bool& changed)
{
    const ImVec2 start = ImGui::GetCursorScreenPos();
    changed = ImGui::SliderScalarWithDefault("##ours", c.type, s.value, s.defaultValue, s.minimum, s.maximum, nullptr,
        c.flags);
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + libraryRowOffset));
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, libraryGrab);
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, libraryGrab);
    ImGui::SliderScalar("##library", c.type, s.libraryValue, s.minimum, s.maximum, nullptr, c.flags);
    ImGui::PopStyleColor(2);
}

} // namespace

class SliderWithDefaultTest : public WidgetTest {};

// The marker is the grab the library computes for the default: the same
// size, the same padding, the same place, clamped to the nearer end.
TEST_F(SliderWithDefaultTest, MarkerIsTheLibrarysGrabForTheDefault)
{
    const SliderCase cases[] = {
        {"int", ImGuiDataType_S32, 80, 30, 0, 100, 0, 30},
        {"float", ImGuiDataType_Float, 0.9, 0.25, 0.0, 1.0, 0, 0.25},
        {"logarithmic float", ImGuiDataType_Float, 50.0, 1.0, 0.01, 100.0, ImGuiSliderFlags_Logarithmic, 1.0},
        {"int over four values", ImGuiDataType_S32, 3, 1, 0, 3, 0, 1},
        {"default above the range", ImGuiDataType_Float, 0.5, 7.0, 0.0, 1.0, 0, 1.0},
        {"default below the range", ImGuiDataType_S32, 50, -20, 0, 100, 0, 0},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scalars s = scalarsOf(c);
        bool changed = false;
        frame([&] { drawBoth(c, s, changed); });
        std::vector<ImRect> markers = boundsOfColour(sliderDefaultMarkerColour);
        std::vector<ImRect> library = boundsOfColour(packed(libraryGrab));
        ASSERT_EQ(markers.size(), 1u);
        ASSERT_EQ(library.size(), 1u);
        EXPECT_FLOAT_EQ(markers[0].Min.x, library[0].Min.x);
        EXPECT_FLOAT_EQ(markers[0].Max.x, library[0].Max.x);
        EXPECT_FLOAT_EQ(markers[0].Min.y, library[0].Min.y - libraryRowOffset);
        EXPECT_FLOAT_EQ(markers[0].Max.y, library[0].Max.y - libraryRowOffset);
        EXPECT_FALSE(changed);
        if (c.type == ImGuiDataType_S32 && c.maximum - c.minimum == 3) {
            EXPECT_GT(markers[0].GetWidth(), ImGui::GetStyle().GrabMinSize + 1.0f) << "a grab as wide as one unit";
        }
    }
}

// At the default the grab is drawn over the marker, on the same rectangle.
TEST_F(SliderWithDefaultTest, GrabCoversTheMarkerAtTheDefault)
{
    float value = 0.4f;
    auto body = [&] { ImGui::SliderFloatWithDefault("##at default", &value, 0.4f, 0.0f, 1.0f, "%.2f", 0); };
    frame(body);
    std::vector<uitest::DrawnShape> shapes = uitest::drawnShapes(
        *uitest::InterfaceHarness::window(uitest::InterfaceHarness::testWindowName)->DrawList);
    const uitest::DrawnShape* marker = nullptr;
    const uitest::DrawnShape* grabUpper = nullptr;
    const uitest::DrawnShape* grabLower = nullptr;
    for (const uitest::DrawnShape& shape : shapes) {
        if (shape.colour() == sliderDefaultMarkerColour)
            marker = &shape;
        else if (shape.colour() == styledFrameLight(packed(sliderGrab)))
            grabUpper = &shape;
        else if (shape.colour() == styledFrameDark(packed(sliderGrab)))
            grabLower = &shape;
    }
    ASSERT_TRUE(marker && grabUpper && grabLower);
    EXPECT_LT(marker->order, grabUpper->order);
    EXPECT_FLOAT_EQ(marker->bounds.Min.x, grabUpper->bounds.Min.x);
    EXPECT_FLOAT_EQ(marker->bounds.Min.y, grabUpper->bounds.Min.y);
    EXPECT_FLOAT_EQ(marker->bounds.Max.x, grabLower->bounds.Max.x);
    EXPECT_FLOAT_EQ(marker->bounds.Max.y, grabLower->bounds.Max.y);
}

// Dragging moves the value's grab only, and stops at the maximum; the
// default is never written and its marker stays where it was.
TEST_F(SliderWithDefaultTest, DragStopsAtTheMaximumAndLeavesTheMarker)
{
    int value = 40;
    int defaultValue = 25;
    bool edited = false;
    std::vector<ImRect> markers;
    ImRect frameRect;
    auto body = [&] {
        edited |= ImGui::SliderIntWithDefault("##drag", &value, defaultValue, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
        frameRect = uitest::lastItemRect();
    };
    frame(body);
    ImRect before = boundsOfColour(sliderDefaultMarkerColour).at(0);
    ImVec2 from = frameRect.GetCenter();
    ui.mouseMove(from);
    frame(body);
    ui.mouseDown();
    for (float x : {from.x + 50.0f, frameRect.Max.x + 200.0f, frameRect.Max.x + 400.0f}) {
        ui.mouseMove(ImVec2(x, from.y));
        frame(body);
        ImRect marker = boundsOfColour(sliderDefaultMarkerColour).at(0);
        EXPECT_FLOAT_EQ(marker.Min.x, before.Min.x);
        EXPECT_FLOAT_EQ(marker.Max.x, before.Max.x);
    }
    ui.mouseUp();
    frame(body);
    EXPECT_TRUE(edited);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(defaultValue, 25);
}

// Display-only never reacts, even for the id that is being dragged, and
// reports where the grab of its value lies.
TEST_F(SliderWithDefaultTest, DisplayOnlyNeverChangesTheValue)
{
    const float minimum = 0.0f;
    const float maximum = 1.0f;
    float value = 0.5f;
    float probe = 0.75f;
    ImRect frameRect;
    ImRect probeGrab;
    bool probeChanged = false;
    auto body = [&] {
        ImGui::SliderFloatWithDefault("##dragged", &value, 0.5f, minimum, maximum, "%.2f", 0);
        frameRect = uitest::lastItemRect();
        probeGrab = ImRect();
        probeChanged |= ImGui::SliderBehaviorWithDefault(frameRect, GImGui->LastItemData.ID, ImGuiDataType_Float,
            &probe, &minimum, &maximum, "%.2f", 0, &probeGrab, true);
    };
    frame(body);
    drag(frameRect.GetCenter(), ImVec2(frameRect.Min.x + 20.0f, frameRect.GetCenter().y), body);
    EXPECT_LT(value, 0.2f) << "the slider itself was dragged";
    EXPECT_FALSE(probeChanged);
    EXPECT_EQ(probe, 0.75f);
    // Three quarters along the usable track: between the grab's half widths.
    const float padding = 2.0f;
    const float grab = ImGui::GetStyle().GrabMinSize;
    const float centre = frameRect.Min.x + padding + grab * 0.5f
        + 0.75f * (frameRect.GetWidth() - 2.0f * padding - grab);
    EXPECT_NEAR(probeGrab.GetCenter().x, centre, 1e-3);
    EXPECT_FLOAT_EQ(probeGrab.Min.y, frameRect.Min.y + padding);
    EXPECT_FLOAT_EQ(probeGrab.Max.y, frameRect.Max.y - padding);
}

// Either read-only flag: no marker, no grab, and clicks change nothing.
TEST_F(SliderWithDefaultTest, ReadOnlyDrawsNoMarkerNorGrabAndNeverChanges)
{
    struct Case {
        const char* name;
        bool itemFlag;
        ImGuiSliderFlags sliderFlags;
    };
    const Case cases[] = {{"item flag", true, 0}, {"slider flag", false, ImGuiSliderFlags_ReadOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = 70;
        bool changed = false;
        ImRect frameRect;
        auto body = [&] {
            if (c.itemFlag)
                ImGui::PushItemFlag(ImGuiItemFlags_ReadOnly, true);
            changed |= ImGui::SliderIntWithDefault("##read only", &value, 10, 0, 100, "%d", c.sliderFlags);
            frameRect = uitest::lastItemRect();
            if (c.itemFlag)
                ImGui::PopItemFlag();
        };
        frame(body);
        drag(frameRect.GetCenter(), ImVec2(frameRect.Min.x + 5.0f, frameRect.GetCenter().y), body);
        EXPECT_FALSE(changed);
        EXPECT_EQ(value, 70);
        EXPECT_TRUE(boundsOfColour(sliderDefaultMarkerColour).empty());
        EXPECT_FALSE(drewStyledFrame(sliderGrab));
        EXPECT_FALSE(drewStyledFrame(sliderGrabActive));
    }
}

// Ctrl+click opens the text input; a typed value out of the range is held
// to it only with ImGuiSliderFlags_AlwaysClamp.
TEST_F(SliderWithDefaultTest, TypedValueIsClampedOnlyWhenAlwaysClamping)
{
    struct Case {
        ImGuiSliderFlags flags;
        int expected;
    };
    const Case cases[] = {{ImGuiSliderFlags_AlwaysClamp, 100}, {0, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        int value = 20;
        ImRect frameRect;
        auto body = [&] {
            ImGui::SliderIntWithDefault("##typed", &value, 20, 0, 100, "%d", c.flags);
            frameRect = uitest::lastItemRect();
        };
        frame(body);
        ui.setModifiers(ImGuiKeyModFlags_Ctrl);
        ui.click(frameRect.GetCenter(), [&] { frame(body); });
        ui.setModifiers(0);
        ui.typeText("500");
        frame(body);
        ui.pressKey(SDL_SCANCODE_RETURN, 0, [&] { frame(body); });
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(GImGui->ActiveId, 0u) << "Enter ends the text input";
    }
}

#include "WidgetTestSupport.h"

#include "interface/ColorBars.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace widgettest;

namespace {

using BarFunction = bool (*)(const char*, float*);

struct Hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};

Hsv hsvOf(const float* rgb)
{
    Hsv hsv;
    ImGui::ColorConvertRGBtoHSV(rgb[0], rgb[1], rgb[2], hsv.h, hsv.s, hsv.v);
    return hsv;
}

// The centre of the marks' black rims, which point at the bar's hue or
// saturation.
float markX()
{
    std::vector<ImRect> marks = boundsOfColour(IM_COL32_BLACK);
    EXPECT_EQ(marks.size(), 2u) << "one mark from the top, one from the bottom";
    return marks.empty() ? -1.0f : marks[0].GetCenter().x;
}

// An odd width: the middle of the bar falls on a whole pixel, where the
// pointer can stand.
constexpr float barWidth = 361.0f;

// The mouse x at which a bar of this rectangle reads t.
float xFor(const ImRect& bar, float t)
{
    return bar.Min.x + t * (bar.GetWidth() - 1.0f);
}

} // namespace

class ColorBarsTest : public WidgetTest {
protected:
    // One bar over rgba; its rectangle and whether it reported a change.
    void drawBar(BarFunction bar, float* rgba)
    {
        frame([&] {
            ImGui::SetNextItemWidth(barWidth);
            changed = bar("##bar", rgba);
            rect = uitest::lastItemRect();
            changedInAnyFrame |= changed;
        });
    }

    void dragBarTo(BarFunction bar, float* rgba, float t)
    {
        drawBar(bar, rgba);
        ImVec2 from(rect.Min.x + 3.0f, rect.GetCenter().y);
        drag(from, ImVec2(xFor(rect, t), from.y), [&] {
            ImGui::SetNextItemWidth(barWidth);
            changed = bar("##bar", rgba);
            rect = uitest::lastItemRect();
            changedInAnyFrame |= changed;
        });
    }

    ImRect rect;
    bool changed = false;
    bool changedInAnyFrame = false;
};

// A grey has no hue: the hue chosen on it survives in a saturation of 0.0001,
// and the colour stays grey to the eye. Alpha is never touched.
TEST_F(ColorBarsTest, HueOnGreyKeepsTheHueInATinySaturation)
{
    float rgba[4] = {0.5f, 0.5f, 0.5f, 0.3f};
    dragBarTo(ImGui::HueSlider, rgba, 0.6f);
    Hsv hsv = hsvOf(rgba);
    EXPECT_TRUE(changedInAnyFrame);
    EXPECT_NEAR(hsv.s, 0.0001f, 1e-6f);
    EXPECT_NEAR(hsv.h, 0.6f, 0.01f);
    EXPECT_NEAR(hsv.v, 0.5f, 1e-6f);
    EXPECT_EQ(rgba[3], 0.3f);
}

// Black stays black whatever the bars do, and keeps the hue and saturation
// that were chosen on it: the marks stay where they were put.
TEST_F(ColorBarsTest, BlackKeepsTheRememberedHueAndSaturation)
{
    struct Case {
        const char* name;
        BarFunction bar;
        float t;
    };
    const Case cases[] = {{"hue", ImGui::HueSlider, 0.3f}, {"saturation", ImGui::SaturationSlider, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changedInAnyFrame = false;
        float rgba[4] = {0.0f, 0.0f, 0.0f, 0.8f};
        dragBarTo(c.bar, rgba, c.t);
        for (int i = 0; i < 3; ++i)
            drawBar(c.bar, rgba);
        EXPECT_EQ(rgba[0], 0.0f);
        EXPECT_EQ(rgba[1], 0.0f);
        EXPECT_EQ(rgba[2], 0.0f);
        EXPECT_EQ(rgba[3], 0.8f);
        EXPECT_FALSE(changedInAnyFrame) << "a colour that stays bitwise equal reports no change";
        const float remembered = c.bar == ImGui::HueSlider ? GImGui->ColorEditLastHue : GImGui->ColorEditLastSat;
        EXPECT_NEAR(remembered, c.t, 1.0f / barWidth);
        EXPECT_NEAR(markX(), rect.Min.x + remembered * rect.GetWidth(), 0.01f);
    }
}

// Clicking exactly on the current value reports no change in any frame; a
// click elsewhere sets the value at the click.
TEST_F(ColorBarsTest, ClickOnTheCurrentValueReportsNoChange)
{
    struct Case {
        const char* name;
        BarFunction bar;
        float current;
        float elsewhere;
    };
    // (1, 0.5, 0.5) is hue 0, saturation 0.5 exactly.
    const Case cases[] = {{"hue", ImGui::HueSlider, 0.0f, 0.5f}, {"saturation", ImGui::SaturationSlider, 0.5f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rgba[4] = {1.0f, 0.5f, 0.5f, 1.0f};
        drawBar(c.bar, rgba);
        changedInAnyFrame = false;
        ui.click(ImVec2(xFor(rect, c.current), rect.GetCenter().y), [&] { drawBar(c.bar, rgba); });
        EXPECT_FALSE(changedInAnyFrame);
        EXPECT_EQ(rgba[0], 1.0f);
        EXPECT_EQ(rgba[1], 0.5f);
        EXPECT_EQ(rgba[2], 0.5f);

        ui.click(ImVec2(xFor(rect, c.elsewhere), rect.GetCenter().y), [&] { drawBar(c.bar, rgba); });
        EXPECT_TRUE(changedInAnyFrame);
        Hsv hsv = hsvOf(rgba);
        EXPECT_NEAR(c.bar == ImGui::HueSlider ? hsv.h : hsv.s, c.elsewhere, 1e-4f);
        EXPECT_NEAR(hsv.v, 1.0f, 1e-6f);
    }
}

// The edit shows its label once, after both bars; "##" labels show nothing.
TEST_F(ColorBarsTest, LabelsFollowTheBars)
{
    float rgba[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::string shown;
    ImRect group;
    frame([&] {
        shown = loggedText([&] {
            ImGui::HueSaturationEdit("Tint", rgba);
            group = uitest::lastItemRect();
            ImGui::HueSlider("##quiet", rgba);
        });
    });
    EXPECT_NE(shown.find("Tint"), std::string::npos);
    EXPECT_EQ(shown.find("quiet"), std::string::npos);
    EXPECT_EQ(shown.find("saturation"), std::string::npos);
    EXPECT_GT(group.GetWidth(), itemWidth + ImGui::GetStyle().ItemSpacing.x) << "the label stands right of the bars";
}

// The two bars of one edit remember under one colour edit: after the
// saturation bar has taken a colour to grey, the hue bar beside it still
// points at the hue the colour had, in every later frame.
TEST_F(ColorBarsTest, HueBarKeepsTheHueWhenTheSaturationBarGoesToGrey)
{
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ImGui::ColorConvertHSVtoRGB(0.6f, 0.5f, 0.8f, rgba[0], rgba[1], rgba[2]);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float half = (itemWidth - style.ItemInnerSpacing.x) * 0.5f;
    ImRect edit;
    auto body = [&] {
        ImGui::HueSaturationEdit("##tint", rgba);
        edit = uitest::lastItemRect();
    };
    frame(body);
    const ImRect saturationBar(edit.Min, ImVec2(edit.Min.x + half, edit.Max.y));
    const float hueLeft = saturationBar.Max.x + style.ItemInnerSpacing.x;
    drag(ImVec2(xFor(saturationBar, 0.5f), edit.GetCenter().y), ImVec2(saturationBar.Min.x - 20.0f, edit.GetCenter().y),
        body);
    for (int i = 0; i < 2; ++i)
        frame(body);
    EXPECT_EQ(hsvOf(rgba).s, 0.0f) << "grey";
    std::vector<ImRect> marks = boundsOfColour(IM_COL32_BLACK);
    ASSERT_EQ(marks.size(), 4u) << "two marks on each bar";
    EXPECT_NEAR(marks[0].GetCenter().x, saturationBar.Min.x, 0.01f);
    EXPECT_NEAR(marks[2].GetCenter().x, hueLeft + 0.6f * half, 0.01f);
}

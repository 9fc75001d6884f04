/*
 * Checks the Color value type and the unit helpers declared with it: equality, the glm vector
 * view, the four shade methods, the in-place saturation and lightness setter with its clamping,
 * hueToRgb, and the aspect-ratio and precision conversions. The shade test recomputes HSL on its
 * own in double precision with toHsl. It holds each shade to a target saturation and lightness and
 * checks that hue and alpha stay. The conversion tests run under MessageTest so they can count the
 * messages that an unknown value sends.
 */
#include "CoreTestSupport.h"

#include "core/Color.h"

#include <cmath>
#include <limits>

namespace {

// All three lie in 0..1, and hue is a fraction of a full turn.
struct Hsl {
    double hue, saturation, lightness;
};

// Independent RGB -> HSL in double precision, to check what a shade keeps.
Hsl toHsl(const Color& c)
{
    // Standard RGB to HSL. A grey (max equals min) gets hue 0 and saturation 0. For (1,0,0): max
    // 1, min 0, lightness 0.5, d 1, saturation 1/1 = 1, hue 0.
    double r = c.red, g = c.green, b = c.blue;
    double maximum = std::max({r, g, b}), minimum = std::min({r, g, b});
    double lightness = (maximum + minimum) / 2;
    if (maximum == minimum)
        return {0, 0, lightness};
    double d = maximum - minimum;
    double saturation = lightness > 0.5 ? d / (2 - maximum - minimum) : d / (maximum + minimum);
    // The +6 and fmod keep the red branch in [0,6) when blue exceeds green. For (1,0,0.5):
    // (0-0.5)/1+6 = 5.5, so the hue is 5.5/6 ≈ 0.917.
    double hue = maximum == r ? std::fmod((g - b) / d + 6, 6) : maximum == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return {hue / 6, saturation, lightness};
}

double hueDistance(double a, double b)
{
    // Hue wraps around, so the shorter way round the circle counts. For 0.95 and 0.02: d = 0.93,
    // 1-d = 0.07, giving 0.07.
    double d = std::fabs(a - b);
    return std::min(d, 1 - d);
}

void expectColor(const Color& actual, const Color& expected, float tolerance = 1e-5f)
{
    // Channels get a tolerance, but alpha must match exactly.
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_EQ(actual.alpha, expected.alpha);
}

} // namespace

TEST(ColorValue, DefaultAndEquality)
{
    Color black;
    EXPECT_TRUE(black == Color(0, 0, 0, 1));
    EXPECT_FALSE(Color(0.1f, 0.2f, 0.3f, 1.0f) == Color(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_FALSE(Color(0.1f, 0.2f, 0.3f, 1.0f) == Color(0.1f, 0.2f, 0.4f, 1.0f));
    // A NaN channel makes a colour unequal even to itself, as float comparison does.
    Color notANumber(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
    EXPECT_FALSE(notANumber == notANumber);
    glm::vec4 v = Color(0.1f, 0.2f, 0.3f, 0.4f).toVec4();
    EXPECT_EQ(v, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ColorValue, ShadesOfAGreyAreRedTones)
{
    const Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    // A grey has hue 0, so every shade of it is red. Medium (s 0.65, l 0.52) gives q = l+s-l·s =
    // 0.832 and p = 2l-q = 0.208. Red takes q, and green and blue take p. Dark (l 0.33) gives q =
    // l(1+s) = 0.5445 and p = 0.1155.
    expectColor(grey.mediumShade(), {0.832f, 0.208f, 0.208f, 1.0f});
    expectColor(grey.darkShade(), {0.5445f, 0.1155f, 0.1155f, 1.0f});
    expectColor(grey.lightShade(), {0.97f, 0.43f, 0.43f, 1.0f});
    expectColor(grey.darkestShade(), {0.198f, 0.022f, 0.022f, 1.0f});
    // The shade methods are const and leave the source colour as it was.
    EXPECT_TRUE(grey == Color(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(ColorValue, ShadesKeepHueAndAlphaAndSetSaturationAndLightness)
{
    // Primaries, mixed hues and alphas of 1, 0.5, 0.25 and 0, so alpha must pass through whatever
    // it is.
    const Color colors[] = {{1, 0, 0, 1},          {0, 1, 0, 0.5f},      {0, 0, 1, 0},
                            {1, 0, 0.5f, 1},       {0.2f, 0.4f, 0.9f, 1}, {0.9f, 0.8f, 0.1f, 0.25f},
                            {0.3f, 0.1f, 0.25f, 1}, {0.05f, 0.6f, 0.55f, 1}};
    struct Shade {
        // A pointer to a const member function lets one loop drive all four shade methods.
        Color (Color::*make)() const;
        double saturation, lightness;
    };
    const Shade shades[] = {{&Color::mediumShade, 0.65, 0.52},
                            {&Color::darkShade, 0.65, 0.33},
                            {&Color::lightShade, 0.9, 0.7},
                            {&Color::darkestShade, 0.8, 0.11}};
    for (const Color& color : colors)
        for (const Shade& shade : shades) {
            SCOPED_TRACE(testing::Message() << color.red << "," << color.green << "," << color.blue << " -> "
                                            << shade.saturation << "/" << shade.lightness);
            Color shaded = (color.*shade.make)();
            Hsl before = toHsl(color), after = toHsl(shaded);
            // Compared on the circle, so a red hue near 0 and one near 1 still match.
            EXPECT_LT(hueDistance(before.hue, after.hue), 1e-5);
            EXPECT_NEAR(after.saturation, shade.saturation, 1e-5);
            EXPECT_NEAR(after.lightness, shade.lightness, 1e-5);
            EXPECT_EQ(shaded.alpha, color.alpha);
        }
}

TEST(ColorValue, SaturationAndLightnessAreClamped)
{
    struct Case {
        float saturation, lightness;
        Color expected;
    };
    // Saturation and lightness are each clamped to 0..1. At saturation 0 or below the result is a
    // grey at the lightness. Lightness 1.5 gives white and -0.5 gives black. For {3, 0.5}: s
    // becomes 1, so q = 1 and p = 0. The source hue is (0.2-0.35)/0.6+4 = 3.75, and 3.75/6 =
    // 0.625. Red at t ≈ 0.958 gives p = 0, green at 0.625 gives 6·(2/3-0.625) = 0.25, and blue at
    // ≈ 0.292 gives q = 1.
    const Case cases[] = {
        {0.0f, 0.3f, {0.3f, 0.3f, 0.3f, 0.6f}},  {-2.0f, 0.7f, {0.7f, 0.7f, 0.7f, 0.6f}},
        {0.5f, 1.5f, {1.0f, 1.0f, 1.0f, 0.6f}},  {0.5f, -0.5f, {0.0f, 0.0f, 0.0f, 0.6f}},
        {3.0f, 0.5f, {0.0f, 0.25f, 1.0f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saturation << "/" << c.lightness);
        Color color(0.2f, 0.35f, 0.8f, 0.6f);
        // The call changes color itself; its result is not used.
        color.withSaturationLightness(c.saturation, c.lightness);
        expectColor(color, c.expected);
    }
}

TEST(ColorValue, HueToRgbEdges)
{
    // The t values cover each piece: below 1/6 a rise from p, up to 1/2 flat at q, up to 2/3 a
    // fall back, then p. t = 1/12 gives 0.2+0.6·0.5 = 0.5. -0.25 wraps to 0.75 (p), and 1.25 wraps
    // to 0.25 (q).
    const float p = 0.2f, q = 0.8f;
    struct Case {
        float t, expected;
    };
    const Case cases[] = {
        {0.0f, p},         {1.0f / 12.0f, 0.5f}, {1.0f / 6.0f, q}, {0.25f, q},  {0.5f, q},
        {7.0f / 12.0f, 0.5f}, {2.0f / 3.0f, p},    {0.9f, p},        {-0.25f, p}, {1.25f, q},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(hueToRgb(p, q, c.t), c.expected, 1e-6f) << c.t;
}

class UnitConversions : public MessageTest {};

TEST_F(UnitConversions, AspectRatiosAndPrecisionFactors)
{
    // Exact equality: the result must be the same float as the division written here.
    EXPECT_EQ(aspectRatioToFloat(Fullscreen), 4.0f / 3.0f);
    EXPECT_EQ(aspectRatioToFloat(Widescreen), 16.0f / 9.0f);
    EXPECT_EQ(aspectRatioToFloat(UltraWidescreen), 7.0f / 3.0f);
    EXPECT_FLOAT_EQ(aspectRatioToFloat(Fullscreen), 1.3333334f);
    EXPECT_FLOAT_EQ(aspectRatioToFloat(UltraWidescreen), 2.3333333f);
    EXPECT_EQ(precisionToFactor(Minimum), 0.125f);
    EXPECT_EQ(precisionToFactor(Quarter), 0.25f);
    EXPECT_EQ(precisionToFactor(Half), 0.5f);
    EXPECT_EQ(precisionToFactor(Full), 1.0f);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(UnitConversions, UnknownValuesFallBack)
{
    // PrecisionType has four names, so 4 and -1 lie outside it. They return 0 and send no message.
    // An unknown aspect ratio instead falls back to widescreen and sends one Error.
    EXPECT_EQ(precisionToFactor(static_cast<PrecisionType>(4)), 0.0f);
    EXPECT_EQ(precisionToFactor(static_cast<PrecisionType>(-1)), 0.0f);
    EXPECT_EQ(messageCount(), 0u);

    EXPECT_EQ(aspectRatioToFloat(static_cast<DisplayImageAspectRatio>(3)), 16.0f / 9.0f);
    auto messages = getMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->getLevel(), Error);
    EXPECT_EQ(messages[0]->getTitle(), "Aspect Ratio to float");
    EXPECT_EQ(messages[0]->getText(), "invalid aspect ratio given.");
}

/*
 * Checks the JSON readers and writers for single values, colours, linked pairs and enumerations:
 * what each accepts, the value it leaves in its target and the single message it sends on failure.
 * expectRead is the common path. It parses the text, reads it into a copy of the start value,
 * compares the result with the expected value or with the unchanged start, and takes the sent
 * messages, so none carries into the next case. SetUp resets the shared parameter state before
 * each test. The enumeration tests call takeMessages directly where expectRead does not fit.
 */
#include "parameters/TestSupport.h"
#include "persistence/EnumerationJson.h"
#include "persistence/ValueJson.h"

#include <gtest/gtest.h>

namespace {

class ValueJsonTest : public ::testing::Test {
protected:
    // Messages and parameter state are shared, so each test starts from an empty record.
    void SetUp() override { resetParameterState(); }

    // Reads `text` into a copy of `start`; checks the result, the one
    // message (if any) and that a failed read leaves the target whole.
    template <class T>
    void expectRead(const std::string& text, T start, bool ok, const T& expected, const std::string& title = "",
                    const std::string& message = "")
    {
        SCOPED_TRACE(text);
        T target = start;
        EXPECT_EQ(valueFromJson(target, Json::parse(text)), ok);
        // A failed read must leave the target equal to start, so the expected argument is ignored
        // when ok is false.
        EXPECT_TRUE(target == (ok ? expected : start));
        // Taking the messages empties the record, which keeps the cases within one test
        // independent.
        auto messages = takeMessages();
        if (message.empty()) {
            EXPECT_TRUE(messages.empty()) << describe(messages);
        } else {
            ASSERT_EQ(messages.size(), 1u) << describe(messages);
            EXPECT_EQ(messages[0].level, Error);
            EXPECT_EQ(messages[0].title, title);
            EXPECT_EQ(messages[0].text, message);
        }
    }
};

} // namespace

TEST_F(ValueJsonTest, SingleMemberForms)
{
    const std::string intTitle = "Int Deserialization";
    expectRead<int>(R"({"int": -5})", 0, true, -5);
    // The integer is cut to its low 32 bits: 4294967297 is 2^32 + 1, which leaves 1.
    expectRead<int>(R"({"int": 4294967297})", 0, true, 1);
    // 2^64 − 1 has every bit set, so its low 32 bits are all ones and read as -1.
    expectRead<int>(R"({"int": 18446744073709551615})", 0, true, -1);
    // A JSON number written with a fraction part is refused even when its value is whole.
    expectRead<int>(R"({"int": 3.0})", 7, false, 0, intTitle, "Int has a key 'int' that is not an integer.");
    expectRead<int>(R"({"int": "3"})", 7, false, 0, intTitle, "Int has a key 'int' that is not an integer.");
    // A bare number instead of an object counts as having no key.
    expectRead<int>(R"(12)", 7, false, 0, intTitle, "Int has no key 'int'.");

    const std::string floatTitle = "Float Deserialization";
    // Integer JSON numbers are accepted as floats, and extra members are ignored.
    expectRead<float>(R"({"float": 2})", 0, true, 2.0f);
    expectRead<float>(R"({"float": 0.1, "other": 1})", 0, true, 0.1f);
    // Beyond the float range: the largest float of that sign, which is
    // written back as a number (infinity would be written as null).
    expectRead<float>(R"({"float": 1e300})", 0, true, std::numeric_limits<float>::max());
    expectRead<float>(R"({"float": -4.4e76})", 0, true, std::numeric_limits<float>::lowest());
    // This literal rounds to the largest float, so it is read as is rather than clamped.
    expectRead<float>(R"({"float": 3.4028235e38})", 0, true, std::numeric_limits<float>::max());
    expectRead<float>(R"({"float": true})", 0.5f, false, 0, floatTitle, "Float has a key 'float' that is not a number.");
    // An empty object fails the presence check before any check of kind.
    expectRead<float>(R"({})", 0.5f, false, 0, floatTitle, "Float has no value 'float'.");

    expectRead<bool>(R"({"bool": true})", false, true, true);
    // Bool reading is strict: the number 1 is not taken as true.
    expectRead<bool>(R"({"bool": 1})", false, false, false, "Bool Deserialization",
                     "Bool has a key 'bool' that is not a boolean.");
    expectRead<bool>(R"([])", false, false, false, "Bool Deserialization", "Bool has no key 'bool'.");

    // Non-ASCII text comes back unchanged through the UTF-8 string.
    expectRead<std::string>(R"({"string": "Lens Ring ✓"})", "", true, "Lens Ring ✓");
    // A null value counts as a present key of the wrong kind, which gives a different message from
    // a missing key.
    expectRead<std::string>(R"({"string": null})", "x", false, "", "String Deserialization",
                            "String has a 'string' key that is not a string.");
    expectRead<std::string>(R"({"text": "a"})", "x", false, "", "String Deserialization",
                            "String has no 'string' key.");
}

TEST_F(ValueJsonTest, ColoursCheckPresenceBeforeKind)
{
    const std::string title = "Color Deserialization";
    const Color start(0.1f, 0.2f, 0.3f, 0.4f);
    // Components are not clamped: 2.5 and -1 are kept, and integer JSON numbers read as floats.
    expectRead<Color>(R"({"red": 2.5, "green": -1, "blue": 0, "alpha": 1})", start, true, Color(2.5f, -1, 0, 1));
    // Green has the wrong kind and red is missing, yet the report names red. Every key's presence
    // is therefore checked before any key's kind.
    expectRead<Color>(R"({"green": "x", "blue": 0, "alpha": 1})", start, false, start, title,
                      "Color has no key 'red'.");
    // With all four keys present, the key of the wrong kind is reported.
    expectRead<Color>(R"({"red": 1, "green": 1, "blue": "0", "alpha": 1})", start, false, start, title,
                      "Color has a key 'blue' that is not a number.");
    expectRead<Color>(R"({"red": 1, "green": 1, "blue": 1})", start, false, start, title,
                      "Color has no key 'alpha'.");
}

TEST_F(ValueJsonTest, LinkedPairsAreTakenWholeThenLinked)
{
    using IntPair = LinkedPair<int>;
    using FloatPair = LinkedPair<float>;
    const IntPair unlinked(5, 5);
    const IntPair linked(5, 5, true);
    struct Case {
        std::string text;
        IntPair start;
        IntPair expected;
    };
    // A linked target no longer turns a stored 1920 x 1080 into 1080 x 1080.
    const Case cases[] = {
        {R"({"int_first": 1920, "int_second": 1080, "connected": false})", linked, IntPair(1920, 1080)},
        {R"({"int_first": 1920, "int_second": 1080, "connected": false})", unlinked, IntPair(1920, 1080)},
        {R"({"int_first": 2, "int_second": 3, "connected": true})", unlinked, IntPair(2, 2, true)},
        {R"({"int_first": 2, "int_second": 3, "connected": true})", linked, IntPair(2, 2, true)},
        {R"({"int_first": 2, "int_second": 2, "connected": true})", IntPair(7, 9), IntPair(2, 2, true)},
    };
    // When the stored pair is connected, second follows first: 2 and 3 become 2 and 2, whatever
    // the target held before. When it is not connected, both stored values are kept, even if the
    // target was linked.
    for (const Case& item : cases)
        expectRead<IntPair>(item.text, item.start, true, item.expected);

    const std::string intTitle = "LinkedPair<int> Deserialization";
    // Each failure must leave the target as it was, so no case can be half-written.
    expectRead<IntPair>(R"({"int_first": 1, "connected": false})", unlinked, false, unlinked, intTitle,
                        "LinkedPair<int> has no key 'int_second'.");
    expectRead<IntPair>(R"({"int_first": 1.5, "int_second": 1, "connected": false})", unlinked, false, unlinked,
                        intTitle, "LinkedPair<int> has a key 'int_first' that is not an integer.");
    // connected must be a real boolean; 0 is refused.
    expectRead<IntPair>(R"({"int_first": 1, "int_second": 1, "connected": 0})", unlinked, false, unlinked, intTitle,
                        "LinkedPair<int> has a key 'connected' that is not a boolean.");

    const std::string floatTitle = "LinkedPair<float> Deserialization";
    // Float pairs use float_ keys and accept integer numbers.
    expectRead<FloatPair>(R"({"float_first": 1, "float_second": 2, "connected": false})", FloatPair(), true,
                          FloatPair(1, 2));
    expectRead<FloatPair>(R"({"float_first": "1", "float_second": 2, "connected": false})", FloatPair(), false,
                          FloatPair(), floatTitle, "LinkedPair<float> has a key 'float_first' that is not an integer.");
}

TEST_F(ValueJsonTest, WrittenFormsReadBackExactly)
{
    const Color colour(0.4f, 0.0f, 1.0f, 1.0f);
    Json form;
    valueToJson(colour, form);
    // dump widens the stored 0.4f to double, so the text shows that float's exact binary value.
    // Keys come out in alphabetical order.
    EXPECT_EQ(form.dump(), R"({"alpha":1.0,"blue":1.0,"green":0.0,"red":0.4000000059604645})");
    Color read;
    // Reading that text back gives the same float, so the colour compares equal.
    EXPECT_TRUE(valueFromJson(read, form));
    EXPECT_TRUE(read == colour);

    // Writing into an existing object adds the pair's members and keeps what was already there.
    Json kept = {{"extra", 1}};
    valueToJson(LinkedPair<float>(0.31f, 0.33f, false), kept);
    EXPECT_EQ(kept["extra"], 1);
    LinkedPair<float> pair;
    EXPECT_TRUE(valueFromJson(pair, kept));
    EXPECT_TRUE(pair == LinkedPair<float>(0.31f, 0.33f, false));

    Json ints;
    valueToJson(LinkedPair<int>(-3, 4096, true), ints);
    // Integer pairs are written with int_ keys next to the link flag.
    EXPECT_EQ(ints.dump(), R"({"connected":true,"int_first":-3,"int_second":4096})");
}

TEST_F(ValueJsonTest, EnumerationsRoundTripByName)
{
    // For each name index, writes the name and reads it into a target that starts at the opposite
    // end of the list. A read that left the target alone is therefore caught for every value
    // except the middle one of an odd-length list.
    auto roundTrip = [](auto sample) {
        using E = decltype(sample);
        // The cast from the index below relies on each enumeration being numbered 0 to n − 1 in
        // the order of its names.
        const auto names = enumerationNames(E{});
        for (size_t i = 0; i < names.size(); ++i) {
            E value = static_cast<E>(i);
            Json form = {{"value", enumerationToName(value)}};
            E read = static_cast<E>(names.size() - 1 - i);
            EXPECT_TRUE(enumerationFromJson(read, form));
            EXPECT_EQ(read, value);
        }
    };
    roundTrip(DispersionType{});
    roundTrip(GhostMultiplicityType{});
    roundTrip(GhostMirrorMode{});
    roundTrip(MultiGhostMirrorAxis{});
    roundTrip(GhostGradientType{});
    roundTrip(PrecisionType{});
    roundTrip(ImageExtensionType{});
    roundTrip(OutputSelection{});
    roundTrip(FlaremapGenerationMode{});
    roundTrip(GlimmerdromeStage{});
    roundTrip(PresetBrowserMode{});
    roundTrip(DisplayImageAspectRatio{});
    roundTrip(GhostSettingsTab{});
    // None of the round trips may send any message.
    EXPECT_TRUE(takeMessages().empty());

    GhostGradientType gradient = GradientBilinear;
    // Reading by name gives the matching enumerator whatever value the target started with.
    EXPECT_TRUE(enumerationFromJson(gradient, Json{{"value", "Radial"}}));
    EXPECT_EQ(gradient, GradientRadial);
    GlimmerdromeStage stage{};
    EXPECT_TRUE(enumerationFromJson(stage, Json{{"value", "Ghosts"}}));
    EXPECT_EQ(stage, StageGhosts);
}

TEST_F(ValueJsonTest, EnumerationFailures)
{
    struct Case {
        Json form;
        int level;
        std::string title;
        std::string text;
        bool setsZero;
    };
    // A string that matches no name, compared exactly and without trimming, gives a Warning and
    // resets the target to Radial. A value that is not a string, a differently cased key or a form
    // that is not an object gives an Error and leaves the target at Cross.
    const std::vector<Case> cases = {
        {Json{{"value", "radial"}}, Warning, "Parsing Parameter", "Could not parse enum DispersionType value: radial",
         true},
        {Json{{"value", " Radial"}}, Warning, "Parsing Parameter",
         "Could not parse enum DispersionType value:  Radial", true},
        {Json{{"value", ""}}, Warning, "Parsing Parameter", "Could not parse enum DispersionType value: ", true},
        {Json{{"value", 3}}, Error, "Enum Deserialization", "Enum has a value key that is not a string.", false},
        {Json{{"value", nullptr}}, Error, "Enum Deserialization", "Enum has a value key that is not a string.", false},
        {Json::object(), Error, "Enum Deserialization", "Enum has no value key.", false},
        {Json{{"Value", "Radial"}}, Error, "Enum Deserialization", "Enum has no value key.", false},
        {Json("Radial"), Error, "Enum Deserialization", "Enum has no value key.", false},
    };
    // Each case takes its own messages, so exactly one is counted per form.
    for (const Case& item : cases) {
        DispersionType target = Cross;
        EXPECT_FALSE(enumerationFromJson(target, item.form));
        EXPECT_EQ(target, item.setsZero ? Radial : Cross);
        auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].level, item.level);
        EXPECT_EQ(messages[0].title, item.title);
        EXPECT_EQ(messages[0].text, item.text);
    }

    // Values past either end give 'Out of Range' and one message each, with the number printed as
    // a signed integer.
    EXPECT_EQ(enumerationToName(static_cast<DispersionType>(9)), "Out of Range");
    EXPECT_EQ(enumerationToName(static_cast<DispersionType>(-1)), "Out of Range");
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Enumeration to Name");
    EXPECT_EQ(messages[0].text, "Enum value 9 is out of range for Enum enum DispersionType!");
    EXPECT_EQ(messages[1].text, "Enum value -1 is out of range for Enum enum DispersionType!");

    // A valid value gives its display name and no message, so only the 6 below is reported.
    EXPECT_EQ(enumerationToName(OverrideLensDirtDefocus), "Lens Dirt Defocus");
    EXPECT_EQ(enumerationToName(static_cast<OverridableTextures>(6)), "Out of Range");
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Enum value 6 is out of range for Enum enum OverridableTextures!");
}

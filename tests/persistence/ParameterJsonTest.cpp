/*
 * Tests for turning parameters into their three-member JSON form and back, which is a "Version"
 * string, a "favorited" flag and a type-shaped "value" object. The tests cover exact output,
 * silent round trips, clamping of numbers to a range, favourite changes made through the recorded
 * setter, and the order in which refused objects are checked. Each test starts from reset
 * parameter state and reads the undo and redo stacks, the favourites list, the render-request flag
 * and the reports taken by takeMessages.
 */
#include "parameters/Ghost.h"
#include "parameters/TestSupport.h"
#include "persistence/ParameterJson.h"

#include <gtest/gtest.h>

namespace {

class ParameterJsonTest : public ::testing::Test {
protected:
    void SetUp() override { resetParameterState(); }

    // Builds the wrapper the reader expects, which lets each test give only the inner value and
    // the favourite flag.
    static Json object(Json value, bool favorited = false)
    {
        return Json{{"Version", "Alpha"}, {"value", std::move(value)}, {"favorited", favorited}};
    }
};

template <class T>
Json written(const std::shared_ptr<Parameter<T>>& parameter)
{
    Json out;
    parameterVariantToJson(parameter, out);
    return out;
}

} // namespace

TEST_F(ParameterJsonTest, WritesTheThreeMembersInKeyOrder)
{
    auto count = makeParameter("Count", 3, 0, 10);
    count->setFavoriteUnrecorded(true);
    // dump() without indent gives the compact form; the keys come out sorted, so "favorited" comes
    // before "value". The inner key depends on the type: int, float, bool or string, the enum name
    // under "value", and a GhostGroup's own object.
    EXPECT_EQ(written(count).dump(), R"({"Version":"Alpha","favorited":true,"value":{"int":3}})");
    EXPECT_EQ(written(makeParameter("Scale", 0.5f, 0.0f, 1.0f)).dump(),
              R"({"Version":"Alpha","favorited":false,"value":{"float":0.5}})");
    EXPECT_EQ(written(makeParameter("Flag", true)).dump(), R"({"Version":"Alpha","favorited":false,"value":{"bool":true}})");
    EXPECT_EQ(written(makeParameter<std::string>("Text", "é")).dump(),
              R"({"Version":"Alpha","favorited":false,"value":{"string":"é"}})");
    EXPECT_EQ(written(makeParameter("Precision", Quarter)).dump(),
              R"({"Version":"Alpha","favorited":false,"value":{"value":"Quarter"}})");
    EXPECT_EQ(written(makeParameter("Group", GhostGroup("Empty"))).dump(),
              R"({"Version":"Alpha","favorited":false,"value":{"Group Name":"Empty","Version":"Alpha"}})");
}

TEST_F(ParameterJsonTest, ReadingBackWhatWasWrittenChangesNothing)
{
    auto ghost = std::make_shared<Ghost>("Ghost");
    // Values other than the defaults are set without recording, so the round trip has real data to
    // carry.
    ghost->color->setValueUnrecorded(Color(0.4f, 0.1f, 0.9f, 1.0f));
    ghost->size->setValueUnrecorded(LinkedPair<float>(0.3f, 0.3f, true));
    ghost->dispersionType->setValueUnrecorded(Up);
    // Cleared just before the loop, so any render request made while reading back would show
    // below.
    getAppState().renderRequested = false;
    for (const ParameterVariant& parameter : ghost->parameters) {
        Json out;
        parameterVariantToJson(parameter, out);
        // Reading back the same value must make no report, no render request and no undo entry.
        parameterVariantFromJson(parameter, out);
    }
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_FALSE(getAppState().renderRequested);
    EXPECT_TRUE(undoStack.empty());
}

TEST_F(ParameterJsonTest, DifferentValuesAreStoredWithoutARecord)
{
    auto plain = makeParameter("Plain", 1, 0, 10);
    auto quiet = makeParameter("Quiet", 1, 0, 10, ParameterFlags::NoRender);
    // The redo stack holds one entry, to show that reading from JSON leaves it alone.
    redoStack.push_back(std::make_shared<ParameterChange>(ParameterVariant(plain), 0, 1, false, false));
    // The NoRender parameter takes the new value but asks for no render.
    parameterVariantFromJson(quiet, object({{"int", 4}}));
    EXPECT_EQ(quiet->value, 4);
    EXPECT_FALSE(getAppState().renderRequested);
    // An equal value (1 to 1) asks for no render; only the change to 6 does.
    parameterVariantFromJson(plain, object({{"int", 1}}));
    EXPECT_FALSE(getAppState().renderRequested);
    parameterVariantFromJson(plain, object({{"int", 6}}));
    EXPECT_EQ(plain->value, 6);
    EXPECT_TRUE(getAppState().renderRequested);
    // A value read from a file is set without an undo entry.
    EXPECT_TRUE(undoStack.empty());
    EXPECT_EQ(redoStack.size(), 1u);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(ParameterJsonTest, NumbersFromFilesAreClampedToTheRange)
{
    auto count = makeParameter("Count", 5, 0, 10);
    auto scale = makeParameter("Scale", 0.5f, 0.1f, 1.0f);
    auto resolution = makeParameter("Resolution", LinkedPair<int>(1920, 1080), LinkedPair<int>(64, 64),
                                    LinkedPair<int>(4096, 4096));
    auto colour = makeParameter("Colour", Color(0, 0, 0, 1));
    struct Case {
        ParameterVariant parameter;
        Json value;
    };
    const std::vector<Case> cases = {
        {count, {{"int", 11}}},
        {count, {{"int", 4294967297}}}, // low bits give 1: inside the range, kept
        {scale, {{"float", -3.0}}},
        {scale, {{"float", 1e300}}},
        {resolution, {{"int_first", 100000}, {"int_second", 2}, {"connected", false}}},
        {colour, {{"red", 2.5}, {"green", -1}, {"blue", 0}, {"alpha", 1}}},
    };
    std::vector<std::string> warned;
    for (const Case& item : cases) {
        parameterVariantFromJson(item.parameter, object(item.value));
        for (const auto& message : takeMessages()) {
            EXPECT_EQ(message.level, Warning);
            EXPECT_EQ(message.title, "Parameter Deserialization");
            warned.push_back(message.text);
        }
        if (item.parameter == ParameterVariant(count) && item.value["int"] == 11) {
            EXPECT_EQ(count->value, 10);
        }
    }
    // Four warnings: count once, scale twice, resolution once; the wrapped int and the colour add
    // none.
    EXPECT_EQ(warned, (std::vector<std::string>{
                          "Value of parameter Count was outside its range and was clamped.",
                          "Value of parameter Scale was outside its range and was clamped.",
                          "Value of parameter Scale was outside its range and was clamped.",
                          "Value of parameter Resolution was outside its range and was clamped.",
                      }));
    EXPECT_EQ(count->value, 1);
    EXPECT_EQ(scale->value, 1.0f);
    EXPECT_TRUE(resolution->value == LinkedPair<int>(4096, 64));
    EXPECT_TRUE(colour->value == Color(2.5f, -1, 0, 1));
}

TEST_F(ParameterJsonTest, FavouriteFlagsGoThroughTheRecordedSetter)
{
    auto value = makeParameter("Value", 1, 0, 10);
    redoStack.push_back(std::make_shared<ParameterChange>(ParameterVariant(value), 0, 1, false, false));
    // The value equals the current one, so only the favourite changes.
    parameterVariantFromJson(value, object({{"int", 1}}, true));
    EXPECT_TRUE(value->favorited);
    ASSERT_EQ(favoriteParameters.size(), 1u);
    ASSERT_EQ(undoStack.size(), 1u);
    // Unlike values, the favourite change is recorded: one undo entry, the parameter listed as a
    // favourite, the redo entry kept, and no render request.
    EXPECT_TRUE(undoStack.back()->getNewFavorite());
    EXPECT_EQ(redoStack.size(), 1u);
    EXPECT_FALSE(getAppState().renderRequested);
}

TEST_F(ParameterJsonTest, RefusedObjectsLeaveTheParameterAsItWas)
{
    struct Case {
        const char* label;
        Json data;
        std::vector<std::string> texts;
        int value;
        bool favorited;
    };
    // The version, value-key and value-object checks refuse the whole object, so it stays at 2 and
    // not favourite. A value of the wrong form still lets the favourite through, while a missing
    // or non-boolean favourite still lets the value through, giving 4.
    const std::vector<Case> cases = {
        {"no version", Json{{"value", {{"int", 4}}}, {"favorited", true}},
         {"JSON data has no key: 'Version'.", "Parameter does not have a version key."}, 2, false},
        {"version not a string", Json{{"Version", 1}, {"value", {{"int", 4}}}, {"favorited", true}},
         {"JSON data has a key: 'Version' that is not a string.", "Parameter does not have a version key."}, 2,
         false},
        {"future", Json{{"Version", "Bravo"}, {"value", {{"int", 4}}}, {"favorited", true}},
         {"Parameter seems to be from the future."}, 2, false},
        {"lower case", Json{{"Version", "alpha"}, {"value", {{"int", 4}}}, {"favorited", true}},
         {"Parameter seems to be from the future."}, 2, false},
        {"no value", Json{{"Version", "Alpha"}, {"favorited", true}}, {"Parameter Value has no value key."}, 2, false},
        {"value a number", Json{{"Version", "Alpha"}, {"value", 4}, {"favorited", true}},
         {"Parameter Value has a value key that is not an object."}, 2, false},
        {"float form", Json{{"Version", "Alpha"}, {"value", {{"float", 4.0}}}, {"favorited", true}},
         {"Int has no key 'int'.", "Problem with Deserialization of value key for parameter: Value"}, 2, true},
        {"no favourite", Json{{"Version", "Alpha"}, {"value", {{"int", 4}}}}, {"Parameter Value has no favorite key."},
         4, false},
        {"favourite a number", Json{{"Version", "Alpha"}, {"value", {{"int", 4}}}, {"favorited", 1}},
         {"Parameter Value has a favorite key that is not a boolean."}, 4, false},
        {"favourite a string", Json{{"Version", "Alpha"}, {"value", {{"int", 4}}}, {"favorited", "true"}},
         {"Parameter Value has a favorite key that is not a boolean."}, 4, false},
        {"not an object", Json::array(), {"JSON data has no key: 'Version'.", "Parameter does not have a version key."},
         2, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        // Each case starts clean, so favourites and reports from one case cannot leak into the
        // next.
        resetParameterState();
        auto value = makeParameter("Value", 2, 0, 10);
        const Json before = item.data;
        parameterVariantFromJson(value, item.data);
        // The reader must not change the JSON it is given.
        EXPECT_EQ(item.data, before);
        EXPECT_EQ(value->value, item.value);
        EXPECT_EQ(value->favorited, item.favorited);
        std::vector<std::string> texts;
        for (const auto& message : takeMessages())
            texts.push_back(message.text);
        EXPECT_EQ(texts, item.texts);
    }
}

TEST_F(ParameterJsonTest, AGhostGroupValueIsReadIntoTheParameterGroup)
{
    auto list = makeParameter("Ghosts List", GhostGroup("Active Ghosts"), ParameterFlags::Hidden);
    // The id is read before loading so that the next checks can show loading keeps it.
    const int id = list->value.getId();
    auto ghost = std::make_shared<Ghost>("Written");
    GhostGroup source("Loaded");
    source.addGhost(ghost);
    auto sourceParameter = makeParameter("Source", source);
    Json out;
    parameterVariantToJson(sourceParameter, out);

    parameterVariantFromJson(list, out);
    // The group keeps its id but takes the name and ghosts of the loaded one; the ghost is a new
    // object holding the written values.
    EXPECT_EQ(list->value.getId(), id);
    EXPECT_EQ(list->value.getName(), "Loaded");
    ASSERT_EQ(list->value.size(), 1u);
    EXPECT_NE(list->value.getGhost(0), ghost);
    EXPECT_EQ(list->value.getGhost(0)->name->value, "Written");
    // Loading a group asks for a render and, like other values, adds no undo entry.
    EXPECT_TRUE(getAppState().renderRequested);
    EXPECT_TRUE(undoStack.empty());
}

TEST_F(ParameterJsonTest, StoringAndCollectingNames)
{
    auto first = makeParameter("Same", 1, 0, 9);
    auto second = makeParameter("Same", 2, 0, 9);
    Json target = {{"Version", "Alpha"}};
    // Two parameters with the same name write to one key, so the later one (value 2) wins.
    parametersToJson({first, second}, target);
    EXPECT_EQ(target["Same"]["value"]["int"], 2);
    std::string name = "old";
    // The string is overwritten with the parameter's name, not appended to.
    collectParameterName(first, name);
    EXPECT_EQ(name, "Same");

    // "Missing" is absent, so it gets the given prefix; "Version" is present but holds a string,
    // so it is reported as not an object. The reports follow list order and use the given title.
    parametersFromJson({makeParameter("Missing", 1, 0, 9), makeParameter("Version", 1, 0, 9)}, target, "Loading",
                       "Could not find parameter in test: ");
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Could not find parameter in test: Missing");
    EXPECT_EQ(messages[1].text, "Parameter is not a JSON object: Version");
    EXPECT_EQ(messages[1].level, Warning);
    EXPECT_EQ(messages[1].title, "Loading");
}

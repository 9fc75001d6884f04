/*
 * Tests for saving and loading the preferences file in the config directory. Each test starts with
 * the GUI parameters at their defaults and no reports, then works through savePreferences,
 * loadPreferences and files written by hand. The tests check which reports are sent and the
 * lastFileOperation state the load leaves behind. A load that refuses the file, or cannot read it,
 * must leave the parameters at their defaults, while a faulty or missing member costs only that
 * member.
 */
#include "ProjectTestSupport.h"
#include "ProjectValues.h"

#include "persistence/ParameterJson.h"
#include "persistence/Preferences.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace {
using nlohmann::json;

json parameterJson(const ParameterVariant& parameter)
{
    json object;
    parameterVariantToJson(parameter, object);
    return object;
}

template <class T>
std::shared_ptr<Parameter<T>> preference(const std::string& name)
{
    // Fails the test if no GUI parameter has this name; std::get then requires it to hold a
    // Parameter of type T.
    std::optional<ParameterVariant> parameter = guiParameterManager->findParameter(name);
    EXPECT_TRUE(parameter.has_value()) << name;
    return std::get<std::shared_ptr<Parameter<T>>>(*parameter);
}

class PreferencesTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Defaults are set and reports cleared, so each test sees known values and only its own
        // reports.
        giveDefaultValues(guiParameterManager->collectParameters());
        clearMessages();
    }

    std::filesystem::path preferencesFile() const { return configDirectory / "preferences.json"; }

    // Written with a four-space indent and a final newline, the same shape as the saved form.
    void writePreferences(const json& object) const { writeWholeFile(preferencesFile(), object.dump(4) + "\n"); }
};

TEST_F(PreferencesTest, SavedFileHolds22SortedMembers)
{
    savePreferences();

    EXPECT_EQ(sentMessages(), (std::vector<ReportedMessage>{{Info, "Preferences", "Preferences saved."}}));
    std::string text = readWholeFile(preferencesFile());
    json object = json::parse(text);
    // 22 members: the 20 GUI parameters counted below plus "Asset Type" and "Version".
    ASSERT_EQ(object.size(), 22u);
    EXPECT_EQ(object["Asset Type"], "Preferences");
    EXPECT_EQ(object["Version"], "Alpha");
    EXPECT_EQ(object["Interface Color"]["value"],
              json({{"alpha", 1.0}, {"blue", 1.0}, {"green", 0.0}, {"red", double(0.4f)}}));
    EXPECT_EQ(object["Selected Stage"]["value"], json({{"value", "Camera"}}));
    EXPECT_EQ(object["Display Image Aspect Ratio"]["value"], json({{"value", "Widescreen"}}));
    // Written sorted: "Version" falls between "Tonemapping Maximum" and "Vertical Mode".
    std::size_t tonemapping = text.find("\n    \"Tonemapping Maximum\": ");
    std::size_t version = text.find("\n    \"Version\": ");
    std::size_t vertical = text.find("\n    \"Vertical Mode\": ");
    EXPECT_LT(text.find("\n    \"Asset Type\": "), text.find("\n    \"Dark Title Bar\": "));
    EXPECT_LT(tonemapping, version);
    EXPECT_LT(version, vertical);
    EXPECT_NE(vertical, std::string::npos);
}

TEST_F(PreferencesTest, SavedPreferencesComeBack)
{
    std::vector<ParameterVariant> parameters = guiParameterManager->collectParameters();
    ASSERT_EQ(parameters.size(), 20u);
    // Values other than the defaults, so a successful load can be told apart from nothing having
    // happened.
    giveOtherValues(parameters);
    std::vector<json> saved;
    for (const ParameterVariant& parameter : parameters)
        saved.push_back(parameterJson(parameter));
    savePreferences();
    giveDefaultValues(parameters);
    // Set to something else before loading, so FileLoaded below shows the load itself set it.
    getAppState().lastFileOperation = FileSaved;
    clearMessages();

    EXPECT_TRUE(loadPreferences());

    EXPECT_EQ(sentProblems(), std::vector<ReportedMessage>{});
    EXPECT_EQ(getAppState().lastFileOperation, FileLoaded);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(parameterJson(parameters[i]), saved[i]) << getParameterName(parameters[i]);
}

TEST_F(PreferencesTest, MissingFileKeepsTheDefaults)
{
    // A sentinel: a missing file must leave lastFileOperation untouched.
    getAppState().lastFileOperation = FileSaveFailed;

    EXPECT_FALSE(loadPreferences());

    // A missing file is an Info report, not a problem.
    EXPECT_EQ(sentMessages(), (std::vector<ReportedMessage>{{Info, "Loading preferences", "No preferences file found."}}));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
    EXPECT_EQ(preference<float>("Interface Scale")->value, 1.0f);
}

// A preferences file that cannot be examined is not called missing: it is
// reported with the system's reason, and the defaults stay as for a missing one.
TEST_F(PreferencesTest, UnreadableFileIsReportedAndKeepsTheDefaults)
{
    const std::filesystem::path file = configDirectory / "preferences.json";
    // A self-referencing link, so the file exists as a name but cannot be resolved.
    std::filesystem::create_symlink(file, file);
    getAppState().lastFileOperation = FileSaveFailed;

    EXPECT_FALSE(loadPreferences());

    const std::string reason = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    EXPECT_EQ(sentMessages(), (std::vector<ReportedMessage>{
                                  {Warning, "Loading preferences", "Could not read " + file.string() + ": " + reason}}));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
    EXPECT_EQ(preference<float>("Interface Scale")->value, 1.0f);
}

TEST_F(PreferencesTest, PartialFileLoadsWhatItHas)
{
    json object = {{"Asset Type", "Preferences"}, {"Version", "Alpha"}};
    object["Interface Scale"] = {{"Version", "Alpha"}, {"favorited", true}, {"value", {{"float", 1.5}}}};
    object["Selected Stage"] = {{"Version", "Alpha"}, {"favorited", false}, {"value", {{"value", "Glow"}}}};
    // Not one of the preferences, and it draws no warning, since the expected list below holds
    // only the missing names.
    object["Window Layout"] = {{"Version", "Alpha"}, {"favorited", false}, {"value", {{"int", 2}}}};
    writePreferences(object);

    EXPECT_TRUE(loadPreferences());

    EXPECT_EQ(preference<float>("Interface Scale")->value, 1.5f);
    EXPECT_TRUE(preference<float>("Interface Scale")->favorited);
    EXPECT_EQ(preference<GlimmerdromeStage>("Selected Stage")->value, StageGlow);
    // One warning per missing preference, in catalogue order.
    std::vector<ReportedMessage> expected;
    for (const ParameterVariant& parameter : guiParameterManager->collectParameters()) {
        std::string name = getParameterName(parameter);
        if (name != "Interface Scale" && name != "Selected Stage")
            expected.push_back({Warning, "Loading preferences", "Could not find parameter in preferences file: " + name});
    }
    EXPECT_EQ(sentProblems(), expected);
}

TEST_F(PreferencesTest, RefusedFilesChangeNothing)
{
    struct Case {
        std::string name;
        std::string content;
        bool read;
        std::size_t messageCount;
        ReportedMessage message;
    };
    using namespace std::string_literals;
    // This file sets the scale to 2.0, so a scale of 1.0 after each case shows the file was
    // refused whole.
    const std::string scale = R"("Interface Scale": {"Version": "Alpha", "favorited": false, "value": {"float": 2.0}})";
    const std::string good = R"({"Asset Type": "Preferences", "Version": "Alpha", )" + scale + "}";
    const ReportedMessage notRead{Error, "Loading preferences", "Could not load preferences file."};
    // "read" marks files that parsed but were refused for their content; they still end in
    // FileLoaded, while text that is not JSON ends in FileLoadFailed. Only the last report is
    // pinned, along with the count.
    const Case cases[] = {
        {"from the future", R"({"Asset Type": "Preferences", "Version": "Bravo", )" + scale + "}", true, 1,
         {Error, "Loading preferences", "Preferences File seems to be from the future."}},
        {"no version", R"({"Asset Type": "Preferences", )" + scale + "}", true, 2,
         {Error, "Loading preferences", "Preferences File does not have a version key."}},
        {"version not text", R"({"Asset Type": "Preferences", "Version": 1, )" + scale + "}", true, 2,
         {Error, "Loading preferences", "Preferences File does not have a version key."}},
        {"a project", R"({"Asset Type": "Project", "Version": "Alpha", )" + scale + "}", true, 2,
         {Error, "Loading preferences", "Preferences File does not seem to contain preference data."}},
        {"malformed", R"({"Asset Type": "Preferences", "Version": "Alpha", )" + scale, false, 2,
         {Error, "Loading preferences", "Could not load preferences file."}},
        // The whole file is the text: a NUL byte anywhere makes it no JSON.
        {"NUL first", "\0"s + good, false, 2, notRead},
        {"NUL in a string", R"({"Asset Type": "Prefer\0ences", "Version": "Alpha", )"s + scale + "}", false, 2,
         notRead},
        {"NUL after the last brace", good + "\0"s + "trailing bytes", false, 2, notRead},
        {"number then NUL", "123\0{}"s, false, 2, notRead},
    };
    for (const Case& c : cases) {
        writeWholeFile(preferencesFile(), c.content);
        clearMessages();

        EXPECT_FALSE(loadPreferences()) << c.name;

        EXPECT_EQ(sentMessages().empty() ? ReportedMessage{} : sentMessages().back(), c.message) << c.name;
        EXPECT_EQ(sentMessages().size(), c.messageCount) << c.name;
        EXPECT_EQ(getAppState().lastFileOperation, c.read ? FileLoaded : FileLoadFailed) << c.name;
        EXPECT_EQ(preference<float>("Interface Scale")->value, 1.0f) << c.name;
    }
}

TEST_F(PreferencesTest, FaultyMemberIsReportedAndTheRestIsRead)
{
    savePreferences();
    json object = json::parse(readWholeFile(preferencesFile()));
    // A member of the wrong type is skipped with one Warning; its parameter keeps its saved value
    // of 3, and the other members, such as the changed scale, still load.
    object["Ghost Selection Columns"] = "four";
    object["Interface Scale"]["value"]["float"] = 0.75;
    writePreferences(object);
    clearMessages();

    EXPECT_TRUE(loadPreferences());

    EXPECT_EQ(sentProblems(), (std::vector<ReportedMessage>{{Warning, "Loading preferences",
                                                        "Parameter is not a JSON object: Ghost Selection Columns"}}));
    EXPECT_EQ(preference<int>("Ghost Selection Columns")->value, 3);
    EXPECT_EQ(preference<float>("Interface Scale")->value, 0.75f);
}
} // namespace

// The plug-in file as a host meets it: loaded with dlopen from a copy of the
// runtime root and driven only through its entry points. The engine inside is
// set up with the validation layer on; any validation message fails.

#include "HostScript.h"
#include "HostThreads.h"
#include "PluginFile.h"
#include "ReferencePropertyList.h"
#include "TestHost.h"
#include "TestRoot.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using testhost::TestHost;

// Severity numbers, as countMessages takes them and EngineMessage::level holds them.
constexpr int InfoLevel = 1, WarningLevel = 3, ErrorLevel = 5, ErrorPopupLevel = 6;

// 64-bit FNV-1a over the text's bytes, keeping the low 32 bits; the tests expect the plug-in's
// parameter ids to equal this value. For an empty string no byte is mixed in, so the result is the
// low half of the offset basis, 0x84222325.
uint32_t fnvLow32(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        // Xor before multiply is the FNV-1a order; swapping these two lines would change the id of
        // every non-empty name.
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return static_cast<uint32_t>(hash);
}

// Loads the plug-in from root/bin. A load failure is recorded as a non-fatal test failure carrying
// the loader's reason, and null is returned so that the caller's ASSERT stops the test.
std::unique_ptr<TestHost> openHost(const fs::path& root)
{
    std::string error;
    fs::path file = root / "bin" / testhost::pluginFileName;
    std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
    if (!plugin)
        ADD_FAILURE() << error;
    // The host receives the entry points, the file path and std::cout for its own output.
    return plugin ? std::make_unique<TestHost>(*plugin, file, std::cout) : nullptr;
}

// One plug-in instance for most tests, set up once from a root whose path
// holds characters outside ASCII, a surrogate pair among them.
struct Session {
    fs::path root;
    std::unique_ptr<TestHost> host;
    // Stays -1 when the host could not be opened, because session() returns before either set-up
    // runs; tests compare it with PF_Err_NONE, so that case fails visibly.
    PF_Err foreignSetup = -1;
    PF_OutData foreignOut{};
    // Engine message count taken right after the foreign application's set-up, before the After
    // Effects set-up adds its own messages.
    size_t foreignMessages = 0;
    PF_Err setup = -1;
    PF_OutData setupOut{};
    // Other tests clear the host's record of return messages.
    std::vector<std::string> setupTexts;
};

Session& session()
{
    // Built once, on the first call, as a function-local static. The Session is allocated with new
    // and never deleted, so no destructor tears down the host at process exit. The setenv below
    // passes 0 as its last argument, so a value already in the environment is kept.
    static Session* made = [] {
        auto* s = new Session;
        // Synchronisation validation finds the barriers lavapipe's in-order
        // execution hides; the loader reads this when the engine starts.
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
        // Every SessionTest and RenderTest runs against this one root and its plug-in instance.
        s->root = testhost::makeTestRoot("Glimmerdr\xC3\xB6me \xE2\x9C\xA6 \xF0\x9D\x84\x9E root");
        s->host = openHost(s->root);
        if (!s->host)
            return s;
        // The foreign application's set-up runs first on the same host. Its out data and message
        // count are captured before the After Effects set-up runs; GlobalSetUpInAfterEffectsOnly
        // expects that first call to have left everything at zero.
        s->host->config.applId = PF_FourCharCode("PrMr");
        s->foreignSetup = s->host->globalSetup();
        s->foreignOut = s->host->outData();
        s->foreignMessages = s->host->messages.size();
        s->host->config.applId = PF_APPL_ID_AFTER_EFFECTS;
        s->setup = s->host->globalSetup();
        s->setupOut = s->host->outData();
        s->setupTexts = s->host->returnMessageTexts;
        return s;
    }();
    return *made;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, so no test dereferences a null host.
        ASSERT_TRUE(session().host);
        // The host is shared, so each test starts from a default-constructed configuration and no
        // failure switch set by an earlier test carries over.
        host().config = {};
    }
    void TearDown() override
    {
        // Whatever it checks, every test also fails if the shared host reports validation
        // messages, problems or leaks at its end.
        EXPECT_EQ(host().validationMessages(), std::vector<std::string>{});
        EXPECT_EQ(host().problems(), std::vector<std::string>{});
        EXPECT_EQ(host().leakReport(), std::vector<std::string>{});
    }
    static TestHost& host() { return *session().host; }
};

// ---------------------------------------------------------------------------

TEST(PluginFile, ExportsItsEntryPointsAndPropertyListOnly)
{
    // Reads the file in the build root, not the session's copy. Because exportedSymbols sorts, the
    // expected list is alphabetical, and any extra export breaks the equality.
    EXPECT_EQ(testhost::exportedSymbols(testhost::buildRoot() / "bin" / testhost::pluginFileName),
              (std::vector<std::string>{"EffectMain", "EffectPiplResource", "PluginDataEntryFunction2"}));
    ASSERT_TRUE(session().host);
    // The property list comes from the loaded library's symbol, not from the file's bytes.
    const PF_ResourceRecord& pipl = *session().host->plugin().propertyList;
    EXPECT_EQ(pipl.type, PF_FourCharCode("PIPL"));
    EXPECT_EQ(pipl.id, 16000);
    EXPECT_EQ(pipl.language, 1033);
    std::string expected = testhost::referencePropertyList();
    // The reference list's length as a sum of its parts: 10 + 13 × 16 = 218, then 4 + 24 + 16 + 12
    // = 56, six fours = 24, and 24 + 4 + 48 = 76, which is 374 bytes in all.
    EXPECT_EQ(expected.size(), 10u + 13u * 16u + 4 + 24 + 16 + 12 + 4 + 4 + 4 + 4 + 4 + 4 + 24 + 4 + 48);
    // Compared as pipl.size raw bytes, so embedded NULs take part in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pipl.bytes), pipl.size), expected);
}

TEST(Registration, OnlyAfterEffectsIsRegisteredAndTheHostLoggedOnce)
{
    // Uses its own root and host, so the registration record and the message log start empty and
    // count only these calls.
    auto host = openHost(testhost::makeTestRoot("registration", {.missingFolder = "", .pluginOnly = true}));
    ASSERT_TRUE(host);
    struct Case {
        std::string hostName;
        size_t calls;
    };
    // Only the exact, case-sensitive name registers. A trailing space, another application, lower
    // case and the empty name add nothing. The exact name registers again on the last scan, which
    // brings the total to 2.
    const Case cases[] = {
        {"After Effects", 1}, {"After Effects ", 0}, {"Premiere Pro", 0}, {"after effects", 0}, {"", 0},
        {"After Effects", 1},
    };
    for (const Case& c : cases) {
        host->config.hostName = c.hostName;
        size_t before = host->registrations.size();
        EXPECT_EQ(host->registerPlugin(), PF_Err_NONE) << c.hostName;
        EXPECT_EQ(host->registrations.size() - before, c.calls) << "\"" << c.hostName << "\"";
    }
    ASSERT_EQ(host->registrations.size(), 2u);
    // The first registration's fields are checked one by one.
    const testhost::RegistrationCall& call = host->registrations.front();
    EXPECT_EQ(call.name, "Glimmerdrome (1.1.0)");
    EXPECT_EQ(call.matchName, "Glimmerdrome (1.1.0)");
    EXPECT_EQ(call.category, "Torvane Effects");
    EXPECT_EQ(call.entryPoint, "EffectMain");
    EXPECT_EQ(call.kind, PF_FourCharCode("eFKT"));
    EXPECT_EQ(call.apiMajor, 13);
    EXPECT_EQ(call.apiMinor, 28);
    EXPECT_EQ(call.reservedInfo, 8);
    EXPECT_EQ(call.supportUrl, testhost::supportAddress);
    // Logged once per process, however often the host scans.
    EXPECT_EQ(host->countMessages(InfoLevel, "Host Information", "Host Name: After Effects Host Version: 24.0x1"), 1u);
    // The host-information line is the only message from all six scans.
    EXPECT_EQ(host->messages.size(), 1u);
}

TEST_F(SessionTest, GlobalSetUpInAfterEffectsOnly)
{
    const Session& s = session();
    // These values were captured when session() first ran, not produced by this test.
    EXPECT_EQ(s.foreignSetup, PF_Err_NONE);
    EXPECT_EQ(s.foreignOut.my_version, 0u);
    // The foreign set-up leaves the version and both flag words at 0.
    EXPECT_EQ(s.foreignOut.out_flags, 0);
    EXPECT_EQ(s.foreignOut.out_flags2, 0);
    EXPECT_EQ(s.foreignMessages, 0u) << "nothing happens in another application";

    EXPECT_EQ(s.setup, PF_Err_NONE);
    EXPECT_EQ(s.setupOut.my_version, 0x88401u);
    EXPECT_EQ(s.setupOut.out_flags, 0x02008400);
    EXPECT_EQ(s.setupOut.out_flags2, 0x08001400);
    // The API version message from the After Effects set-up appears once in the shared log.
    EXPECT_EQ(host().countMessages(InfoLevel, "Host Version", "After Effects Effect API 13.28"), 1u);
    // The root came whole through UTF-16: the tree under it was found.
    EXPECT_FALSE(testhost::setupFailed(host()));
    EXPECT_EQ(host().countMessages(ErrorPopupLevel, "Plugin Folder Path", "Could not get the plugin folder path."), 0u);
    // The engine's popups inside the command open no box that would hold the
    // host's thread: their texts go into the return message.
    const std::vector<std::string>& texts = s.setupTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Validation layers are enabled!"), texts.end())
        << "the root's preferences turn the validation layer on";
    // No message box carries that text, even though the set-up produced it.
    for (const testhost::MessageBox& box : host().boxes)
        EXPECT_NE(box.text, "Validation layers are enabled!");
}

TEST_F(SessionTest, AboutAndCommandsWithoutHandlers)
{
    // The about text reaches the host twice: as the return message and as the last info-level
    // engine message.
    EXPECT_EQ(host().about(), PF_Err_NONE);
    EXPECT_EQ(host().returnMessage(), "Glimmerdrome 1.1.0 by Torvane Effects");
    ASSERT_FALSE(host().messages.empty());
    const testhost::EngineMessage& about = host().messages.back();
    EXPECT_EQ(about.level, InfoLevel);
    EXPECT_EQ(about.text, "Glimmerdrome 1.1.0 by Torvane Effects");
    // rfind with position 0 checks only for the prefix; the thread part between the prefix and the
    // closing parenthesis is not checked.
    EXPECT_EQ(about.title.rfind("After Effects (Thread ", 0), 0u);
    EXPECT_EQ(about.title.back(), ')');

    // Commands without a handler are answered with nothing done; the render
    // commands without their records are refused, quietly.
    const std::pair<PF_Cmd, PF_Err> commands[] = {
        {2, PF_Err_NONE}, {3, PF_Err_NONE}, {PF_Cmd_DO_DIALOG, PF_Err_NONE}, {PF_Cmd_RENDER, PF_Err_NONE},
        {PF_Cmd_USER_CHANGED_PARAM, PF_Err_NONE}, {PF_Cmd_EVENT, PF_Err_NONE},
        {PF_Cmd_SMART_PRE_RENDER, PF_Err_BAD_CALLBACK_PARAM}, {PF_Cmd_SMART_RENDER, PF_Err_BAD_CALLBACK_PARAM},
        {25, PF_Err_NONE}, {1000, PF_Err_NONE}, {-1, PF_Err_NONE}};
    // Each command must return its expected code, leave the return message empty and add no engine
    // message. The unnamed numbers 2, 3, 25, 1000 and -1 are answered the same way as the named
    // commands without a handler.
    for (auto [cmd, answer] : commands) {
        size_t before = host().messages.size();
        EXPECT_EQ(host().sendCommand(cmd), answer) << cmd;
        EXPECT_EQ(host().returnMessage(), "") << cmd;
        EXPECT_EQ(host().messages.size(), before) << cmd;
    }
}

// ---------------------------------------------------------------------------
// The layout, expected from the project catalogue's own table

struct ExpectedControl {
    PF_ParamType type;
    std::string name;   // full name; the label is its first 31 bytes
    uint32_t id;
    int32_t flags;
};

// Splits on '/'. An empty path gives no parts, "A/B" gives A and B, and a leading slash gives an
// empty first part.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        parts.push_back(part);
    return parts;
}

// Rebuilds, from the catalogue rows in file order, the control list the plug-in should register.
// Info comes first. For each row, groups are ended and started to move from the open groups to the
// row's path, then the row's control is added according to its type. Groups still open at the end
// are closed innermost first.
std::vector<ExpectedControl> expectedLayout()
{
    // Catalogue booleans with these names become layer controls under the second name.
    const std::map<std::string, std::string> overrideLayers = {
        {"Override Lens Texture", "Lens Texture Override"},
        {"Override Flare", "Flare Texture Override"},
        {"Override Flaremap", "Flaremap Texture Override"},
        {"Override Lens Dirt", "Lens Dirt Generator Override"},
        {"Override Lens Dirt Defocus", "Lens Dirt Defocus Override"},
    };
    // Info always comes first, with flags 70 and the id of its own name.
    std::vector<ExpectedControl> layout{{PF_Param_CHECKBOX, "Info", fnvLow32("Info"), 70}};
    // When idName is given, it is hashed instead of the shown name.
    auto add = [&](PF_ParamType type, const std::string& name, int32_t flags, const std::string& idName = "") {
        layout.push_back({type, name, fnvLow32(idName.empty() ? name : idName), flags});
    };
    // A group's start and end hash name + "_start" and name + "_end". The two ends therefore get
    // different ids, and two groups with the same name get the same pair of ids.
    auto start = [&](const std::string& name) { add(PF_Param_GROUP_START, name, 32, name + "_start"); };
    auto end = [&](const std::string& name) { add(PF_Param_GROUP_END, name, 32, name + "_end"); };

    // If the file cannot be opened, the loop reads nothing and the layout holds only the Info
    // checkbox.
    std::ifstream catalogue(std::string(GLIMMERDROME_TEST_FIXTURES) + "/params/project-catalogue.txt");
    std::vector<std::string> open;
    std::string line;
    while (std::getline(catalogue, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream in(line);
        std::string field;
        // Fields are separated by '|': [1] is the group path, [2] the name, [3] the type and [7]
        // the flags; the other fields are not used here.
        while (std::getline(in, field, '|'))
            fields.push_back(field);
        std::vector<std::string> path = splitPath(fields[1]);
        const std::string& name = fields[2];
        const std::string& type = fields[3];
        // std::stoi throws when the flags field is not a number.
        int flags = std::stoi(fields[7]);
        // Length of the common prefix of the open groups and the row's path. With open {A, B} and
        // path A/C, shared is 1, so B is ended and then C is started.
        size_t shared = 0;
        while (shared < open.size() && shared < path.size() && open[shared] == path[shared])
            ++shared;
        while (open.size() > shared) {
            end(open.back());
            open.pop_back();
        }
        // Opens the rest of the row's path in order, outermost first.
        while (open.size() < path.size()) {
            open.push_back(path[open.size()]);
            start(open.back());
        }
        // A row with flag bit 8 or 16 still opens and closes the groups above it, but adds no
        // control of its own.
        if (flags & (8 | 16))
            continue;
        // Maps each catalogue type to a host control. Flaremap Position is the only fpair that
        // becomes a point; every other fpair becomes a group of its own. string and ipair rows add
        // nothing, and any other type becomes a popup.
        if (type == "int")
            add(PF_Param_SLIDER, name, 32);
        else if (type == "float")
            add(PF_Param_FLOAT_SLIDER, name, 32);
        else if (type == "bool" && overrideLayers.count(name))
            add(PF_Param_LAYER, overrideLayers.at(name), 96);
        else if (type == "bool")
            add(PF_Param_CHECKBOX, name, 32);
        else if (type == "color")
            add(PF_Param_COLOR, name, 32);
        else if (type == "GhostGroup")
            add(PF_Param_ARBITRARY_DATA, name, 2);
        else if (type == "fpair" && name == "Flaremap Position")
            add(PF_Param_POINT, name, 32);
        else if (type == "fpair") {
            // A linked pair takes five host indices in a row: start, X, Y, Linked and end.
            // ParametersBecomeHostControlsInGroupOrder checks this order.
            start(name);
            add(PF_Param_FLOAT_SLIDER, name + " X", 64);
            add(PF_Param_FLOAT_SLIDER, name + " Y", 64);
            add(PF_Param_CHECKBOX, name + " Linked", 32);
            end(name);
        } else if (type != "string" && type != "ipair")
            add(PF_Param_POPUP, name, 32);
    }
    // Closes whatever is still open, innermost first.
    while (!open.empty()) {
        end(open.back());
        open.pop_back();
    }
    return layout;
}

TEST_F(SessionTest, ParametersBecomeHostControlsInGroupOrder)
{
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    const std::vector<testhost::HostParameter>& controls = host().parameters;
    std::vector<ExpectedControl> expected = expectedLayout();
    // One more than expected, because index 0 is the input layer, which the layout does not list.
    ASSERT_EQ(controls.size(), expected.size() + 1);
    EXPECT_EQ(host().outData().num_params, static_cast<int>(controls.size())) << "the controls and the input layer";
    for (size_t index = 1; index < controls.size(); ++index) {
        const PF_ParamDef& def = controls[index].def;
        const ExpectedControl& want = expected[index - 1];
        EXPECT_EQ(def.param_type, want.type) << index << " " << want.name;
        // The label is compared with the first 31 bytes of the full name.
        EXPECT_EQ(std::string(def.name), want.name.substr(0, 31)) << index;
        EXPECT_EQ(static_cast<uint32_t>(def.uu.id), want.id) << index << " " << want.name;
        EXPECT_EQ(def.flags, want.flags) << index << " " << want.name;
    }

    // The ids the host keeps in its projects.
    const std::pair<const char*, uint32_t> ids[] = {
        {"Info", 0x7C280FE5}, {"Output Selection", 0xBFF50682}, {"Flaremap Position", 0x28894EFA},
        {"Ghosts List", 0xEAAA3363}, {"Prevent Tiling", 0x0FCF1CEC},
    };
    // The ids are written as literal numbers, so a change in the hashing shows here even though
    // expectedLayout would change along with it.
    for (const auto& [name, id] : ids)
        EXPECT_EQ(static_cast<uint32_t>(controls[host().indexOf(name)].def.uu.id), id) << name;
    // Info sits at index 1, right after the input layer, and Prevent Tiling is the last control.
    EXPECT_EQ(host().indexOf("Info"), 1);
    // Index 2 is the start of the first group.
    EXPECT_EQ(static_cast<uint32_t>(controls[2].def.uu.id), 0xEC570B11u) << "the Camera group starts";
    EXPECT_EQ(host().indexOf("Prevent Tiling"), static_cast<int>(controls.size()) - 1);

    const PF_ParamDef& info = controls[1].def;
    EXPECT_EQ(info.ui_flags, PF_PUI_CONTROL);
    EXPECT_EQ(info.ui_width, 120);
    EXPECT_EQ(info.ui_height, 120);
    EXPECT_EQ(controls[1].checkboxText, "");
    // Exactly one custom-UI registration in the whole set-up.
    ASSERT_EQ(host().customUi.size(), 1u);
    const PF_CustomUIInfo& ui = host().customUi.front();
    EXPECT_EQ(ui.events, PF_CustomEFlag_EFFECT);
    // Every size field of the custom UI is 100.
    for (int16_t size : {ui.comp_ui_width, ui.comp_ui_height, ui.layer_ui_width, ui.layer_ui_height,
                         ui.preview_ui_width, ui.preview_ui_height})
        EXPECT_EQ(size, 100);

    const testhost::HostParameter& output = controls[host().indexOf("Output Selection")];
    // Eleven choices, with Composite, the eleventh, as both value and default; choiceNames joins
    // the names with '|' and ends with a trailing '|'.
    EXPECT_EQ(output.def.u.pd.num_choices, 11);
    EXPECT_EQ(output.def.u.pd.value, 11);
    EXPECT_EQ(output.def.u.pd.dephault, 11);
    EXPECT_EQ(output.choiceNames, "Background|Camera|Flare|Flaremap|Glow|Lens Dirt Generator|Lens Dirt Kernel|"
                                  "Lens Dirt Defocus|Ghosts|Selected Ghost|Composite|");

    const PF_ParamDef& point = controls[host().indexOf("Flaremap Position")].def;
    // Point values are 16.16 fixed point: 73 × 65536 = 4784128 and 28 × 65536 = 1835008. These are
    // the 73 and 28 that ANewEffectShowsTheLightWhereItsDefaultPutsIt finds as 73 % across and 28
    // % down.
    EXPECT_EQ(point.u.td.x_value, 73 * 65536);
    EXPECT_EQ(point.u.td.y_value, 28 * 65536);
    EXPECT_EQ(point.u.td.x_dephault, 73 * 65536);
    EXPECT_EQ(point.u.td.y_dephault, 28 * 65536);

    const PF_ParamDef& ghosts = controls[host().indexOf("Ghosts List")].def;
    // The ghost list has no effect-controls UI of its own, yet keeps a width of 120.
    EXPECT_EQ(ghosts.ui_flags, PF_PUI_NO_ECW_UI);
    EXPECT_EQ(ghosts.ui_width, 120);
    EXPECT_EQ(ghosts.u.arb_d.refconPV, reinterpret_cast<void*>(uintptr_t{0x474C4D5247475250}));

    // A linked pair: five indices in a row.
    int x = host().indexOf("Glow Scale X");
    // The tests take 0 from indexOf as not found, since index 0 is the input layer; the pair's
    // group start sits just before X.
    EXPECT_EQ(controls[x - 1].def.param_type, PF_Param_GROUP_START);
    EXPECT_EQ(std::string(controls[x - 1].def.name), "Glow Scale");
    EXPECT_EQ(host().indexOf("Glow Scale Y"), x + 1);
    EXPECT_EQ(host().indexOf("Glow Scale Linked"), x + 2);
    EXPECT_EQ(controls[x + 3].def.param_type, PF_Param_GROUP_END);
    EXPECT_FLOAT_EQ(controls[x].def.u.fs_d.valid_min, 0.01f);
    EXPECT_FLOAT_EQ(controls[x].def.u.fs_d.curve_tolerance, 0.05f);
    EXPECT_EQ(controls[x].def.u.fs_d.precision, 1);

    const PF_ParamDef& blades = controls[host().indexOf("Aperture Blades")].def;
    // Aperture Blades has value 5, minimum 3 and slider maximum 11.
    EXPECT_EQ(blades.u.sd.value, 5);
    EXPECT_EQ(blades.u.sd.valid_min, 3);
    EXPECT_EQ(blades.u.sd.slider_max, 11);
    const PF_ParamDef& color = controls[host().indexOf("Flare Primary Color")].def;
    EXPECT_EQ(color.u.cd.value.alpha, 255);
    EXPECT_EQ(color.u.cd.value.red, 255);
    EXPECT_EQ(color.u.cd.dephault.red, 255);

    // Labels are cut, ids use the whole name.
    int cut = host().indexOf("Flare Interpolate Colors Direct");
    // The full name has 33 characters; its first 31 end at "Direct". The control is therefore
    // found by the cut label, while its id hashes all 33 characters.
    ASSERT_NE(cut, 0);
    EXPECT_EQ(static_cast<uint32_t>(controls[cut].def.uu.id), fnvLow32("Flare Interpolate Colors Directly"));
    EXPECT_NE(host().indexOf("Lens Dirt Dispersion Saturation"), 0) << "31 characters are shown whole";

    // The two groups named "Effects" share their ids.
    std::vector<uint32_t> effectsIds;
    for (const testhost::HostParameter& control : controls) {
        if (std::string(control.def.name) == "Effects")
            effectsIds.push_back(static_cast<uint32_t>(control.def.uu.id));
    }
    // Four entries: the start and end of each of the two groups. Both starts share one id and both
    // ends share the other, since every start hashes "Effects_start" and every end hashes
    // "Effects_end".
    EXPECT_EQ(effectsIds, (std::vector<uint32_t>{0x232CB0FE, 0x80C8AFEB, 0x232CB0FE, 0x80C8AFEB}));

    // A second set-up gives the same layout.
    std::vector<std::pair<int32_t, std::string>> first;
    // Ids and names from the first set-up, copied before paramsSetup refills host().parameters.
    for (const testhost::HostParameter& control : controls)
        first.emplace_back(control.def.uu.id, control.def.name);
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    std::vector<std::pair<int32_t, std::string>> second;
    for (const testhost::HostParameter& control : host().parameters)
        second.emplace_back(control.def.uu.id, control.def.name);
    EXPECT_EQ(first, second);
}

TEST_F(SessionTest, FailingHostCallsStopTheRegistration)
{
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    // The number of add_param calls in a complete set-up, used below as the last refusal point.
    const int controls = host().addParamCalls;
    const int ghostsList = host().indexOf("Ghosts List");

    // The n-th add_param refused: nothing after it is sent, num_params counts
    // up to the refused control.
    for (int refused : {1, 2, 40, ghostsList, controls}) {
        // Refusing call n leaves addParamCalls at n and num_params at n + 1, the input layer
        // included. For n = 40 that is 40 calls and 41 params.
        host().config.failAddParamCall = refused;
        EXPECT_EQ(host().paramsSetup(), host().config.hostError) << refused;
        EXPECT_EQ(host().addParamCalls, refused);
        EXPECT_EQ(host().outData().num_params, refused + 1);
        EXPECT_EQ(host().leakReport(), std::vector<std::string>{}) << "a refused default handle is freed";
    }

    host().config = {};
    // A failed custom-UI registration stops after the single add_param for Info, so num_params is
    // 2.
    host().config.failRegisterUi = true;
    EXPECT_EQ(host().paramsSetup(), host().config.hostError);
    EXPECT_EQ(host().addParamCalls, 1) << "no project parameter after a failed Info button";
    EXPECT_EQ(host().outData().num_params, 2);

    host().config = {};
    // In another application, the parameter set-up succeeds without sending a single control.
    host().config.applId = PF_FourCharCode("PrMr");
    EXPECT_EQ(host().paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host().addParamCalls, 0);
    EXPECT_EQ(host().outData().num_params, 0);

    // A host without the handle suite: the ghost group cannot be made and
    // nothing after it is sent.
    host().config = {};
    // Without the handle suite, the controls before Ghosts List are sent and Ghosts List itself is
    // not. That gives ghostsList - 1 calls, and num_params equals ghostsList once the input layer
    // is counted.
    host().config.missingSuites = {"PF Handle Suite"};
    size_t before = host().messages.size();
    EXPECT_NE(host().paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host().addParamCalls, ghostsList - 1);
    EXPECT_EQ(host().outData().num_params, ghostsList);
    EXPECT_EQ(host().countMessages(ErrorLevel, "Handle Creation", "Adding GhostGroup: Handle Suite 2 is not available...",
                                   before),
              1u);
    // A full set-up at the end leaves the shared instance with every control for the tests that
    // follow.
    host().config = {};
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
}

// ---------------------------------------------------------------------------
// The ghost group's handles

class ArbitraryDataTest : public SessionTest {
protected:
    // Each test starts with a new parameter set-up, so the ghost group's value and default handles
    // are the ones that this set-up made.
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
        index = host().indexOf("Ghosts List");
        ASSERT_GT(index, 0);
    }
    // Indexes the host's parameters on every call instead of keeping a reference, so it always
    // sees the current vector after any later set-up.
    PF_ParamDef& control() { return host().parameters[index].def; }

    int index = 0;
};

TEST_F(ArbitraryDataTest, TheDefaultIsCompactJsonAndOneNul)
{
    // The default handle holds JSON text followed by a NUL.
    std::string bytes = host().handleBytes(control().u.arb_d.dephault);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    std::string text = bytes.substr(0, bytes.size() - 1);
    EXPECT_EQ(text.find('\0'), std::string::npos) << "exactly one NUL";
    nlohmann::json group = nlohmann::json::parse(text);
    // nlohmann::json keeps object keys sorted by default. Equality with dump() therefore also
    // requires the stored keys to be in sorted order, besides the text having no whitespace.
    EXPECT_EQ(group.dump(), text) << "compact: no indentation, no line breaks";
    EXPECT_TRUE(group.contains("ghosts"));
    // The host's value is a copy made by the plug-in.
    EXPECT_EQ(host().handleBytes(control().u.arb_d.value), bytes);
}

TEST_F(ArbitraryDataTest, FlattenUnflattenCompareAndCopy)
{
    PF_Handle value = control().u.arb_d.value;
    uint64_t size = 0;
    // The flat size equals the handle's own size, the trailing NUL included.
    ASSERT_EQ(host().flatSize(index, value, &size), PF_Err_NONE);
    EXPECT_EQ(size, host().handleSize(value));
    // Flattened into a buffer of exactly the reported size.
    std::string flat(size, '\0');
    ASSERT_EQ(host().flatten(index, value, size, flat.data()), PF_Err_NONE);
    EXPECT_EQ(flat, host().handleBytes(value));
    PF_Handle restored = nullptr;
    ASSERT_EQ(host().unflatten(index, size, flat.data(), &restored), PF_Err_NONE);
    EXPECT_EQ(host().handleBytes(restored), host().handleBytes(value)) << "byte for byte, the NUL included";

    struct Case {
        std::string a;
        std::string b;
        int32_t result;
        bool locked;
    };
    // The locked column records whether handle a was locked. Pairs of different lengths are
    // decided without locking; equal lengths, even two empty ones, are locked and compared.
    const Case cases[] = {
        {"abc", "abcd", PF_ArbCompare_NOT_EQUAL, false},
        {"", "x", PF_ArbCompare_NOT_EQUAL, false},
        {"abcd", "abcd", PF_ArbCompare_EQUAL, true},
        {"abcd", "abce", PF_ArbCompare_NOT_EQUAL, true},
        {"", "", PF_ArbCompare_EQUAL, true},
    };
    for (const Case& c : cases) {
        PF_Handle a = host().newHandle(c.a);
        PF_Handle b = host().newHandle(c.b);
        int32_t result = -1;
        EXPECT_EQ(host().compareHandles(index, a, b, &result), PF_Err_NONE);
        EXPECT_EQ(result, c.result) << c.a << " / " << c.b;
        EXPECT_EQ(host().lockCalls(a) > 0, c.locked) << c.a << " / " << c.b;
        // Both handles are disposed through the plug-in at the end of each case.
        host().disposeHandle(index, a);
        host().disposeHandle(index, b);
    }
    // The restored handle compares equal to the value it was flattened from.
    int32_t result = -1;
    EXPECT_EQ(host().compareHandles(index, value, restored, &result), PF_Err_NONE);
    EXPECT_EQ(result, PF_ArbCompare_EQUAL);

    PF_Handle copy = nullptr;
    ASSERT_EQ(host().copyHandle(index, restored, &copy), PF_Err_NONE);
    // The copy is a new handle, not the source returned again.
    EXPECT_NE(copy, restored);
    EXPECT_EQ(host().handleBytes(copy), host().handleBytes(restored));
    host().disposeHandle(index, copy);
    host().disposeHandle(index, restored);
}

TEST_F(ArbitraryDataTest, AForeignRefconLeavesEverythingAlone)
{
    // A refcon that is not the ghost group's. Every selector must return no error and leave its
    // outputs alone.
    void* foreign = reinterpret_cast<void*>(uintptr_t{0x1234});
    PF_Handle value = control().u.arb_d.value;
    // Live handle count and lock calls taken beforehand, to show that the foreign refcon made,
    // freed and locked nothing.
    size_t handles = host().liveHandles();
    int locks = host().lockCalls(value);
    // Sentinel values 0xBAD, 777 and a buffer of '#', each checked unchanged below.
    PF_Handle untouched = reinterpret_cast<PF_Handle>(uintptr_t{0xBAD});
    uint64_t size = 777;
    int32_t compared = 777;
    std::string buffer(64, '#');
    EXPECT_EQ(host().copyHandle(index, value, &untouched, foreign), PF_Err_NONE);
    EXPECT_EQ(host().flatSize(index, value, &size, foreign), PF_Err_NONE);
    EXPECT_EQ(host().flatten(index, value, buffer.size(), buffer.data(), foreign), PF_Err_NONE);
    EXPECT_EQ(host().unflatten(index, 3, "abc", &untouched, foreign), PF_Err_NONE);
    EXPECT_EQ(host().compareHandles(index, value, value, &compared, foreign), PF_Err_NONE);
    // A dispose with the foreign refcon must leave the instance's value handle in place, since the
    // later checks still read it.
    EXPECT_EQ(host().disposeHandle(index, value, foreign), PF_Err_NONE);
    EXPECT_EQ(untouched, reinterpret_cast<PF_Handle>(uintptr_t{0xBAD}));
    EXPECT_EQ(size, 777u);
    EXPECT_EQ(compared, 777);
    EXPECT_EQ(buffer, std::string(64, '#'));
    EXPECT_EQ(host().liveHandles(), handles) << "nothing made, nothing freed";
    EXPECT_EQ(host().lockCalls(value), locks);
}

TEST_F(ArbitraryDataTest, UnimplementedSelectorsSaySoAndMakeNothing)
{
    // Five selectors with no implementation. Each returns no error, sets its text as the return
    // message, logs it once at error level and makes no handle.
    const std::pair<int32_t, const char*> selectors[] = {
        {PF_Arbitrary_NEW_FUNC, "PF_Arbitrary_NEW_FUNC is not implemented yet."},
        {PF_Arbitrary_INTERP_FUNC, "PF_Arbitrary_INTERP_FUNC is not implemented yet."},
        {PF_Arbitrary_PRINT_SIZE_FUNC, "PF_Arbitrary_PRINT_SIZE_FUNC is not implemented yet."},
        {PF_Arbitrary_PRINT_FUNC, "PF_Arbitrary_PRINT_FUNC is not implemented yet."},
        {PF_Arbitrary_SCAN_FUNC, "PF_Arbitrary_SCAN_FUNC is not implemented yet."},
    };
    for (const auto& [selector, text] : selectors) {
        PF_Handle made = nullptr;
        PF_ArbParamsExtra extra{};
        extra.which_function = selector;
        // Fills the new_func member of the union with the ghost group's refcon and an output slot
        // that must stay null.
        extra.u.new_func.refconPV = control().u.arb_d.refconPV;
        extra.u.new_func.arbPH = &made;
        size_t handles = host().liveHandles();
        size_t before = host().messages.size();
        EXPECT_EQ(host().arbitrary(extra), PF_Err_NONE) << text;
        EXPECT_EQ(host().returnMessage(), text);
        EXPECT_EQ(host().countMessages(ErrorLevel, "", text, before), 1u);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(host().liveHandles(), handles);
    }
}

TEST_F(ArbitraryDataTest, BadBytesAndHandlesAreReportedNeverOverrun)
{
    // Whatever a project file held comes back byte for byte; reading it is
    // the transfer's business.
    std::string large(8 << 20, 'g');
    // JSON without a NUL, cut-off JSON, plain text, nothing, and 8 << 20 = 8388608 bytes: each is
    // restored unchanged, whatever its size.
    const std::string stored[] = {"{\"Group Name\": \"no NUL\"}", "{\"Group Na", "not JSON at all", "", large};
    for (const std::string& bytes : stored) {
        PF_Handle restored = nullptr;
        ASSERT_EQ(host().unflatten(index, bytes.size(), bytes.data(), &restored), PF_Err_NONE);
        EXPECT_EQ(host().handleBytes(restored), bytes);
        host().disposeHandle(index, restored);
    }

    struct Case {
        const char* what;
        std::function<PF_Err()> call;
        const char* message;
    };
    PF_Handle value = control().u.arb_d.value;
    // Made with false as the second argument. The cases below expect the plug-in to report this
    // handle's data as null when it locks it.
    PF_Handle unlockable = host().newHandle("locked away", false);
    // The same length as the text above, 11 bytes, so the compare goes past the length check and
    // locks both handles.
    PF_Handle other = host().newHandle("locked aw@y");
    // Eight '#' bytes; each case checks that none of them changed.
    std::string small(8, '#');
    PF_Handle copy = nullptr;
    int32_t compared = -1;
    const Case cases[] = {
        {"flatten into a smaller buffer", [&] { return host().flatten(index, value, small.size(), small.data()); },
         "Glimmerdrome Flatten handle: The buffer is smaller than the data."},
        {"flatten a null handle", [&] { return host().flatten(index, nullptr, small.size(), small.data()); },
         "Glimmerdrome Flatten handle: Source Data is null."},
        {"flatten an unlockable handle", [&] { return host().flatten(index, unlockable, small.size(), small.data()); },
         "Glimmerdrome Flatten handle: Source Data is null."},
        {"copy a null handle", [&] { return host().copyHandle(index, nullptr, &copy); },
         "Glimmerdrome Copy handle: Source Handle is null."},
        {"copy an unlockable handle", [&] { return host().copyHandle(index, unlockable, &copy); },
         "Glimmerdrome Copy handle: Source Data is null."},
        {"compare with an unlockable handle", [&] { return host().compareHandles(index, other, unlockable, &compared); },
         "Glimmerdrome Compare handle: A or B Data is null."},
    };
    for (const Case& c : cases) {
        size_t before = host().messages.size();
        // Every failure here answers PF_Err_OUT_OF_MEMORY, with its own text both as the return
        // message and as one error-level message.
        EXPECT_EQ(c.call(), PF_Err_OUT_OF_MEMORY) << c.what;
        EXPECT_EQ(host().returnMessage(), c.message) << c.what;
        EXPECT_EQ(host().countMessages(ErrorLevel, "", c.message, before), 1u) << c.what;
        EXPECT_EQ(small, std::string(8, '#')) << c.what << ": nothing written past or into the buffer";
        // A handle made before the failure belongs to the host.
        if (copy) {
            host().disposeHandle(index, copy);
            copy = nullptr;
        }
    }
    host().disposeHandle(index, unlockable);
    host().disposeHandle(index, other);

    // Without the handle suite every data case answers an error and says why.
    host().config.missingSuites = {"PF Handle Suite"};
    // size starts at 5 and must still be 5, so a failed flatSize writes nothing.
    uint64_t size = 5;
    size_t before = host().messages.size();
    EXPECT_NE(host().flatSize(index, value, &size), PF_Err_NONE);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(host().returnMessage(), "Handle Suite 2 is not available...");
    EXPECT_EQ(host().countMessages(ErrorLevel, "", "Handle Suite 2 is not available...", before), 1u);
}

TEST_F(ArbitraryDataTest, TheGroupSurvivesAProjectSaveAndRestore)
{
    // Saved under the session root's output folder.
    fs::path project = session().root / "output" / "project.bin";
    std::string before = host().handleBytes(control().u.arb_d.value);
    ASSERT_TRUE(host().saveProject(project));
    // The value is replaced first, so the restore has to put the saved bytes back.
    host().setArbitraryValue(index, host().newHandle("something else"));
    ASSERT_TRUE(host().restoreProject(project));
    EXPECT_EQ(host().handleBytes(control().u.arb_d.value), before);
    int32_t result = -1;
    // The restored value also compares equal to the default handle.
    EXPECT_EQ(host().compareHandles(index, control().u.arb_d.value, control().u.arb_d.dephault, &result), PF_Err_NONE);
    EXPECT_EQ(result, PF_ArbCompare_EQUAL);
}

// ---------------------------------------------------------------------------

TEST(SetUpFailure, AMissingFolderOrPluginPathIsReported)
{
    // A fresh root made with its letters folder left out.
    fs::path root = testhost::makeTestRoot("missing letters", {.missingFolder = "letters"});
    auto host = openHost(root);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host->outData().my_version, 0x88401u) << "the words are set before the set-up runs";
    EXPECT_TRUE(testhost::setupFailed(*host));
    const std::string reason = "Letters Directory: " + (root / "letters").string() + " does not exist.";
    EXPECT_EQ(host->boxes.size(), 0u) << "no box holds the host's thread";
    EXPECT_EQ(host->returnMessage(), reason);
    // Renders will ask the user to read the log: it is there, with the reason
    // and what came before it.
    std::vector<fs::path> logs;
    // Exactly one file in log/, which is read whole.
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "log"))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    std::ifstream logFile(logs.front());
    const std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("[Host Version] After Effects Effect API 13.28"), std::string::npos) << logged;
    // The reason follows a closing bracket and ends its line.
    EXPECT_NE(logged.find("] " + reason + "\n"), std::string::npos) << logged;

    // The folder name has 201 characters; with /bin/ that makes 206 UTF-16 units, and 54 'f' units
    // fill it to PF_PLATFORM_PATH_UNITS, 260 as the case name says, with no terminator. The file
    // then sits at longFolder/bin/fff…, so two levels up is longFolder itself.
    const std::string longFolder = "/" + std::string(200, 'd');
    std::u16string unterminated = testhost::utf16FromUtf8(longFolder + "/bin/");
    unterminated += std::u16string(PF_PLATFORM_PATH_UNITS - unterminated.size(), u'f');
    struct Case {
        const char* what;
        std::optional<std::u16string> path;
        bool fails;
        bool unreadable;
    };
    // Refused means the host call fails; "not UTF-16" holds a lone high surrogate, 0xD800. Only
    // these first two cases produce the folder-path popup, while every case still ends its set-up
    // with the initialization error.
    const Case cases[] = {
        {"refused by the host", std::nullopt, true, true},
        {"not UTF-16", std::u16string(u"/a/") + char16_t(0xD800) + u"/bin/x.so", false, true},
        {"empty", std::u16string(), false, false},
        {"260 units without a terminator", unterminated, false, false},
    };
    for (const Case& c : cases) {
        host->config.pluginPath = c.path;
        host->config.pluginPathFails = c.fails;
        size_t before = host->messages.size();
        // Each set-up with a bad plug-in path still answers PF_Err_NONE; the failure shows only in
        // the messages.
        EXPECT_EQ(host->globalSetup(), PF_Err_NONE) << c.what;
        EXPECT_EQ(host->countMessages(ErrorPopupLevel, "Plugin Folder Path", "Could not get the plugin folder path.",
                                      before),
                  c.unreadable ? 1u : 0u)
            << c.what;
        EXPECT_EQ(host->countMessages(ErrorLevel, "Initialization", "Could not complete Glimmerdrome Initialization.",
                                      before),
                  1u)
            << c.what;
    }
    // All 260 units were read: the root is the folder two levels up.
    EXPECT_GE(host->countMessages(ErrorPopupLevel, "Verifying Paths", "Root Path: " + longFolder + " does not exist."),
              1u);
    // No host-side problems after all five set-ups.
    EXPECT_EQ(host->problems(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Renders through the plug-in file

class RenderTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Renders need the After Effects set-up from session() to have succeeded.
        ASSERT_EQ(session().setup, PF_Err_NONE);
        // Sets up parameters only when Info is not found, that is, when no earlier test in this
        // process has set them up.
        if (host().indexOf("Info") == 0) {
            ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
        }
        host().layers.clear();
        // Clears the host's layers and resets every layer control to layer id 0, so an override
        // assigned in one test is not seen by the next.
        for (size_t index = 1; index < host().parameters.size(); ++index)
            if (host().parameters[index].def.param_type == PF_Param_LAYER)
                host().parameters[index].def.u.ld.layer_id = 0;
        // The engine works at the layer's size; the host asks for 256 x 144.
        host().config.layerWidth = 512;
        host().config.layerHeight = 288;
        setOutputSelection(OutputCompositeChoice);
        // PNG files go under GLIMMERDROME_TEST_OUTPUT/plugin-renders.
        fs::create_directories(outputFolder());
    }
    static fs::path outputFolder() { return fs::path(GLIMMERDROME_TEST_OUTPUT) / "plugin-renders"; }

    void setOutputSelection(int choice)
    {
        // .at throws if the index is out of range.
        host().parameters.at(host().indexOf("Output Selection")).def.u.pd.value = choice;
    }

    // A warm picture with a bright corner, so that an upside-down or
    // channel-swapped output shows.
    static std::shared_ptr<testhost::HostWorld> pictureLayer(PF_PixelFormat format, int padding)
    {
        // Red ramps from 0.2 to 0.8 across and blue from 0 to 0.3 down, and the top-left 128 × 72
        // corner is lifted. At (0, 0) the pixel is 0.4, 0.95, 0.7 with alpha 1.
        auto world = testhost::makeWorld(format, 512, 288, padding);
        for (int y = 0; y < 288; ++y)
            for (int x = 0; x < 512; ++x) {
                float glow = (x < 128 && y < 72) ? 1.0f : 0.0f;
                testhost::writePixel(*world, x, y, {0.2f + 0.6f * x / 511.0f + glow * 0.2f, 0.15f + glow * 0.8f,
                                                    0.3f * y / 287.0f + glow * 0.7f, 1.0f});
            }
        return world;
    }

    // Output Selection choice numbers: 1 is Background and 11 is Composite, in the order of its
    // choice names.
    static constexpr int OutputBackgroundChoice = 1;
    static constexpr int OutputCompositeChoice = 11;
};

const char* formatName(PF_PixelFormat format)
{
    // Short names for PNG files and traces; every format other than the 64- and 128-bit ones reads
    // as argb.
    return format == PF_PixelFormat_ARGB128 ? "ae32" : format == PF_PixelFormat_ARGB64 ? "ae16" : "argb";
}

TEST_F(RenderTest, WorkerThreadsRenderEveryDepthWithAndWithoutOverrides)
{
    // One input layer, 16 bits per channel with 24 bytes of row padding, shared by all three jobs
    // in both rounds.
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB64, 24));
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    for (bool overrides : {false, true}) {
        if (overrides) {
            // A bright smudge picture as lens dirt, 8-bit with padded rows.
            auto dirt = testhost::makeWorld(PF_PixelFormat_ARGB32, 200, 120, 12);
            // A radial falloff: 1 at the centre (100, 60), reaching 0 at 60 pixels out.
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x) {
                    float d = std::hypot(x - 100.0f, y - 60.0f) / 60.0f;
                    float v = std::max(0.0f, 1.0f - d);
                    testhost::writePixel(*dirt, x, y, {v, v, v, 1.0f});
                }
            // In the second round, this picture replaces the generated lens dirt.
            host().assignLayer(host().indexOf("Lens Dirt Generator Override"), dirt);
        }
        std::vector<testhost::RenderJob> jobs(std::size(formats));
        for (size_t i = 0; i < jobs.size(); ++i)
            jobs[i].output = testhost::makeWorld(formats[i], 256, 144, 8 * static_cast<int>(i));
        host().renderConcurrently(jobs);
        for (size_t i = 0; i < jobs.size(); ++i) {
            const testhost::RenderJob& job = jobs[i];
            SCOPED_TRACE(std::string(formatName(formats[i])) + (overrides ? " with overrides" : ""));
            EXPECT_EQ(job.preRender, PF_Err_NONE);
            EXPECT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
            EXPECT_TRUE(job.preRenderDataDeleted);
            // Every pixel checkout was matched by a check-in.
            EXPECT_EQ(job.checkinPixelsCalls, job.checkoutPixelsCalls);
            fs::path png = outputFolder() / (std::string("render-") + formatName(formats[i]) +
                                             (overrides ? "-dirt" : "") + ".png");
            // PNGs are written for inspection, one per format and round.
            EXPECT_TRUE(testhost::writeWorldPng(*job.output, png)) << png;
            // Every pixel written, none left as the host's garbage.
            double sum = 0;
            // Every channel must be finite and the colour sum must be above zero, so no pixel kept
            // a NaN or infinite value and the frame is not black.
            for (int y = 0; y < 144; ++y)
                for (int x = 0; x < 256; ++x) {
                    std::array<float, 4> p = testhost::readPixel(*job.output, x, y);
                    for (float v : p)
                        ASSERT_TRUE(std::isfinite(v));
                    sum += p[0] + p[1] + p[2];
                }
            EXPECT_GT(sum, 0.0) << "a flare, not black";
        }
        // The three depths show the same picture.
        for (int y = 0; y < 144; y += 7)
            for (int x = 0; x < 256; x += 9) {
                // The 8-bit and float outputs are sampled every 7 rows and 9 columns. Float values
                // are clamped to 0–1 first, because 8 bits cannot hold more, and 0.02 allows about
                // 5 of 255 steps.
                std::array<float, 4> a = testhost::readPixel(*jobs[0].output, x, y);
                std::array<float, 4> b = testhost::readPixel(*jobs[2].output, x, y);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(a[c], std::clamp(b[c], 0.0f, 1.0f), 0.02f) << x << ", " << y << " channel " << c;
            }
    }
}

TEST_F(RenderTest, TheBackgroundComesBackAsItWentInInEveryDepth)
{
    // The background choice, with a layer the same 256 × 144 size as the output.
    setOutputSelection(OutputBackgroundChoice);
    host().config.layerWidth = 256;
    host().config.layerHeight = 144;
    struct Case {
        PF_PixelFormat format;
        std::array<float, 4> value; // red, green, blue, alpha
    };
    const Case cases[] = {
        {PF_PixelFormat_ARGB128, {2.0f, -1.0f, 0.0f, 0.5f}},
        {PF_PixelFormat_ARGB64, {1.0f, 0.0f, 1.0f, 1.0f}},
        {PF_PixelFormat_ARGB32, {128 / 255.0f, 1 / 255.0f, 254 / 255.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatName(c.format));
        auto layer = testhost::makeWorld(c.format, 256, 144, 20);
        // A checkerboard: pixels with odd x + y get the case's value, and the others are opaque
        // black.
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 256; ++x)
                testhost::writePixel(*layer, x, y, (x + y) % 2 ? c.value : std::array<float, 4>{0, 0, 0, 1});
        // Float pixels are stored directly as PF_PixelFloat in alpha, red, green, blue order, so
        // values such as 2.0 and -1.0 go in exactly as given.
        if (c.format == PF_PixelFormat_ARGB128)
            for (int y = 0; y < 144; ++y)
                for (int x = 0; x < 256; ++x)
                    if ((x + y) % 2)
                        reinterpret_cast<PF_PixelFloat*>(layer->storage.data() +
                                                         static_cast<size_t>(y) * layer->world.rowbytes)[x] = {
                            c.value[3], c.value[0], c.value[1], c.value[2]};
        host().assignLayer(0, layer);
        testhost::RenderJob job;
        job.output = testhost::makeWorld(c.format, 256, 144, 4);
        host().renderFrame(job);
        ASSERT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
        for (int y = 0; y < 144; ++y) {
            const uint8_t* in = layer->storage.data() + static_cast<size_t>(y) * layer->world.rowbytes;
            const uint8_t* out = job.output->storage.data() + static_cast<size_t>(y) * job.output->world.rowbytes;
            // Rows are compared byte for byte first. Only a differing row is checked pixel by
            // pixel: exactly for 8-bit, and within 0.001 for the other depths.
            if (std::memcmp(in, out, 256 * testhost::pixelBytes(c.format)) != 0) {
                for (int x = 0; x < 256; ++x) {
                    std::array<float, 4> a = testhost::readPixel(*layer, x, y);
                    std::array<float, 4> b = testhost::readPixel(*job.output, x, y);
                    // Scaling samples between texels: floats and half floats
                    // keep a trace of their neighbours, bytes round it away.
                    for (int channel = 0; channel < 4; ++channel)
                        ASSERT_NEAR(a[channel], b[channel], c.format == PF_PixelFormat_ARGB32 ? 0.0f : 1e-3f)
                            << "pixel " << x << ", " << y << " channel " << channel;
                }
            }
        }
    }
}

TEST_F(RenderTest, BadWorldsAndMissingHostServicesFailWithTheirCodes)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    struct Case {
        const char* what;
        std::function<void(testhost::RenderJob&)> prepare;
        PF_Err result;
        std::string message;
    };
    // The message for an output 1919 pixels wide against a 1920 × 1080 request.
    const std::string mismatch =
        "Cannot convert Texture to PF_LayerDef, texture and layer dimensions do not match: 1920x1080 vs 1919x1080";
    // Cases with an empty message check only the code, here 7, and that the output stays
    // untouched.
    const Case cases[] = {
        {"a world one pixel narrower than the request",
         [](testhost::RenderJob& job) {
             // The layer is 1920 × 1080 to match the request; the output is one pixel narrower.
             host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 1920, 1080));
             job.request = {0, 0, 1920, 1080};
             job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 1919, 1080);
         },
         PF_Err_BAD_CALLBACK_PARAM, mismatch},
        {"no world suite", [](testhost::RenderJob&) { host().config.missingSuites = {"PF World Suite"}; },
         PF_Err_MISSING_SUITE, "World Suite 2 is not available..."},
        {"an unknown format",
         [](testhost::RenderJob& job) { job.output = testhost::makeWorld(PF_FourCharCode("yuv4"), 256, 144); },
         PF_Err_BAD_PIXEL_FORMAT, "Unsupported pixel format"},
        {"no output world", [](testhost::RenderJob& job) { job.output = nullptr; }, PF_Err_OUT_OF_MEMORY,
         "Cannot convert Texture to PF_LayerDef, layer or layer data is null"},
        {"no pixels from the host", [](testhost::RenderJob&) { host().config.pixelDataMissing = true; },
         PF_Err_OUT_OF_MEMORY, "Layer to Texture: Could not get pixel data from layer"},
        {"no memory for a handle", [](testhost::RenderJob&) { host().config.refuseHandlesFrom = 1000; },
         PF_Err_OUT_OF_MEMORY, "Layer to Texture: Could not allocate enough memory"},
        {"a refused pixel checkout", [](testhost::RenderJob&) { host().config.failCheckoutPixelsCall = 3; }, 7, ""},
        {"a refused pixel check-in", [](testhost::RenderJob&) { host().config.failCheckinPixelsCall = 2; }, 7, ""},
        {"a refused output checkout", [](testhost::RenderJob&) { host().config.refuseOutput = true; }, 7, ""},
        {"rows shorter than the width",
         [](testhost::RenderJob&) {
             auto short_rows = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
             // 100 bytes per row cannot hold 256 ARGB32 pixels, which need 1024 bytes.
             short_rows->world.rowbytes = 100;
             host().config.layerWidth = 256;
             host().config.layerHeight = 144;
             host().assignLayer(0, short_rows);
         },
         PF_Err_BAD_CALLBACK_PARAM, "Layer to Texture: The rows of 100 bytes cannot hold the layer's width of 256 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults plus the 512 × 288 layer, so prepare changes only
        // what the case is about.
        host().config = {};
        host().config.layerWidth = 512;
        host().config.layerHeight = 288;
        host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
        testhost::RenderJob job;
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
        c.prepare(job);
        // A copy of the output's bytes before the render, used to check that a failure writes
        // nothing.
        std::vector<uint8_t> untouched = job.output ? job.output->storage : std::vector<uint8_t>{};
        size_t before = host().messages.size();
        host().renderFrame(job);
        EXPECT_EQ(job.render, c.result);
        if (!c.message.empty()) {
            EXPECT_EQ(host().countMessages(ErrorLevel, "", c.message, before), 1u);
            EXPECT_EQ(std::string(job.out.return_msg), c.message);
        }
        // Only failing renders are checked for an untouched output.
        if (job.output && c.result != PF_Err_NONE) {
            EXPECT_EQ(job.output->storage, untouched) << "a failed render writes nothing";
        }
        // Whatever the failure, every pixel checked out has been checked in again.
        EXPECT_EQ(job.pixelsOut, 0) << "what was checked out is checked in";
    }
    host().config = {};
}

// The centre of the brightest pixels of a world (those within a fifth of the
// brightest), as fractions of its width and height.
std::array<double, 2> lightCentre(const testhost::HostWorld& world)
{
    const int width = world.world.width;
    const int height = world.world.height;
    std::vector<float> brightness(static_cast<size_t>(width) * height);
    float brightest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::array<float, 4> p = testhost::readPixel(world, x, y);
            // Brightness is red + green + blue, so an opaque white pixel counts 3.
            float value = p[0] + p[1] + p[2];
            brightness[static_cast<size_t>(y) * width + x] = value;
            brightest = std::max(brightest, value);
        }
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float value = brightness[static_cast<size_t>(y) * width + x];
            if (value < brightest * 0.8f)
                continue;
            // Weights pixel centres, x + 0.5: a single bright pixel at x = 0 in a world 4 pixels
            // wide gives 0.5 / 4 = 0.125.
            sumX += (x + 0.5) * value;
            sumY += (y + 0.5) * value;
            weight += value;
        }
    // When no pixel has any brightness, as in an all-black world, the result is -1, -1, which the
    // tolerance checks then fail.
    if (weight <= 0)
        return {-1, -1};
    return {sumX / weight / width, sumY / weight / height};
}

// A new instance of the effect on layers of several shapes, rendered at full
// and at half resolution: its first frame shows the light at 73 % across and
// 28 % down, and the frame is written whole.
TEST_F(RenderTest, ANewEffectShowsTheLightWhereItsDefaultPutsIt)
{
    struct Case {
        int width;
        int height;
        PF_RationalScale downsample;
    };
    // A landscape layer, a portrait layer, and a 640 × 360 layer rendered at half size, 320 × 180.
    const Case cases[] = {{512, 288, {1, 1}}, {288, 512, {1, 1}}, {640, 360, {1, 2}}};
    for (const Case& c : cases) {
        const int width = c.width * c.downsample.num / c.downsample.den;
        const int height = c.height * c.downsample.num / c.downsample.den;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " rendered at " +
                     std::to_string(width) + "x" + std::to_string(height));
        host().config.layerWidth = c.width;
        host().config.layerHeight = c.height;
        host().config.downsampleX = host().config.downsampleY = c.downsample;
        // The layer is made at the rendered size and filled opaque black, so any light in the
        // output comes from the effect.
        host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                testhost::writePixel(*host().layers[0], x, y, {0, 0, 0, 1});
        // Instance 1 is new, so its parameters start from the defaults. Instance 0 is selected
        // again and instance 1 closed before any ASSERT can return early, which keeps the shared
        // instance current for later tests.
        host().selectInstance(1);
        ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
        setOutputSelection(OutputCompositeChoice);
        testhost::RenderJob job;
        job.request = {0, 0, width, height};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, width, height, 8);
        host().renderFrame(job);
        host().selectInstance(0);
        host().closeInstance(1);
        ASSERT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t bytes = 0;
                // Reads each output pixel as 4 ARGB32 bytes, stepping rows by the padded row
                // length.
                std::memcpy(&bytes, job.output->storage.data() + static_cast<size_t>(y) * job.output->world.rowbytes + 4 * x, 4);
                ASSERT_NE(bytes, 0xCDCDCDCDu) << "pixel " << x << ", " << y << " left as it was";
            }
        const std::array<double, 2> light = lightCentre(*job.output);
        // The light must lie within 0.03 of the default's 73 % across and 28 % down, on every
        // shape and scale.
        EXPECT_NEAR(light[0], 0.73, 0.03);
        EXPECT_NEAR(light[1], 0.28, 0.03);
        EXPECT_TRUE(testhost::writeWorldPng(*job.output, outputFolder() / ("new-effect-" + std::to_string(c.width) + "x" +
                                                                         std::to_string(c.height) + "-at-" +
                                                                         std::to_string(width) + ".png")));
    }
}

// The host hands the pre-render data back with the render command on
// another thread: the frame is the one a render on one thread gives.
TEST_F(RenderTest, PreRenderAndRenderOnDifferentThreadsGiveTheSameFrame)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    testhost::RenderJob together;
    testhost::RenderJob apart;
    // The two jobs differ only in the thread that sends the render command.
    apart.renderOnAnotherThread = true;
    for (testhost::RenderJob* job : {&together, &apart}) {
        // Both jobs use the same 200 × 120 request and 4 bytes of row padding.
        job->request = {0, 0, 200, 120};
        job->output = testhost::makeWorld(PF_PixelFormat_ARGB32, 200, 120, 4);
        host().renderFrame(*job);
        ASSERT_EQ(job->render, PF_Err_NONE) << job->out.return_msg;
        // The pre-render data is deleted in both cases.
        EXPECT_TRUE(job->preRenderDataDeleted);
    }
    // The two outputs are equal byte for byte.
    EXPECT_EQ(apart.output->storage, together.output->storage);
}

TEST_F(RenderTest, InfoOpensTheInterfaceWhileRendersWaitForIt)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    host().windowCalls.clear();
    testhost::RenderJob job;
    job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
    std::vector<testhost::RenderJob> jobs;
    std::atomic<bool> renderFinished{false};
    std::atomic<bool> commandReturned{false};
    // Starts true, so a user thread that never reaches the check makes the test fail.
    bool finishedWhileOpen = true;
    const fs::path shot = outputFolder() / "interface-from-host.png";
    fs::remove(shot);

    // The user's side: look at the window, start a render, close the window.
    std::thread user([&] {
        // Xvfb starts the pointer at the screen's centre, which rests on the
        // output view and opens its magnifier: put it below the window.
        SDL_WarpMouseGlobal(1279, 799);
        // The first frames compile the interface's pipelines on a CPU device.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // Takes a screenshot of the root window with the import command; the test expects that
        // command to exit with 0.
        std::string command = "import -window root '" + shot.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::thread render([&] {
            // Started while the window is open.
            host().renderDetached(job);
            renderFinished = true;
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Read one second after the render started; false means the render was still waiting.
        finishedWhileOpen = renderFinished;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // The window is closed by pushing SDL_QUIT, after which the Info command on the test
        // thread returns.
        SDL_PushEvent(&quit);
        render.join();
    });
    PF_UserChangedParamExtra extra{host().indexOf("Info")};
    // Runs on the test thread while the user thread acts on the window.
    PF_Err result = host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra);
    commandReturned = true;
    user.join();

    EXPECT_EQ(result, PF_Err_NONE) << host().returnMessage();
    EXPECT_FALSE(finishedWhileOpen) << "a render waits while the window is open";
    EXPECT_TRUE(renderFinished);
    EXPECT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
    ASSERT_GE(host().windowCalls.size(), 4u);
    std::vector<std::string> calls;
    // Title-bar calls are left out and only the first word of each call is kept, so the sequence
    // does not depend on the theme or the window number.
    for (const std::string& call : host().windowCalls)
        if (call.rfind("dark title bar", 0) != 0 && call.rfind("light title bar", 0) != 0)
            calls.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(calls, (std::vector<std::string>{"owner", "disable", "raise", "enable"}));
    EXPECT_EQ(host().windowCalls.back(), "enable 4242");
    // The screenshot file exists after the run.
    EXPECT_TRUE(fs::exists(shot)) << shot;
}

// What a user does inside the window: one key with its modifiers, the way
// the window system delivers it, then the window closed. The interface reads
// the modifiers from SDL's own state when a frame takes the key, and the key
// waits until the window shows, so that the focus it gets cannot reset them.
void pressKeyThenClose(SDL_Scancode key, Uint16 modifiers)
{
    // Waits up to 600 × 100 ms, 60 s in all, for the window to show, then one second more before
    // the key.
    for (int i = 0; i < 600 && !testhost::interfaceWindowShown(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // SDL_SCANCODE_UNKNOWN means no key, only the close.
    if (key != SDL_SCANCODE_UNKNOWN)
        testhost::pressKey(key, modifiers);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Opens the window as a click on "Info" does, presses the key in it and
// closes it; the host's window is raised and enabled last.
void openFromInfo(SDL_Scancode key = SDL_SCANCODE_UNKNOWN, Uint16 modifiers = KMOD_NONE)
{
    TestHost& host = *session().host;
    // change_flags are cleared, so that after the opening only the marks it set remain.
    for (testhost::HostParameter& parameter : host.parameters)
        parameter.def.uu.change_flags = 0;
    host.windowCalls.clear();
    std::thread user([&] { pressKeyThenClose(key, modifiers); });
    PF_UserChangedParamExtra extra{host.indexOf("Info")};
    PF_Err result = host.sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra);
    user.join();
    // Resets the modifier state so the pressed modifiers do not carry into the next opening or
    // test.
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(result, PF_Err_NONE) << host.returnMessage();
    ASSERT_GE(host.windowCalls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(host.windowCalls.end() - 2, host.windowCalls.end()),
              (std::vector<std::string>{"raise 4242", "enable 4242"}));
}

TEST_F(RenderTest, AnEditComesBackChangedAndTheNextOpeningCannotUndoIt)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    const int deflicker = host().indexOf("Advanced Deflicker");
    ASSERT_GT(deflicker, 0);
    const PF_Boolean before = host().parameters[deflicker].def.u.bd.value;
    // The menu's shortcut toggles the value, with an undo record.
    openFromInfo(SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LSHIFT);
    // After Ctrl+Shift+A in the window, the boolean is flipped and marked as a changed value.
    EXPECT_EQ(host().parameters[deflicker].def.u.bd.value, before ? 0 : 1);
    EXPECT_EQ(host().parameters[deflicker].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);

    // The effect applied to another layer now: its controls start from the
    // edited value.
    host().selectInstance(1);
    // Instance 1 is registered anew; its default and value both take the edited value.
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    // Copied before instance 1 is closed.
    const PF_ParamDef registered = host().parameters.at(host().indexOf("Advanced Deflicker")).def;
    host().selectInstance(0);
    host().closeInstance(1);
    EXPECT_EQ(registered.u.bd.dephault, before ? 0 : 1);
    EXPECT_EQ(registered.u.bd.value, before ? 0 : 1);

    // Undo in the next opening finds nothing from the last one, and values
    // nobody edited come back unmarked (the ghost group is always handed
    // back, so that the host takes it).
    openFromInfo(SDL_SCANCODE_Z, KMOD_LCTRL);
    // Ctrl+Z in the new opening leaves the value as edited.
    EXPECT_EQ(host().parameters[deflicker].def.u.bd.value, before ? 0 : 1);
    std::vector<std::string> marked;
    for (size_t index = 1; index < host().parameters.size(); ++index)
        if (host().parameters[index].def.uu.change_flags != 0)
            marked.push_back(host().parameters[index].def.name);
    // After that opening, Ghosts List is the only control marked.
    EXPECT_EQ(marked, std::vector<std::string>{"Ghosts List"});

    // Put back for the tests after this one.
    host().parameters[deflicker].def.u.bd.value = before;
}

// A click on "Info" only marks it changed; the host's command for the
// changed value opens the window.
TEST_F(RenderTest, AClickOnInfoOpensTheWindowThroughTheHostsFollowUp)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    host().windowCalls.clear();
    std::thread user([] { pressKeyThenClose(SDL_SCANCODE_UNKNOWN, KMOD_NONE); });
    const PF_Err result = host().click(host().indexOf("Info"));
    user.join();
    EXPECT_EQ(result, PF_Err_NONE) << host().returnMessage();
    std::vector<std::string> calls;
    for (const std::string& call : host().windowCalls)
        if (call.rfind("dark title bar", 0) != 0 && call.rfind("light title bar", 0) != 0)
            calls.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(calls, (std::vector<std::string>{"owner", "disable", "raise", "enable"}));
}

TEST_F(RenderTest, AHostWindowThatCannotBeRaisedIsStillEnabled)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    // Raising throws on the host side; openFromInfo still expects raise and enable as the last two
    // calls.
    host().config.raiseThrows = true;
    openFromInfo();
}

TEST_F(RenderTest, WithoutTheUtilitySuiteTheWindowStaysShutAndRendersGoOn)
{
    host().assignLayer(0, pictureLayer(PF_PixelFormat_ARGB32, 0));
    host().windowCalls.clear();
    host().config.missingSuites = {"AEGP Utility Suite"};
    // Cleared so that the comparison below holds only this command's texts.
    host().returnMessageTexts.clear();
    size_t before = host().messages.size();
    PF_UserChangedParamExtra extra{host().indexOf("Info")};
    EXPECT_EQ(host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra), PF_Err_MISSING_SUITE);
    // The suite's own text, then the error's, which the host shows.
    EXPECT_EQ(host().returnMessageTexts,
              (std::vector<std::string>{"Could not get the Utility Suite 6.", "Utility Suite 6 is not available..."}));
    // The out flag asks the host to display the error message.
    EXPECT_TRUE(host().outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(host().countMessages(ErrorLevel, "", "Utility Suite 6 is not available...", before), 1u);
    EXPECT_EQ(host().windowCalls, std::vector<std::string>{}) << "no owner, the host window never disabled";

    // The lock was let go: a render runs.
    host().config = {};
    // Defaults and the 512 × 288 layer again, then a render that must succeed.
    host().config.layerWidth = 512;
    host().config.layerHeight = 288;
    testhost::RenderJob job;
    job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
    host().renderFrame(job);
    EXPECT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
}

// The test host program on a root (the session's by default) with a script;
// its status and everything it printed. A run that hangs is stopped.
std::pair<int, std::string> runTestHostProgram(const std::string& environment, const fs::path& script,
                                               const std::string& options = "", fs::path root = {})
{
    if (root.empty())
        root = session().root;
    fs::create_directories(root / "output");
    // The program runs from root/output with the environment prefix. timeout sends TERM after 900
    // s and KILL 10 s later, and 2>&1 puts error output into the captured text. Paths are
    // single-quoted, so they may contain spaces, as the session root's name does.
    std::string command = std::string("cd '") + (root / "output").string() + "' && " + environment +
                          " timeout -k 10 900 '" + GLIMMERDROME_TESTHOST_PROGRAM + "' " + options + " --root '" +
                          root.string() + "' --script '" + script.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer;
    size_t read;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), read);
    // pclose returns the raw wait status, which the callers decode with WIFEXITED and WEXITSTATUS.
    return {pclose(pipe), output};
}

int exitCode(int status)
{
    // Gives -1 when the process did not exit normally, for example when killed by a signal. A run
    // stopped by timeout exits with timeout's own status, 124.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Script lines that set the host's identity, shared by the scripts below.
const char* const hostLines = "host-name After Effects\nhost-version 24.0x1\nappl-id FXTC\napi-version 13.28\n";

TEST(TestHostProgram, RunsTheReadmeSession)
{
    ASSERT_TRUE(session().host) << "the session's root";
    // Runs the session script on the session's root.
    const auto [status, output] = runTestHostProgram("", GLIMMERDROME_SESSION_SCRIPT);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    for (const char* line : {
             "exported symbols of", "property list: ", "as expected", "name \"Glimmerdrome (1.1.0)\"",
             "about: 0 \"Glimmerdrome 1.1.0 by Torvane Effects\"",
             "global set-up: 0, my_version 0x00088401, out_flags 0x02008400, out_flags2 0x08001400",
             "engine set-up: done", "\"Prevent Tiling\" id 0x0FCF1CEC", "restored copy equal",
             "render argb 256x144: pre-render 0, render 0", "render ae32 512x288: pre-render 0, render 0",
             "checkout pixels 4", "checkin pixels 5", "written: session-dirt-2-ae16.png", "session finished"})
        EXPECT_NE(output.find(line), std::string::npos) << line;
}

// A window system that can make no Vulkan window: the set-up stops at the
// graphics, before any start-up screen, and the plug-in says so.
TEST(TestHostProgram, AFailedGraphicsSetUpIsReportedByThePlugin)
{
    ASSERT_TRUE(session().host) << "the session's root";
    const fs::path script = session().root / "output" / "graphics-fail.txt";
    std::ofstream(script) << "host-name After Effects\nhost-version 24.0x1\nappl-id FXTC\napi-version 13.28\n"
                             "register\nglobal-setup\n";
    // SDL's dummy video driver.
    const auto [status, output] = runTestHostProgram("SDL_VIDEODRIVER=dummy", script);
    EXPECT_EQ(exitCode(status), 1) << output;
    for (const char* line : {"(SDL) Could not create window.", "Could not complete Glimmerdrome Initialization.",
                             "engine set-up: failed", "FAILED: the engine's set-up failed"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // Output that must be absent, because the set-up stopped before reaching it.
    for (const char* line : {"EULA", "Setup successful!"})
        EXPECT_EQ(output.find(line), std::string::npos) << line << "\n" << output;
}

// The README's command on a clone's first run, where nobody has accepted the
// licence yet, and the ways a run ends at once or fails.
TEST(TestHostProgram, TheLicenceIsAnsweredOnlyWhenAskedAndAFailedSetUpFails)
{
    ASSERT_TRUE(session().host) << "the session's root";
    struct Case {
        const char* what;
        testhost::TestRootOptions root;
        const char* options;
        int code;
        std::vector<const char*> lines;
        std::vector<const char*> absent;
    };
    // Only the first case accepts: the option answers the question and the set-up completes.
    // Without the option the run stops with 1 before the plug-in loads, also when the marker is a
    // folder. A missing letters/ folder fails the set-up even with the option.
    const Case cases[] = {
        {"the README's command on a fresh root",
         {.eulaAccepted = false},
         "--accept-licence",
         0,
         {"host: licence agreement answered with Accept (--accept-licence)", "EULA accepted!", "engine set-up: done",
          "session finished"},
         {"FAILED"}},
        // At once: the plug-in is not even loaded.
        {"without the option", {.eulaAccepted = false}, "", 1, {"run again with --accept-licence"}, {"exported symbols"}},
        // The engine takes a marker it cannot read as no answer, and would
        // wait for a click nobody makes.
        {"a marker that is a folder, without the option",
         {.eulaAccepted = false, .markerIsFolder = true},
         "",
         1,
         {"run again with --accept-licence"},
         {"exported symbols"}},
        {"without letters/", {.missingFolder = "letters"}, "--accept-licence", 1,
         {"engine set-up: failed", "FAILED: the engine's set-up failed"}, {"session finished"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A numbered root for each case, so one case's licence marker cannot reach another.
        const fs::path root = testhost::makeTestRoot("licence " + std::to_string(++number), c.root);
        const auto [status, output] = runTestHostProgram("", GLIMMERDROME_SESSION_SCRIPT, c.options, root);
        EXPECT_EQ(exitCode(status), c.code) << output;
        for (const char* line : c.lines)
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        for (const char* line : c.absent)
            EXPECT_EQ(output.find(line), std::string::npos) << line << "\n" << output;
        // Only a successful run is checked for the acceptance file.
        if (c.code == 0) {
            EXPECT_TRUE(fs::exists(root / "config" / "EULA_accepted.txt"));
        }
    }
}

// The host gives each instance's values back at its end and ends.
TEST(TestHostProgram, AScriptWithInstancesEnds)
{
    ASSERT_TRUE(session().host) << "the session's root";
    const fs::path script = session().root / "output" / "instances.txt";
    // Instances 1 and 2 are opened and instance 1 renders, then instance 0 renders again.
    std::ofstream(script) << hostLines
                          << "register\nglobal-setup\nparams-setup\ninstance 1\nparams-setup\n"
                             "layer-size 64 36\nlayer 0 argb 64 36\nrender argb 64 36 instance-1.png\n"
                             "instance 2\ninstance 0\nrender argb 64 36 instance-0.png\n";
    const auto [status, output] = runTestHostProgram("", script);
    EXPECT_EQ(exitCode(status), 0) << output;
    EXPECT_NE(output.find("session finished"), std::string::npos) << output;
}

// exit() in a host after every output was rendered and the interface was
// open: the engine ends first, releases nothing on the exiting thread, and
// the process ends within the end's bounds (the test host stops a run that
// outlasts them with status 4).
TEST(TestHostProgram, ExitEndsTheEngineFirstAndWithinItsBound)
{
    ASSERT_TRUE(session().host) << "the session's root";
    std::ostringstream before;
    before << hostLines << "register\nglobal-setup\nparams-setup\nlayer-size 64 36\nlayer 0 argb 64 36\n";
    // Each of the 11 Output Selection choices is selected and rendered once before the interface
    // opens.
    for (int output = 1; output <= 11; ++output)
        before << "popup Output_Selection " << output << "\nrender argb 64 36 exit-" << output << ".png\n";
    before << "open-interface\n";
    struct Case {
        const char* how;
        int code;
        const char* said;
    };
    // Four ways of exiting end with 0; a render that holds the lock past 10 s ends with 1.
    const Case cases[] = {
        {"idle", 0, "exit() with the engine idle"},
        {"render-apart", 0, "exit() during a render on another thread"},
        {"checkout-apart", 0, "exit() during a render on another thread, inside its parameter checkout"},
        {"in-render", 0, "exit() inside a render, on its thread"},
        {"stalled-render", 1, "held the render lock for more than 10 s at exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path script = session().root / "output" / (std::string("exit-") + c.how + ".txt");
        // Each way of exiting gets its own script: the shared lines plus its exit line.
        std::ofstream(script) << before.str() << "exit " << c.how << "\n";
        const auto [status, output] = runTestHostProgram("", script);
        EXPECT_EQ(exitCode(status), c.code) << output;
        // Every run reports the interface command's result as 0 and no host problem.
        EXPECT_NE(output.find("interface: 0"), std::string::npos) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("host PROBLEM"), std::string::npos) << output;
        if (c.code == 0) {
            EXPECT_EQ(output.find("ends without its exit handlers"), std::string::npos) << output;
        }
    }
}

} // namespace

// The plug-in's code linked into the test, driven through the test host's
// callbacks: the stand-in handlers, the return message, the path conversion,
// the index map and the ghost group's transfer, which no command reaches yet.

#include "KeptEngineValues.h"
#include "TestHost.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/WindowHost.h"
#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"
#include "plugin/CommandDispatch.h"
#include "plugin/EntryPoints.h"
#include "plugin/GhostGroupData.h"
#include "plugin/HostMessage.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/PluginFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace {

using testhost::TestHost;

// Bundles the entry function, the data entry function and the PiPL resource linked into this test
// binary, so TestHost calls them directly instead of opening a plug-in file as the set-up retry
// test does.
testhost::PluginEntryPoints linkedPlugin()
{
    return {EffectMain, PluginDataEntryFunction2, &EffectPiplResource};
}

// gtest runs SetUp once before any test. Every fixture below, including the TestHost built inside
// InProcessHost, therefore finds the paths and parameter managers in place.
class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The project catalogue reads its initial ghost group from the presets.
        setupPaths(GLIMMERDROME_TEST_ROOT);
        // Must come after setupPaths: GhostGroupInHost expects a non-empty initial group, and that
        // group is only found once the paths are set.
        createParameterManagers();
    }
};
// Initialising a namespace-scope constant registers the environment before RUN_ALL_TESTS starts.
// gtest owns the object from then on, and the pointer itself is never read again.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

TEST(CommandNames, NamedCommandsAndEveryOtherValue)
{
    // Named selectors expect their constant's name. The gaps 2 and 3, the value 25 just past the
    // last named selector, and -1 all expect the fallback text.
    const std::pair<PF_Cmd, const char*> table[] = {
        {0, "PF_Cmd_ABOUT"},
        {1, "PF_Cmd_GLOBAL_SETUP"},
        {4, "PF_Cmd_PARAMS_SETUP"},
        {9, "PF_Cmd_DO_DIALOG"},
        {11, "PF_Cmd_RENDER"},
        {13, "PF_Cmd_USER_CHANGED_PARAM"},
        {14, "PF_Cmd_UPDATE_PARAMS_UI"},
        {15, "PF_Cmd_EVENT"},
        {16, "PF_Cmd_GET_EXTERNAL_DEPENDENCIES"},
        {18, "PF_Cmd_QUERY_DYNAMIC_FLAGS"},
        {22, "PF_Cmd_ARBITRARY_CALLBACK"},
        {23, "PF_Cmd_SMART_PRE_RENDER"},
        {24, "PF_Cmd_SMART_RENDER"},
        {2, "UNKNOWN SELECTOR"},
        {3, "UNKNOWN SELECTOR"},
        {25, "UNKNOWN SELECTOR"},
        {-1, "UNKNOWN SELECTOR"},
    };
    // Streaming cmd puts the failing selector's number in the failure output.
    for (const auto& [cmd, name] : table)
        EXPECT_EQ(commandName(cmd), name) << cmd;
}

TEST(ReturnMessage, CutNeverSplitsAUtf8Sequence)
{
    // limit is the byte budget; kept is the expected byte size of the cut result.
    struct Case {
        std::string text;
        size_t limit;
        size_t kept;
    };
    // Worked case: 254 'a' plus a two-byte sequence makes 256 bytes. A cut at 255 would keep only
    // the lead byte, so the whole sequence is dropped and 254 bytes remain. 251 plus four bytes
    // ends exactly at 255, so it fits whole. 252 plus four bytes would end at 256, so the result
    // is 252.
    const Case cases[] = {
        {"short", 255, 5},
        {std::string(300, 'a'), 255, 255},
        {std::string(254, 'a') + "\xC3\xA9", 255, 254},                      // é across the cut
        {std::string(253, 'a') + "\xE2\x9C\xA6", 255, 253},                  // ✦ across the cut
        {std::string(252, 'a') + "\xF0\x9D\x84\x9E" + "b", 255, 252},         // 𝄞 across the cut
        {std::string(251, 'a') + "\xF0\x9D\x84\x9E" + "b", 255, 255},         // 𝄞 just fits
        {std::string(255, 'a') + "\xC3\xA9", 255, 255},                      // cut right before é
    };
    // Streaming the input size tells the cases apart, since their texts are too long to print
    // usefully.
    for (const Case& c : cases)
        EXPECT_EQ(cutAtUtf8Boundary(c.text, c.limit).size(), c.kept) << c.text.size();
}

TEST(PluginPath, Utf16IsConvertedWholeOrRefused)
{
    // A utf8 of nullopt means the conversion must refuse the input rather than return a partial
    // string.
    struct Case {
        std::u16string units;
        std::optional<std::string> utf8;
    };
    // Exactly PF_PLATFORM_PATH_UNITS units and no terminator. This case checks that conversion
    // stops at the capacity instead of searching on for a NUL.
    std::u16string full(PF_PLATFORM_PATH_UNITS, u'a');
    // The embedded NUL at position 2 must end the path at "/a". Each lone or unpaired surrogate
    // must make the whole conversion fail, wherever it sits.
    const Case cases[] = {
        {u"/opt/host/Plug-ins/Glimmerdrome/bin/x.so", "/opt/host/Plug-ins/Glimmerdrome/bin/x.so"},
        {u"/r\u00f6\u2726/\U0001D11E/bin/x.so", "/r\xC3\xB6\xE2\x9C\xA6/\xF0\x9D\x84\x9E/bin/x.so"},
        {std::u16string(u"/a\0/b", 5), "/a"},
        {std::u16string(1, char16_t(0xD834)) + u"x", std::nullopt},  // high surrogate without its partner
        {std::u16string(1, char16_t(0xDD1E)), std::nullopt},         // low surrogate alone
        {u"/a" + std::u16string(1, char16_t(0xD834)), std::nullopt}, // high surrogate at the very end
        {full, std::string(PF_PLATFORM_PATH_UNITS, 'a')},             // every unit used, no terminator
    };
    for (const Case& c : cases) {
        std::u16string buffer = c.units;
        // Padding with 'z' up to the capacity makes the units after a short case non-NUL. std::max
        // leaves the full-length case at its own size.
        buffer.resize(std::max<size_t>(buffer.size(), PF_PLATFORM_PATH_UNITS), u'z');
        // Units past the capacity are never read: "z" would show.
        if (c.units.size() < PF_PLATFORM_PATH_UNITS)
            buffer[c.units.size()] = 0;
        // Passing the capacity, not the case's length, mirrors a fixed-size host path array.
        EXPECT_EQ(utf16ToUtf8(buffer.data(), PF_PLATFORM_PATH_UNITS), c.utf8) << c.units.size();
    }
}

TEST(ParameterIndexMap, MergesOverwriteAndKeepAndLookupsAddNothing)
{
    ParameterIndexMap map;
    // After this merge: A=1, B=2, and the registered count is 2.
    map.merge({{"A", 1}, {"B", 2}}, 2);
    // B is overwritten to 5, C is added and A is kept. The count becomes 6, the value passed by
    // the latest merge.
    map.merge({{"B", 5}, {"C", 6}}, 6);
    EXPECT_EQ(map.indexOf("A"), 1);
    EXPECT_EQ(map.indexOf("B"), 5);
    EXPECT_EQ(map.registeredParameterCount(), 6);
    EXPECT_EQ(map.indexOf("Missing"), 0);
    EXPECT_FALSE(map.find("Missing"));
    // Three entries (A, B, C) remain, so the lookups of "Missing" inserted nothing.
    EXPECT_EQ(map.size(), 3u);

    // Renders look names up while a parameter set-up merges its entries.
    std::atomic<bool> stop = false;
    // Across all merges A only ever holds 1 or 7, so any other value read means a lookup saw a
    // half-made entry.
    std::atomic<int> wrong = 0;
    // Spins on lookups until the writer loop below sets stop.
    std::thread reader([&] {
        while (!stop) {
            int index = map.indexOf("A");
            if (index != 1 && index != 7)
                ++wrong;
        }
    });
    // Odd rounds set A to 1 and even rounds set it to 7. The second pair cycles through "Name 0"
    // to "Name 49", so the map grows while the reader runs. For example, round 0 merges A=7 and
    // "Name 0"=0 with a count of 0.
    for (int round = 0; round < 2000; ++round)
        map.merge({{"A", round % 2 ? 1 : 7}, {"Name " + std::to_string(round % 50), round}}, round);
    stop = true;
    reader.join();
    // Passes only if no concurrent lookup returned anything other than the two values A held.
    EXPECT_EQ(wrong, 0);
}

class InProcessHost : public ::testing::Test {
protected:
    // Empties the engine's message list, so counts taken in one test never include entries from an
    // earlier one.
    void SetUp() override { clearMessages(); }
    void TearDown() override
    {
        // commandHandlers() returns a shared, assignable set. Resetting it stops a handler
        // installed by one test from answering commands in the next.
        commandHandlers() = {};
        EXPECT_TRUE(host.problems().empty());
        EXPECT_TRUE(host.leakReport().empty());
    }

    // Declared before host, so it is constructed before the host and destroyed after it.
    KeptEngineValues kept;
    TestHost host{linkedPlugin(), "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
};

// The exception's what() text must reach the return message verbatim.
[[noreturn]] PF_Err throwingStandIn(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    throw std::runtime_error("stand-in failed");
}

// Throws a value that is not a std::exception. This exercises the path with no what() text, which
// is why the test below checks only the prefix.
[[noreturn]] PF_Err throwingOddity(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    throw 42;
}

TEST_F(InProcessHost, HandlerExceptionsAreReportedAndFailOnlyRenders)
{
    struct Case {
        PF_Cmd cmd;
        // A pointer to member lets one loop install a handler into any slot of the live handler
        // set.
        CommandHandler CommandHandlers::*slot;
        PF_Err answer;
    };
    // The UI commands still answer PF_Err_NONE when their handler throws. Only the two
    // smart-render commands hand PF_Err_HANDLER_FAILED back to the host.
    const Case cases[] = {
        {PF_Cmd_USER_CHANGED_PARAM, &CommandHandlers::userChangedParam, PF_Err_NONE},
        {PF_Cmd_UPDATE_PARAMS_UI, &CommandHandlers::updateParamsUi, PF_Err_NONE},
        {PF_Cmd_EVENT, &CommandHandlers::handleEvent, PF_Err_NONE},
        {PF_Cmd_SMART_PRE_RENDER, &CommandHandlers::smartPreRender, PF_Err_HANDLER_FAILED},
        {PF_Cmd_SMART_RENDER, &CommandHandlers::smartRender, PF_Err_HANDLER_FAILED},
    };
    for (const Case& c : cases) {
        // Without a handler the command is answered as unhandled ones are.
        commandHandlers() = {nullptr, nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(host.sendCommand(c.cmd), PF_Err_NONE);
        EXPECT_EQ(host.returnMessage(), "");

        // `.*` writes through the member pointer into the shared set returned by
        // commandHandlers().
        commandHandlers().*c.slot = throwingStandIn;
        std::string expected = "Glimmerdrome [" + commandName(c.cmd) + "]: An Exception was thrown..: stand-in failed";
        size_t before = host.messages.size();
        EXPECT_EQ(host.sendCommand(c.cmd), c.answer) << expected;
        EXPECT_EQ(host.returnMessage(), expected);
        // Exactly one level-5 entry with this text must appear after index before.
        ASSERT_EQ(host.countMessages(5, "", expected, before), 1u);
        // rfind(prefix, 0) == 0 is a starts-with test. The title carries a thread label after this
        // prefix.
        EXPECT_EQ(host.messages.back().title.rfind("After Effects (Thread ", 0), 0u);

        commandHandlers().*c.slot = throwingOddity;
        EXPECT_EQ(host.sendCommand(c.cmd), c.answer);
        EXPECT_EQ(host.returnMessage().rfind("Glimmerdrome [" + commandName(c.cmd) + "]: An Exception was thrown..: ", 0),
                  0u);
    }
}

TEST_F(InProcessHost, LongMessagesReachTheHostCutAndLiterally)
{
    // Static, so the lambda reads it without a capture. Each case sets it before sending the
    // command.
    static std::string what;
    commandHandlers().smartRender = [](PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) -> PF_Err {
        throw std::runtime_error(what);
    };
    const std::string prefix = "Glimmerdrome [PF_Cmd_SMART_RENDER]: An Exception was thrown..: ";
    struct Case {
        std::string what;
        size_t kept; // bytes of the whole text in the host's return message
    };
    // The first case's whole text is prefix + 4 + (300 - prefix - 4) = 300 bytes, cut to 255. In
    // the second case the two-byte sequence would sit at bytes 254 and 255, across the limit, so
    // 254 bytes are kept. In the third, four bytes start at 253, so 253 are kept.
    const Case cases[] = {
        {"%s%n" + std::string(300 - prefix.size() - 4, 'x'), 255},
        {std::string(254 - prefix.size(), 'x') + "\xC3\xA9%s%n" + std::string(40, 'y'), 254},
        {std::string(253 - prefix.size(), 'x') + "\xF0\x9D\x84\x9E%n" + std::string(40, 'y'), 253},
    };
    for (const Case& c : cases) {
        what = c.what;
        std::string whole = prefix + c.what;
        size_t before = host.messages.size();
        host.sendCommand(PF_Cmd_SMART_RENDER);
        EXPECT_EQ(host.returnMessage(), whole.substr(0, c.kept));
        // The host's sprintf gets "%s" as its format and the text as an argument. The %s and %n
        // inside the text are therefore printed literally.
        EXPECT_EQ(host.returnMessageFormats().back(), "%s");
        // Only the host's copy is cut; the message list gets the whole text.
        EXPECT_EQ(host.countMessages(5, "", whole, before), 1u) << "the message system gets the whole text";
    }

    // A host that cannot write the message: said so, and the text still
    // reaches the message system.
    host.config.failSprintf = true;
    what = "after a refusal";
    size_t before = host.messages.size();
    host.sendCommand(PF_Cmd_SMART_RENDER);
    // The failed host write is reported under its own title, and the exception's text is still
    // listed in full.
    EXPECT_EQ(host.countMessages(5, "Message Box", "Could not create AE message Box.", before), 1u);
    EXPECT_EQ(host.countMessages(5, "", prefix + what, before), 1u);
}

TEST_F(InProcessHost, IndexLookupsOfMissingNamesLeaveTheMapUnchanged)
{
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // The plug-in's shared map, filled by paramsSetup above.
    ParameterIndexMap& map = parameterIndexMap();
    size_t entries = map.size();
    EXPECT_EQ(map.indexOf("Info"), 1);
    // Index 0 is not a registered control, which is why the count is num_params minus one.
    EXPECT_EQ(map.registeredParameterCount(), host.outData().num_params - 1);
    EXPECT_EQ(map.indexOf("Ghosts List"), host.indexOf("Ghosts List"));

    EXPECT_EQ(map.indexOf("No Such Control"), 0);
    EXPECT_FALSE(map.find("No Such Control"));
    // Neither lookup of the missing name added an entry.
    EXPECT_EQ(map.size(), entries);

    // Reading a group whose control is not registered does nothing at all.
    auto unregistered = makeParameter("Not A Host Control", GhostGroup("x"));
    PF_InData in = host.inData();
    PF_OutData out{};
    // No params array is given; none is needed, since the name is not registered.
    ParameterTransferContext context{&in, &out};
    // An unregistered control succeeds quietly: no map entry and no return message.
    EXPECT_EQ(readGhostGroupFromHost(context, unregistered), PF_Err_NONE);
    EXPECT_EQ(map.size(), entries);
    EXPECT_EQ(out.return_msg[0], '\0');
}

TEST_F(InProcessHost, WindowCallsAndMessageBoxesGoToTheHostsWindowSuite)
{
    host.about(); // the first command connects the host
    // The recorded strings below appear in the same order as these calls, with both window numbers
    // in the owner entry.
    setWindowOwner(11, 12);
    enableWindow(12, false);
    setForegroundWindow(12);
    enableWindow(12, true);
    sendMessage(ErrorPopup, "Window suite test", "A box for the host");
    EXPECT_EQ(host.windowCalls, (std::vector<std::string>{"owner 11 of 12", "disable 12", "raise 12", "enable 12"}));
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "A box for the host");
    EXPECT_EQ(host.boxes.back().kind, 2);

    // A host without the suite: the engine's own behaviour, nothing recorded.
    host.config.missingSuites = {"Glimmerdrome Host Window Suite"};
    enableWindow(12, false);
    // Still four entries: the call made without the suite reached the host's recorder.
    EXPECT_EQ(host.windowCalls.size(), 4u);
}

// The engine's popups inside a host's command: a box there would hold the
// host's thread until someone clicks it, so the text goes into the command's
// return message; the message list has it as ever.
PF_Err popupStandIn(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    // The counter is static, so it keeps counting across every case in the test and each call's
    // texts differ.
    static int calls = 0;
    ++calls;
    sendMessage(WarningPopup, "Stand-in", "A warning for a box, call " + std::to_string(calls));
    // The error is sent last, so it is what returnMessage() shows. returnMessageTexts keeps both
    // texts, warning first.
    sendMessage(ErrorPopup, "Stand-in", "An error for a box, call " + std::to_string(calls));
    return PF_Err_NONE;
}

TEST_F(InProcessHost, PopupsInsideACommandOpenNoBox)
{
    struct Case {
        PF_Cmd cmd;
        CommandHandler CommandHandlers::*slot;
    };
    const Case cases[] = {
        {PF_Cmd_SMART_RENDER, &CommandHandlers::smartRender},
        {PF_Cmd_SMART_PRE_RENDER, &CommandHandlers::smartPreRender},
        {PF_Cmd_USER_CHANGED_PARAM, &CommandHandlers::userChangedParam},
        {PF_Cmd_EVENT, &CommandHandlers::handleEvent},
    };
    host.about();
    for (const Case& c : cases) {
        // Labels any failure with the current command's name.
        SCOPED_TRACE(commandName(c.cmd));
        commandHandlers().*c.slot = popupStandIn;
        size_t boxes = host.boxes.size();
        size_t before = host.messages.size();
        size_t texts = host.returnMessageTexts.size();
        EXPECT_EQ(host.sendCommand(c.cmd), PF_Err_NONE);
        EXPECT_EQ(host.boxes.size(), boxes);
        // Two texts per command, in the order they were sent.
        ASSERT_EQ(host.returnMessageTexts.size(), texts + 2);
        EXPECT_EQ(host.returnMessageTexts[texts].rfind("A warning for a box, call ", 0), 0u);
        EXPECT_EQ(host.returnMessage().rfind("An error for a box, call ", 0), 0u);
        // The list holds the error exactly once, with the same text the host got.
        EXPECT_EQ(host.countMessages(6, "Stand-in", host.returnMessage(), before), 1u);
    }
    // Outside a command the host's window suite shows it.
    sendMessage(ErrorPopup, "Stand-in", "A box outside any command");
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "A box outside any command");
}

// The same popup in every command, the message list open or full: each
// command's return message carries it, and no box opens.
PF_Err samePopupStandIn(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    sendMessage(ErrorPopup, "Stand-in", "The same error in every command");
    // The handler's own error code must come back to the host unchanged.
    return PF_Err_OUT_OF_MEMORY;
}

TEST_F(InProcessHost, EveryCommandWithAPopupTellsTheHost)
{
    host.about();
    commandHandlers().smartRender = samePopupStandIn;
    const size_t boxes = host.boxes.size();
    for (bool listFull : {false, true}) {
        SCOPED_TRACE(listFull ? "the list full" : "the list open");
        clearMessages();
        // In the full pass, 201 fillers go in first. The count then stays at 201, so the popups
        // are not listed, yet every return message still carries the text.
        if (listFull)
            for (int i = 0; i < 201; ++i)
                sendMessage(Info, "Filler", "filler " + std::to_string(i));
        // Three identical popups in a row. In the open pass each one is listed, giving 3.
        for (int command = 0; command < 3; ++command) {
            EXPECT_EQ(host.sendCommand(PF_Cmd_SMART_RENDER), PF_Err_OUT_OF_MEMORY);
            EXPECT_EQ(host.returnMessage(), "The same error in every command") << "command " << command;
        }
        EXPECT_EQ(messageCount(), listFull ? 201u : 3u) << "the list keeps its own rules";
    }
    // Neither pass opened a single box.
    EXPECT_EQ(host.boxes.size(), boxes);
    clearMessages();
}

// A group the host cannot take whole: a text parameter the flags do not keep
// out is named and skipped without shifting the indices after it; a group
// whose item list disagrees with its lists is named and gives nothing more.
TEST_F(InProcessHost, GroupsTheHostCannotTakeAreNamedAndSkipped)
{
    struct Case {
        const char* what;
        bool extraItem;
        int level;
        std::string text;
        std::vector<std::string> controls; // the labels added, in order
        std::vector<int> afterIndices;     // of "Before" and "After" past the group start
    };
    // First case: Label Text is named and skipped, yet Before and After keep offsets 1 and 2, and
    // the group name is added twice, around them. Second case: one surplus item makes only the
    // group's first control get added, with no entries at all.
    const Case cases[] = {
        {"a text parameter between two numbers", false, Warning, "Could not register parameter in AE: Label Text.",
         {"Odd Group", "Before", "After", "Odd Group"}, {1, 2}},
        {"one item more than the lists hold", true, ErrorPopup,
         "The number of items in the item list does not match the sum of the other lists.", {"Odd Group"}, {}},
    };
    host.about(); // connects the host, whose window suite takes boxes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterManager group("Odd Group");
        group.addParameter(makeParameter("Before", 3, 0, 10));
        group.addParameter(makeParameter("Label Text", std::string("words")));
        group.addParameter(makeParameter("After", 4, 0, 10));
        if (c.extraItem)
            group.items.push_back(ManagerItemParameter);
        // Leaves only index 0, so each case registers from index 1 and the offsets stay
        // comparable.
        host.parameters.assign(1, testhost::HostParameter{});
        PF_InData in = host.inData();
        HostRegistration registration;
        registration.in_data = &in;
        const size_t before = getMessages().size();

        // The call succeeds even for a faulty group; the fault shows only in the message list.
        EXPECT_EQ(registerParameters(group, registration, true), PF_Err_NONE);

        std::vector<std::string> added;
        for (size_t index = 1; index < host.parameters.size(); ++index)
            added.push_back(host.parameters[index].def.name);
        EXPECT_EQ(added, c.controls);
        std::vector<int> indices;
        for (const char* name : {"Before", "After"})
            if (registration.entries.count(name))
                indices.push_back(registration.entries.at(name) - 1);
        EXPECT_EQ(indices, c.afterIndices);
        std::vector<std::shared_ptr<GlimmerdromeMessage>> messages = getMessages();
        // Each case adds exactly one message.
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back()->getLevel(), c.level);
        EXPECT_EQ(messages.back()->getTitle(), "Parameter registration");
        EXPECT_EQ(messages.back()->getText(), c.text);
    }
    // Leaves only index 0 before TearDown's checks run.
    host.parameters.assign(1, testhost::HostParameter{});
}

class GhostGroupInHost : public InProcessHost {
protected:
    void SetUp() override
    {
        // Runs the base SetUp first, so the message list is empty before the group is published.
        InProcessHost::SetUp();
        // Earlier tests changed the group without a render to hand it on.
        publishRegistrationValues();
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        index = host.indexOf("Ghosts List");
        ASSERT_GT(index, 0);
        // Shared with the engine, so values set through ghostsList are the ones read() and
        // writeGhostGroupToHost act on.
        ghostsList = pipelineParameterManager->ghosts->general->ghostsList;
        in = host.inData();
    }

    PF_Err read()
    {
        // Zeroing out makes return_msg start empty, so a message found after the read came from
        // this read.
        std::memset(&out, 0, sizeof out);
        ParameterTransferContext context{&in, &out};
        return readGhostGroupFromHost(context, ghostsList);
    }

    void setHostText(const std::string& bytes, bool lockable = true)
    {
        // Passing lockable as false gives a handle that the host refuses to lock.
        host.setArbitraryValue(index, host.newHandle(bytes, lockable));
    }

    // Serialises the engine's current value, so before and after states can be compared as
    // strings.
    std::string engineText() const { return ghostGroupToString(ghostsList->value); }

    int index = 0;
    std::shared_ptr<Parameter<GhostGroup>> ghostsList;
    PF_InData in{};
    PF_OutData out{};
};

const std::string brokenGroupText =
    "Glimmerdrome: The currently loaded Ghost Group is broken. Please load a different one.";

// Saving, emptying the group and restoring must bring back the same serialised group.
TEST_F(GhostGroupInHost, SurvivesAProjectSaveAndRestore)
{
    std::string saved = engineText();
    ASSERT_GT(ghostsList->value.size(), 0u) << "the initial group comes from the presets";
    std::filesystem::path project = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "plugin-project.bin";
    std::filesystem::create_directories(project.parent_path());
    ASSERT_TRUE(host.saveProject(project));

    // Replaces the engine's value, so only the restore can bring back saved.
    ghostsList->setValueUnrecorded(GhostGroup("Emptied"));
    ASSERT_NE(engineText(), saved);
    ASSERT_TRUE(host.restoreProject(project));
    EXPECT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(engineText(), saved);
    EXPECT_EQ(out.return_msg[0], '\0');
}

TEST_F(GhostGroupInHost, ABrokenTextKeepsTheGroupAndIsListedOncePerChange)
{
    std::string good = engineText();
    // Starts from a good value in the host, read once, so the first step is a change away from a
    // good state.
    setHostText(good + '\0');
    ASSERT_EQ(read(), PF_Err_NONE);

    struct Step {
        std::string hostBytes;
        bool listGrows;
    };
    // The list grows only when the broken bytes differ from the last broken text read. The same
    // bytes again, or the same text without its NUL, add nothing. A good read in between makes the
    // next broken text count as new.
    const Step steps[] = {
        {std::string("not json") + '\0', true},
        {std::string("not json") + '\0', false},
        {std::string("not json"), false}, // the same text without its NUL
        {std::string("{\"Ghosts\": 3}") + '\0', true},
        {std::string("{\"Ghosts\": 3}") + '\0', false},
        {std::string("not json") + '\0', true}, // back to the first text: a change again
        {good + '\0', false},
        {std::string("not json") + '\0', true}, // after a good read
        {std::string(), true},                 // empty
        {std::string(), false},
        {"{\"Group Na", true},                  // cut short
        {std::string(1 << 20, 'g') + '\0', true}, // large
        {std::string(1 << 20, 'g') + '\0', false},
    };
    for (const Step& step : steps) {
        setHostText(step.hostBytes);
        size_t before = messageCount();
        EXPECT_EQ(read(), PF_Err_NONE);
        // A step is broken unless its bytes begin with the good text.
        bool broken = step.hostBytes.rfind(good, 0) != 0;
        EXPECT_EQ(engineText(), good) << "the group stays";
        // The first 40 bytes keep the failure output short for the 1 MiB case.
        std::string shown = step.hostBytes.substr(0, 40);
        // Every broken read sets the text, even one that adds no list entry.
        EXPECT_EQ(out.return_msg, broken ? brokenGroupText : std::string()) << shown;
        if (step.listGrows) {
            // At least two entries, with the Warning's text coming last.
            EXPECT_GE(messageCount(), before + 2) << "the Warning and the parser's own report: " << shown;
            EXPECT_TRUE(getMessages().back()->getText() == brokenGroupText);
        } else {
            EXPECT_EQ(messageCount(), before) << shown;
        }
    }
}

TEST_F(GhostGroupInHost, TheTextIsReadWithinItsHandle)
{
    ghostsList->setValueUnrecorded(GhostGroup("Before"));
    GhostGroup wanted("Read within the handle");
    std::string text = ghostGroupToString(wanted);
    // The host's blocks continue past their size with bytes that are not NUL.
    const std::string cases[] = {text, text + '\0' + "{trailing bytes", text + '\0'};
    for (const std::string& bytes : cases) {
        ghostsList->setValueUnrecorded(GhostGroup("Before"));
        setHostText(bytes);
        EXPECT_EQ(read(), PF_Err_NONE);
        EXPECT_EQ(ghostsList->value.getName(), "Read within the handle") << bytes.size();
        EXPECT_EQ(out.return_msg[0], '\0');
    }
}

TEST_F(GhostGroupInHost, AnUnreadableValueKeepsTheGroup)
{
    std::string good = engineText();
    struct Step {
        PF_Handle handle;
        bool listGrows;
    };
    setHostText(good + '\0');
    ASSERT_EQ(read(), PF_Err_NONE);
    // The false pass sets a handle the host cannot lock; the true pass sets a null handle.
    for (bool lockable : {false, true}) {
        PF_Handle value = lockable ? nullptr : host.newHandle(good + '\0', false);
        host.setArbitraryValue(index, value);
        for (int round = 0; round < 3; ++round) {
            size_t before = messageCount();
            EXPECT_EQ(read(), PF_Err_NONE);
            EXPECT_EQ(engineText(), good);
            // The text is set on every read, including the reads that add no list entry.
            EXPECT_EQ(out.return_msg, brokenGroupText);
            // Null and unlockable are the same state: listed on the first read only.
            EXPECT_EQ(messageCount(), before + (round == 0 && !lockable ? 1 : 0)) << lockable << round;
        }
    }
}

TEST_F(GhostGroupInHost, WithoutTheHandleSuiteTheReadFailsAndSaysWhy)
{
    std::string good = engineText();
    host.config.missingSuites = {"PF Handle Suite"};
    size_t before = messageCount();
    // Without the suite the read returns an error. The engine group is kept, and one message names
    // the missing suite.
    EXPECT_NE(read(), PF_Err_NONE);
    EXPECT_EQ(engineText(), good);
    EXPECT_STREQ(out.return_msg, "Handle Suite 2 is not available...");
    EXPECT_EQ(messageCount(), before + 1);
    EXPECT_EQ(host.problems(), std::vector<std::string>{}) << "the parameter is checked in again";
}

TEST_F(GhostGroupInHost, WritingResizesTheHostValue)
{
    GhostGroup grown = ghostsList->value;
    // A 500-character name makes the text outgrow the host's current handle.
    grown.setName(std::string(500, 'n'));
    ghostsList->setValueUnrecorded(grown);
    std::vector<PF_ParamDef*> params;
    // Collects every host definition in host index order, so the writer can reach the definition
    // at index.
    for (testhost::HostParameter& parameter : host.parameters)
        params.push_back(&parameter.def);
    ParameterTransferContext context{&in, &out, params.data()};
    PF_Handle before = host.parameters[index].def.u.arb_d.value;
    uint64_t sizeBefore = host.handleSize(before);

    EXPECT_EQ(writeGhostGroupToHost(context, ghostsList), PF_Err_NONE);
    const PF_ParamDef& def = host.parameters[index].def;
    std::string text = ghostGroupToString(ghostsList->value);
    // The text plus its NUL exceeds the old size, so the handle must have been resized.
    EXPECT_GT(text.size() + 1, sizeBefore);
    EXPECT_EQ(host.handleBytes(def.u.arb_d.value), text + '\0');
    // The write marks the parameter changed, so the host picks up the new value.
    EXPECT_EQ(def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);

    // An error recorded earlier in the pass: the value is left, still marked.
    host.parameters[index].def.uu.change_flags = 0;
    ghostsList->setValueUnrecorded(GhostGroup("Not written"));
    // A nonzero error already in the context makes the writer return it unchanged. The host bytes
    // are left as they were, but the change flag is still set.
    context.error = 7;
    EXPECT_EQ(writeGhostGroupToHost(context, ghostsList), 7);
    EXPECT_EQ(host.handleBytes(def.u.arb_d.value), text + '\0');
    EXPECT_EQ(def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
}

} // namespace

/*
 * Drives a TestHost from a text script, one step per line, and writes a readable transcript of
 * what each host call returned. runHostScript takes each line's first word as the step and either
 * changes host.config, which later host calls read, or makes a call such as registration, set-up,
 * rendering, project save or restore, or a raw command, then prints its error code and outputs.
 * The first bad line stops the script with a failure that names its line number and step. The
 * helpers around it parse arguments, paint test pictures, check arbitrary-data round trips and,
 * for the exit step, end the process at a chosen point of a render.
 */
#include "HostScript.h"

#include "HostThreads.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <iomanip>
#include <sstream>
#include <thread>

namespace testhost {
namespace {

// Eight zero-padded uppercase hex digits: 255 gives "0x000000FF".
std::string hexWord(uint32_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << value;
    return out.str();
}

// The rest of a line as one argument; double quotes keep leading and
// trailing blanks.
std::string argument(std::istringstream& line)
{
    // Only spaces are trimmed, not tabs: the line   "  a b "   gives "  a b ".
    std::string rest;
    std::getline(line, rest);
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    rest = rest.substr(start);
    size_t end = rest.find_last_not_of(' ');
    // end is found here, since start has already located a character that is not a space.
    rest = rest.substr(0, end + 1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        return rest.substr(1, rest.size() - 2);
    return rest;
}

// Checks every arbitrary-data parameter (index 0 is skipped) by flattening its value, unflattening
// the bytes into a new handle and comparing that handle with the original, stopping at the first
// failing call or unequal copy.
bool arbitraryRoundTrip(TestHost& host, std::ostream& out, std::string& failure)
{
    for (size_t index = 1; index < host.parameters.size(); ++index) {
        const PF_ParamDef& def = host.parameters[index].def;
        if (def.param_type != PF_Param_ARBITRARY_DATA)
            continue;
        int i = static_cast<int>(index);
        uint64_t size = 0;
        if (host.flatSize(i, def.u.arb_d.value, &size) != PF_Err_NONE) {
            failure = "flat size failed";
            return false;
        }
        // The buffer is sized from the flat size reported for this value, and the same size is
        // passed to flatten and unflatten.
        std::string flat(size, '\0');
        PF_Handle restored = nullptr;
        int32_t comparison = -1;
        if (host.flatten(i, def.u.arb_d.value, size, flat.data()) != PF_Err_NONE ||
            host.unflatten(i, size, flat.data(), &restored) != PF_Err_NONE ||
            host.compareHandles(i, def.u.arb_d.value, restored, &comparison) != PF_Err_NONE) {
            failure = "flatten, unflatten or compare failed";
            return false;
        }
        out << "arbitrary data at " << index << ": " << size << " flat bytes, restored copy "
            << (comparison == PF_ArbCompare_EQUAL ? "equal" : "NOT equal") << "\n";
        // The restored copy is disposed before the result is judged, so a mismatch does not keep
        // it alive.
        host.disposeHandle(i, restored);
        if (comparison != PF_ArbCompare_EQUAL) {
            failure = "the restored value differs";
            return false;
        }
    }
    return true;
}

std::optional<PF_PixelFormat> formatNamed(const std::string& name)
{
    // The three names give the 8-bit, 16-bit and 32-bit float ARGB formats.
    if (name == "argb")
        return PF_PixelFormat_ARGB32;
    if (name == "ae16")
        return PF_PixelFormat_ARGB64;
    if (name == "ae32")
        return PF_PixelFormat_ARGB128;
    return std::nullopt;
}

// A soft picture: a warm gradient with a bright spot a quarter in.
std::shared_ptr<HostWorld> scriptPicture(PF_PixelFormat format, int width, int height, int padding)
{
    auto world = makeWorld(format, width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The distances are fractions of the image size, and max(…, 1) keeps a zero size from
            // dividing by zero.
            float dx = (x - width * 0.25f) / std::max(width, 1);
            float dy = (y - height * 0.3f) / std::max(height, 1);
            // The spot is 1 − 32·(dx² + dy²), so it fades to 0 at a distance of √(1/32) ≈ 0.18 of
            // the image size from (0.25·width, 0.3·height).
            float spot = std::max(0.0f, 1.0f - 8.0f * (dx * dx + dy * dy) * 4.0f);
            // At the spot's centre, red is 0.15 + 0.5 × 0.25 + 1 = 1.275, so channels can go past
            // 1.
            writePixel(*world, x, y,
                       {0.15f + 0.5f * x / std::max(width, 1) + spot, 0.1f + spot, 0.25f * y / std::max(height, 1) + spot,
                        1.0f});
        }
    return world;
}

// The engine's end waits up to 10 s for a warm-up worker and as long for
// the render lock; the rest is for a loaded machine.
constexpr std::chrono::seconds exitLimit{40};

[[noreturn]] void exitFromScript(const HostConfig& config, std::ostream& out, const std::string& how)
{
    // The line is written and flushed before anything that might not return, so the transcript
    // shows how the exit was made.
    out << "exit() " << how << "\n";
    out.flush();
    if (config.atExit)
        config.atExit();
    // A detached watchdog: if exit has not ended the process within exitLimit, it writes with the
    // raw write call and ends with status 4 through _Exit, which runs no destructors or exit
    // handlers.
    std::thread([] {
        std::this_thread::sleep_for(exitLimit);
        const std::string text =
            "host PROBLEM: the process did not end within " + std::to_string(exitLimit.count()) + " s of exit()\n";
        ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
        std::_Exit(4);
    }).detach();
    // std::exit(0) runs static destructors and exit handlers, which is where the engine's end
    // runs, on whichever thread called this.
    std::exit(0);
}

// Returns only when the render never reached its output.
bool exitStep(TestHost& host, const std::string& how, std::ostream& out, std::string& reason)
{
    const HostConfig& config = host.config;
    // Kept to the end of the process: a render on another thread may still
    // use it.
    auto* job = new RenderJob;
    // The job renders a full frame at the configured layer size.
    job->request = {0, 0, config.layerWidth, config.layerHeight};
    job->output = makeWorld(PF_PixelFormat_ARGB32, config.layerWidth, config.layerHeight);
    if (how == "idle")
        exitFromScript(config, out, "with the engine idle");
    if (how == "in-render") {
        // The hook runs on the render thread when the render checks its output out, so exit is
        // called from inside the render.
        job->atOutputCheckout = [&] { exitFromScript(config, out, "inside a render, on its thread"); };
        host.renderDetached(*job);
        reason = "the render ended before its output";
        return false;
    }
    // Any other word is refused, with the accepted words given as the reason.
    if (how != "render-apart" && how != "stalled-render" && how != "checkout-apart") {
        reason = "idle, in-render, render-apart, checkout-apart or stalled-render";
        return false;
    }
    const bool stalled = how == "stalled-render";
    auto inside = std::make_shared<std::promise<void>>();
    std::future<void> reached = inside->get_future();
    auto parked = std::make_shared<std::atomic<bool>>(false);
    // The hook fires at most once; it signals that the render reached it and then holds the render
    // there for 2 seconds, or for ever when the mode is stalled-render.
    auto park = [inside, stalled, parked] {
        if (parked->exchange(true))
            return;
        inside->set_value();
        // The render holds the lock meanwhile: the end waits for it.
        do
            std::this_thread::sleep_for(std::chrono::seconds(2));
        while (stalled);
    };
    // Parked at its first parameter, the render goes on to read the rest of
    // them while the exiting thread destroys what was made after set-up.
    const bool inCheckout = how == "checkout-apart";
    (inCheckout ? job->atParameterCheckout : job->atOutputCheckout) = park;
    // The render runs on a separate detached thread, so this thread stays free to wait and then
    // exit while the render is held.
    std::thread([&host, job] { host.renderDetached(*job); }).detach();
    // Waits up to 5 minutes for the hook; past that the step fails instead of exiting.
    if (reached.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
        reason = inCheckout ? "the render did not check a parameter out" : "the render did not reach its output";
        return false;
    }
    exitFromScript(config, out,
                   stalled      ? "during a render on another thread that never ends"
                   : inCheckout ? "during a render on another thread, inside its parameter checkout"
                                : "during a render on another thread");
}

} // namespace

bool setupFailed(const TestHost& host)
{
    // Counts level-5 messages with the initialization failure text; any at all counts as a failed
    // set-up.
    return host.countMessages(5, "Initialization", "Could not complete Glimmerdrome Initialization.") > 0;
}

bool runHostScript(TestHost& host, std::istream& script, std::ostream& out, std::string& failure)
{
    std::string text;
    int number = 0;
    while (std::getline(script, text)) {
        ++number;
        std::istringstream line(text);
        std::string step;
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (!(line >> step) || step[0] == '#')
            continue;
        HostConfig& config = host.config;
        auto fail = [&](const std::string& reason) {
            failure = "line " + std::to_string(number) + " (" + step + "): " + reason;
            return false;
        };
        if (step == "host-name") {
            config.hostName = argument(line);
        } else if (step == "host-version") {
            config.hostVersion = argument(line);
        } else if (step == "appl-id") {
            std::string code = argument(line);
            // Exactly four characters are needed, copied into the host's four-character code.
            if (code.size() != 4)
                return fail("a four-character code is needed");
            config.applId = PF_FourCharCode({code[0], code[1], code[2], code[3], '\0'});
        } else if (step == "api-version") {
            int major = 0, minor = 0;
            char dot = 0;
            // "13.2" reads as major 13, the dot, then minor 2; any other separator is refused.
            if (!(line >> major >> dot >> minor) || dot != '.')
                return fail("major.minor is needed");
            config.apiMajor = static_cast<int16_t>(major);
            config.apiMinor = static_cast<int16_t>(minor);
        } else if (step == "plugin-path") {
            config.pluginPath = utf16FromUtf8(argument(line));
        } else if (step == "plugin-path-fails") {
            config.pluginPathFails = true;
        } else if (step == "suite") {
            // The state word comes first, then the rest of the line is the suite's name, so names
            // with blanks such as "PF Param Utils Suite" work.
            std::string state;
            line >> state;
            std::string name = argument(line);
            if (state == "missing")
                config.missingSuites.insert(name);
            else if (state == "present")
                config.missingSuites.erase(name);
            else
                return fail("missing or present");
        } else if (step == "fail-add-param") {
            if (!(line >> config.failAddParamCall))
                return fail("a call number is needed");
        } else if (step == "fail-register-ui") {
            config.failRegisterUi = true;
        } else if (step == "register") {
            // Only the registrations added by this call are printed, starting from the count taken
            // before it.
            size_t before = host.registrations.size();
            PF_Err result = host.registerPlugin();
            out << "registration: " << result << ", " << host.registrations.size() - before << " call(s)\n";
            for (size_t i = before; i < host.registrations.size(); ++i) {
                const RegistrationCall& call = host.registrations[i];
                out << "  name \"" << call.name << "\", match name \"" << call.matchName << "\", category \""
                    << call.category << "\", entry \"" << call.entryPoint << "\", kind " << hexWord(call.kind)
                    << ", API " << call.apiMajor << "." << call.apiMinor << ", reserved " << call.reservedInfo
                    << ", support \"" << call.supportUrl << "\"\n";
            }
        } else if (step == "about") {
            PF_Err result = host.about();
            out << "about: " << result << " \"" << host.returnMessage() << "\"\n";
        } else if (step == "global-setup") {
            PF_Err result = host.globalSetup();
            const PF_OutData& data = host.outData();
            out << "global set-up: " << result << ", my_version " << hexWord(data.my_version) << ", out_flags "
                << hexWord(data.out_flags) << ", out_flags2 " << hexWord(data.out_flags2) << "\n";
            out << "engine set-up: " << (setupFailed(host) ? "failed" : "done") << "\n";
            // The optional hook runs right after global set-up has been reported.
            if (config.afterGlobalSetup)
                config.afterGlobalSetup();
        } else if (step == "params-setup") {
            PF_Err result = host.paramsSetup();
            out << "parameter set-up: " << result << ", num_params " << host.outData().num_params << ", "
                << host.addParamCalls << " add_param call(s)\n";
        } else if (step == "layout") {
            host.printLayout(out);
        } else if (step == "arbitrary-round-trip") {
            std::string reason;
            if (!arbitraryRoundTrip(host, out, reason))
                return fail(reason);
        } else if (step == "save-project") {
            std::string file = argument(line);
            if (!host.saveProject(file))
                return fail("could not save " + file);
            out << "project saved: " << file << "\n";
        } else if (step == "restore-project") {
            std::string file = argument(line);
            if (!host.restoreProject(file))
                return fail("could not restore " + file);
            out << "project restored: " << file << "\n";
        } else if (step == "layer") {
            // layer <host index> <argb|ae16|ae32|none> [width height [padding bytes]]
            int index = -1, width = 0, height = 0, padding = 0;
            std::string control, formatText;
            if (!(line >> control >> formatText))
                return fail("a control and a format are needed");
            // An all-digit control is taken as a host index; anything else is a label with '_' for
            // its blanks, and an index of 0 means no such label.
            if (control.find_first_not_of("0123456789") == std::string::npos) {
                index = std::stoi(control);
            } else {
                // A control's label with '_' for its blanks.
                std::replace(control.begin(), control.end(), '_', ' ');
                index = host.indexOf(control);
                if (index == 0)
                    return fail("no control \"" + control + "\"");
            }
            if (formatText == "none") {
                host.assignLayer(index, nullptr);
                out << "layer " << index << ": none\n";
                continue;
            }
            std::optional<PF_PixelFormat> format = formatNamed(formatText);
            if (!format || !(line >> width >> height) || width <= 0 || height <= 0)
                return fail("argb, ae16 or ae32 and a size are needed");
            // Padding is optional; if it is missing the read fails and padding stays 0.
            line >> padding;
            host.assignLayer(index, scriptPicture(*format, width, height, padding));
            out << "layer " << index << ": " << formatText << " " << width << "x" << height << ", rows of "
                << host.layers[index]->world.rowbytes << " bytes\n";
        } else if (step == "popup") {
            // popup <Label_With_Underscores> <value counting from 1>
            std::string label;
            int value = 0;
            if (!(line >> label >> value))
                return fail("a control and a value are needed");
            std::replace(label.begin(), label.end(), '_', ' ');
            int index = host.indexOf(label);
            if (index == 0 || host.parameters[index].def.param_type != PF_Param_POPUP)
                return fail("no popup \"" + label + "\"");
            // The popup value is stored as given, counting from 1, with no range check.
            host.parameters[index].def.u.pd.value = value;
        } else if (step == "downsample") {
            // downsample <numerator> <denominator>, both directions
            PF_RationalScale scale{};
            if (!(line >> scale.num >> scale.den) || scale.num <= 0 || scale.den <= 0)
                return fail("a numerator and a denominator above 0 are needed");
            // The same scale is used for both axes.
            config.downsampleX = config.downsampleY = scale;
        } else if (step == "refuse-output") {
            std::string state = argument(line);
            if (state != "on" && state != "off")
                return fail("on or off");
            config.refuseOutput = state == "on";
        } else if (step == "instance") {
            int instance = -1;
            if (!(line >> instance) || instance < 0)
                return fail("an instance number is needed");
            host.selectInstance(instance);
            out << "instance " << instance << "\n";
        } else if (step == "layer-size") {
            if (!(line >> config.layerWidth >> config.layerHeight))
                return fail("a width and a height are needed");
        } else if (step == "render" || step == "render-threads") {
            // render <format> <width> <height> <png>; render-threads <png prefix> <format>...
            std::vector<RenderJob> jobs;
            std::vector<std::string> files;
            std::vector<std::string> formats;
            // A single render uses the size given on the line and 16 bytes of row padding.
            if (step == "render") {
                std::string formatText, file;
                int width = 0, height = 0;
                if (!(line >> formatText >> width >> height >> file) || !formatNamed(formatText))
                    return fail("a format, a size and a file are needed");
                RenderJob job;
                job.request = {0, 0, width, height};
                job.output = makeWorld(*formatNamed(formatText), width, height, 16);
                jobs.push_back(job);
                files.push_back(file);
                formats.push_back(formatText);
            } else {
                // render-threads makes one job per format at the configured layer size with 8
                // bytes of row padding, writing files named prefix-N-format.png with N counting
                // from 1.
                std::string prefix, formatText;
                line >> prefix;
                while (line >> formatText) {
                    if (!formatNamed(formatText))
                        return fail("argb, ae16 or ae32 expected");
                    RenderJob job;
                    job.request = {0, 0, config.layerWidth, config.layerHeight};
                    job.output = makeWorld(*formatNamed(formatText), config.layerWidth, config.layerHeight, 8);
                    jobs.push_back(job);
                    files.push_back(prefix + "-" + std::to_string(jobs.size()) + "-" + formatText + ".png");
                    formats.push_back(formatText);
                }
            }
            // One job renders on this thread; any other count goes through the concurrent render.
            if (jobs.size() == 1)
                host.renderFrame(jobs[0]);
            else
                host.renderConcurrently(jobs);
            for (size_t i = 0; i < jobs.size(); ++i) {
                const RenderJob& job = jobs[i];
                out << "render " << formats[i] << " " << job.output->world.width << "x" << job.output->world.height
                    << ": pre-render " << job.preRender << ", render " << job.render;
                // The return message is printed only when the plug-in left one.
                if (job.out.return_msg[0])
                    out << ", return message \"" << job.out.return_msg << "\"";
                out << "\n";
                for (const std::string& entry : job.log)
                    out << "  " << entry << "\n";
                if (!writeWorldPng(*job.output, files[i]))
                    return fail("could not write " + files[i]);
                out << "  written: " << files[i] << "\n";
            }
        } else if (step == "open-interface") {
            // The window user is started before the click on "Info" and finished after it, so it
            // runs while the click is in progress.
            WindowUser user;
            user.start();
            const PF_Err result = host.click(host.indexOf("Info"));
            user.finish();
            out << "interface: " << result << "\n";
        } else if (step == "exit") {
            std::string reason;
            if (!exitStep(host, argument(line), out, reason))
                return fail(reason);
        } else if (step == "command") {
            // The command number is sent to the plug-in as it is.
            PF_Cmd cmd = 0;
            if (!(line >> cmd))
                return fail("a command number is needed");
            PF_Err result = host.sendCommand(cmd);
            out << "command " << cmd << ": " << result << "\n";
        } else {
            return fail("unknown step");
        }
    }
    return true;
}

} // namespace testhost

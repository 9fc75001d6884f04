#include "HostScript.h"

#include <cstring>
#include <iomanip>
#include <sstream>

namespace testhost {
namespace {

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
    std::string rest;
    std::getline(line, rest);
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    rest = rest.substr(start);
    size_t end = rest.find_last_not_of(' ');
    rest = rest.substr(0, end + 1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        return rest.substr(1, rest.size() - 2);
    return rest;
}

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
        host.disposeHandle(i, restored);
        if (comparison != PF_ArbCompare_EQUAL) {
            failure = "the restored value differs";
            return false;
        }
    }
    return true;
}

} // namespace

bool setupFailed(const TestHost& host)
{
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
            if (code.size() != 4)
                return fail("a four-character code is needed");
            config.applId = PF_FourCharCode({code[0], code[1], code[2], code[3], '\0'});
        } else if (step == "api-version") {
            int major = 0, minor = 0;
            char dot = 0;
            if (!(line >> major >> dot >> minor) || dot != '.')
                return fail("major.minor is needed");
            config.apiMajor = static_cast<int16_t>(major);
            config.apiMinor = static_cast<int16_t>(minor);
        } else if (step == "plugin-path") {
            config.pluginPath = utf16FromUtf8(argument(line));
        } else if (step == "plugin-path-fails") {
            config.pluginPathFails = true;
        } else if (step == "suite") {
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
        } else if (step == "command") {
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

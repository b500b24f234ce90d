/*
 * Turns the argument list, without the program name, into a CommandLine for keygen or publish.
 * keygen takes exactly one argument that does not start with "--". publish reads its arguments in
 * one pass, taking option values either as the next argument or after "=", collecting repeatable
 * globs, rejecting a second --self or --sign, and taking the two positional folders in order. Each
 * error is a std::invalid_argument whose message is meant for the user.
 */
#include "command_line.h"

#include <stdexcept>

namespace valmora::kitforge {

const char kUsage[] =
    "usage: kitforge publish CLIENT_DIR AREA_DIR [--critical GLOB]... [--once GLOB]...\n"
    "                        [--self FILE] [--sign KEY_FILE] [--follow-links] [--jobs N]\n"
    "       kitforge keygen KEY_FILE\n"
    "  publish: writes CLIENT_DIR as an update area in AREA_DIR: files.xml, one .bz2 object per\n"
    "  file and download.php. GLOBs match paths relative to CLIENT_DIR with \"/\" separators\n"
    "  (\"*\" within one folder, \"**\" across folders). --self publishes the launcher's\n"
    "  executable FILE. --sign writes files.xml.sig, signed with the private key KEY_FILE.\n"
    "  --follow-links publishes links that lead out of CLIENT_DIR. --jobs sets the number of\n"
    "  compressing threads (default: one per core).\n"
    "  keygen: writes a new private signing key to KEY_FILE (readable by you only) and prints\n"
    "  its public key line, the one the launcher is built with.\n";

namespace {

// used != size rejects trailing text such as "4x". "-1" parses but wraps to the largest unsigned
// long, so the 1024 limit rejects it, as it rejects "0" and "2000"; "8" gives 8.
unsigned parseJobs(const std::string& text) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used);
    } catch (const std::exception&) {
        // Both invalid_argument and out_of_range end here; used = 0 forces rejection below, and
        // empty text fails through value == 0.
        used = 0;
    }
    if (used != text.size() || value == 0 || value > 1024) {
        throw std::invalid_argument("--jobs needs a number from 1 to 1024, not \"" + text + "\"");
    }
    return static_cast<unsigned>(value);
}

CommandLine parseKeygen(const std::vector<std::string>& arguments) {
    // rfind with position 0 is a starts-with test, so a KEY_FILE beginning with "--" is rejected.
    if (arguments.size() != 2 || arguments[1].rfind("--", 0) == 0) {
        throw std::invalid_argument("keygen needs KEY_FILE");
    }
    CommandLine commandLine;
    commandLine.command = CommandLine::Command::Keygen;
    commandLine.keyFile = arguments[1];
    return commandLine;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && arguments[0] == "keygen") {
        return parseKeygen(arguments);
    }
    if (arguments.empty() || arguments[0] != "publish") {
        throw std::invalid_argument("the commands are \"publish\" and \"keygen\"");
    }
    PublishOptions options;
    std::vector<std::string> folders;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        std::optional<std::string> value;
        const std::size_t equals = argument.find('=');
        // Only arguments starting with "--" are split at "=", so a folder name containing "="
        // stays positional; "--jobs=4" gives argument "--jobs" and value "4".
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        // Without an inline value, the next argument is consumed by advancing i, whatever it looks
        // like: "--critical --once" takes "--once" as the glob.
        auto takeValue = [&]() -> std::string {
            if (value) {
                return *value;
            }
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "--critical") {
            options.criticalGlobs.push_back(takeValue());
        } else if (argument == "--once") {
            options.onceGlobs.push_back(takeValue());
        } else if (argument == "--self") {
            if (options.selfFile) {
                throw std::invalid_argument("--self may be given once");
            }
            options.selfFile = takeValue();
        } else if (argument == "--sign") {
            if (options.signingKey) {
                throw std::invalid_argument("--sign may be given once");
            }
            options.signingKey = takeValue();
        } else if (argument == "--follow-links" && !value) {
            options.followLinks = true;
        } else if (argument == "--jobs") {
            options.workers = parseJobs(takeValue());
        } else if (argument.rfind("--", 0) == 0) {
            throw std::invalid_argument("unknown option " + argument);
        } else {
            folders.push_back(argument);
        }
    }
    // Any count of positional arguments other than two, counting those mixed between options, is
    // rejected.
    if (folders.size() != 2) {
        throw std::invalid_argument("publish needs CLIENT_DIR and AREA_DIR");
    }
    options.clientFolder = folders[0];
    options.areaFolder = folders[1];
    CommandLine commandLine;
    commandLine.publish = options;
    return commandLine;
}

}  // namespace valmora::kitforge

// kitforge: publishes a game client folder as an update area, and makes the key that signs it.
// Exit codes: 0 done, 1 refused or failed (nothing of the area changed), 2 wrong command line.

#include "command_line.h"
#include "download_script.h"
#include "progress_printer.h"
#include "publish_checks.h"
#include "publisher.h"
#include "signing_key.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace valmora::kitforge;

// Returns the folder of the running executable, read from the Linux /proc/self/exe link. The
// error_code overload returns an empty path on failure instead of throwing.
std::filesystem::path executableFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// Fills in downloadScript, which parseCommandLine leaves empty, then publishes with throttled
// progress on stderr. Warnings also go to stderr, and the summary line goes to stdout.
int runPublish(PublishOptions options) {
    options.downloadScript = findDownloadScript(executableFolder());
    ProgressPrinter printer(stderr);
    const PublishSummary summary =
        publish(options, [&](const PublishProgress& progress) { printer(progress); });
    for (const std::string& warning : summary.warnings) {
        std::fprintf(stderr, "kitforge: warning: %s\n", warning.c_str());
    }
    std::printf("published %zu files to %s: %zu objects written, %zu kept, %zu removed\n",
                summary.files, options.areaFolder.c_str(), summary.compressed, summary.kept,
                summary.removed);
    return 0;
}

// Only the public key goes to stdout, with the notice on stderr, so the key can be captured by
// redirecting stdout.
int runKeygen(const std::filesystem::path& keyFile) {
    const std::string publicKey = generateKeyFile(keyFile);
    std::fprintf(stderr,
                 "kitforge: private key written to %s; keep it secret and safe (a launcher built "
                 "with the public key below accepts only areas signed with it)\n",
                 keyFile.c_str());
    std::printf("%s\n", publicKey.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    try {
        // Drops argv[0], the program name, as parseCommandLine expects.
        commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "kitforge: %s\n%s", error.what(), kUsage);
        return 2;
    }
    try {
        if (commandLine.command == CommandLine::Command::Keygen) {
            return runKeygen(commandLine.keyFile);
        }
        return runPublish(commandLine.publish);
    } catch (const PublishRefused& refused) {
        std::fprintf(stderr, "kitforge: nothing published:\n");
        for (const std::string& problem : refused.problems()) {
            std::fprintf(stderr, "  %s\n", problem.c_str());
        }
    } catch (const std::exception& error) {
        // Any other exception is reported together with the command that failed.
        std::fprintf(stderr, "kitforge: %s failed: %s\n",
                     commandLine.command == CommandLine::Command::Keygen ? "keygen" : "publishing",
                     error.what());
    }
    // Both kinds of caught failure end with exit code 1.
    return 1;
}

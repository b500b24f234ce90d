/*
 * Runs the built kitforge program through the shell and checks its exit code, its combined output
 * and what it leaves in the area folder. One test publishes with the download script, a launcher
 * and glob options. A table test sorts bad command lines into usage errors (exit 2) and refusals
 * (exit 1). A last test creates a key with keygen and then verifies a signed publish against the
 * printed public key line.
 */
#include "manifest_signature.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the child did not exit normally, for example when a signal killed it.
struct KitforgeRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs the built kitforge with `arguments` (already quoted for the shell).
KitforgeRun runKitforge(const TempDir& scratch, const std::string& arguments) {
    // Each run overwrites the same output.txt in the scratch folder, so a run only ever sees its
    // own output.
    const fs::path output = scratch / "output.txt";
    // KITFORGE_EXECUTABLE sits between adjacent literals, so it must expand to a string literal.
    // The single quotes keep paths with spaces intact for the shell.
    const std::string command =
        "'" KITFORGE_EXECUTABLE "' " + arguments + " >'" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code is taken out with WIFEXITED and
    // WEXITSTATUS instead of being used as is.
    return KitforgeRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(output)};
}

TEST(KitforgeCommandLine, PublishesWithTheDownloadScriptInstalledBesideIt) {
    TempDir dir;
    writeFile(dir / "client/system/l2.exe", "exe");
    writeFile(dir / "launcher", "launcher");
    const KitforgeRun run =
        runKitforge(dir, "publish '" + (dir / "client").string() + "' '" + (dir / "area").string() +
                             "' --critical 'system/*.exe' --once=readme.txt --self '" +
                             (dir / "launcher").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("published 1 files"), std::string::npos) << run.output;
    // A --once glob that matches nothing only gives a warning: the run still exits with 0.
    EXPECT_NE(run.output.find("--once readme.txt matches no file"), std::string::npos);
    // The area's download.php must be a byte-for-byte copy of the one installed next to the
    // executable.
    EXPECT_EQ(readFile(dir / "area/download.php"),
              readFile(fs::path(KITFORGE_EXECUTABLE).parent_path() / "download.php"));
    const std::string manifest = readFile(dir / "area/files.xml");
    EXPECT_NE(manifest.find("<self path=\"launcher\""), std::string::npos) << manifest;
    // Manifest paths use "\" separators; the C++ literal "\\" is one backslash.
    EXPECT_NE(manifest.find("<critical path=\"system\\l2.exe\""), std::string::npos) << manifest;
    EXPECT_TRUE(fs::exists(dir / "area/launcher.bz2"));
}

// By convention here, exit 2 means the command line itself is wrong and exit 1 means a well-formed
// request was refused, such as an unpublishable name or a missing client folder.
TEST(KitforgeCommandLine, ExitCodesTellRefusalsFromUsageErrors) {
    TempDir dir;
    writeFile(dir / "client/bad*name.txt", "x");
    const std::string folders =
        "'" + (dir / "client").string() + "' '" + (dir / "area").string() + "'";
    const struct {
        std::string arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"", 2, "usage: kitforge publish"},
        {"pack " + folders, 2, "usage:"},
        {"publish '" + (dir / "client").string() + "'", 2, "CLIENT_DIR and AREA_DIR"},
        {"publish " + folders + " --critical", 2, "--critical needs a value"},
        {"publish " + folders + " --jobs 0", 2, "--jobs"},
        {"publish " + folders + " --verbose", 2, "unknown option --verbose"},
        {"keygen", 2, "keygen needs KEY_FILE"},
        {"publish " + folders + " --sign", 2, "--sign needs a value"},
        {"publish " + folders, 1, "bad*name.txt"},
        {"publish '" + (dir / "missing").string() + "' '" + (dir / "area").string() + "'", 1,
         "not a folder"},
    };
    for (const auto& c : cases) {
        const KitforgeRun run = runKitforge(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // None of the cases may create the area, not even the refused publishes that got as far as
    // reading the client folder.
    EXPECT_FALSE(fs::exists(dir / "area"));
}

TEST(KitforgeCommandLine, KeygenPrintsThePublicKeyLineAndSignedPublishUsesIt) {
    TempDir dir;
    writeFile(dir / "client/Main.exe", "exe");
    const std::string key = (dir / "key.pem").string();
    const KitforgeRun keygen = runKitforge(dir, "keygen '" + key + "'");
    ASSERT_EQ(keygen.exitCode, 0) << keygen.output;
    // The key line is the last line (standard output); the advice went to standard error.
    const std::size_t lineStart = keygen.output.rfind('\n', keygen.output.size() - 2) + 1;
    const std::string keyLine = keygen.output.substr(lineStart);
    EXPECT_EQ(keyLine.size(), 45u) << keygen.output;
    // A second keygen onto the existing key file is a refusal (exit 1), not a usage error.
    EXPECT_EQ(runKitforge(dir, "keygen '" + key + "'").exitCode, 1);

    const KitforgeRun run =
        runKitforge(dir, "publish '" + (dir / "client").string() + "' '" + (dir / "area").string() +
                             "' --sign '" + key + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string manifest = readFile(dir / "area/files.xml");
    const std::string signature = readFile(dir / "area/files.xml.sig");
    // The key line is passed on as keygen printed it, trailing newline included.
    EXPECT_TRUE(verifyManifestSignature(QByteArray::fromStdString(manifest),
                                        QByteArray::fromStdString(signature),
                                        QByteArray::fromStdString(keyLine))
                    .valid);
}

}  // namespace
}  // namespace valmora::test

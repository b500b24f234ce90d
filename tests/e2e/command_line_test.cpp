// valmora-update as a player's script or an operator's CI runs it.
#include "e2e_fixture.h"
#include "manifest_signature.h"
#include "signing_key.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace valmora::test {
namespace {

// Runs the built valmora-update binary as a child process against the fixture's update area.
class CommandLine : public PassFixture {
  protected:
    // exitCode is -1 when the child did not exit normally. out and err hold its captured standard
    // output and error.
    struct Result {
        int exitCode;
        std::string out;
        std::string err;
    };

    // Returns the child's pid without waiting, so a test can signal the running process before
    // calling finish.
    pid_t start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {VALMORA_UPDATE_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = ::fork();
        // Child side: redirect output to files in the test root, then replace this process with
        // the binary.
        if (pid == 0) {
            const std::string out = (root.path() / "stdout").string();
            const std::string err = (root.path() / "stderr").string();
            // Redirection happens before execv so the binary inherits these streams. stdout and
            // stderr are read back from these files by finish.
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            // execv wants a null-terminated array of mutable char pointers. The strings in argv
            // stay alive until the process image is replaced.
            std::vector<char*> pointers;
            for (std::string& argument : argv) {
                pointers.push_back(argument.data());
            }
            pointers.push_back(nullptr);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        // Parent side: the child is still running.
        return pid;
    }

    // Files are read only after waitpid returns, so the captured output is complete.
    Result finish(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS is meaningful only for a normal exit, so a death by signal gives -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(root.path() / "stdout"),
                readFile(root.path() / "stderr")};
    }

    Result run(const std::vector<std::string>& arguments) { return finish(start(arguments)); }

    // Prepends --dir with the client folder and appends the base address as the last, positional
    // argument.
    std::vector<std::string> inClient(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--dir", client().string()});
        arguments.push_back(base());
        return arguments;
    }
};

// --verify exits 1 when something would be fetched. It prints lines of the form path, tab, bzip2
// size, with the critical b.dll first.
TEST_F(CommandLine, VerifyListsWhatWouldBeFetchedAndAPassFetchesIt) {
    area.add("Data\\a.bmd", "a").add("b.dll", "bb", {true});
    area.writeManifest();

    Result verify = run(inClient({"--verify"}));
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_EQ(verify.out, "b.dll\t" + std::to_string(bzip2("bb").size()) + "\nData\\a.bmd\t" +
                              std::to_string(bzip2("a").size()) + "\n");
    EXPECT_FALSE(std::filesystem::exists(client() / "data.dat")) << "--verify writes nothing";

    // --client-exe puts the state file into the executable's folder, Game, as the check below
    // shows.
    Result pass = run(inClient({"--client-exe", "Game\\game.exe"}));
    EXPECT_EQ(pass.exitCode, 0) << pass.err;
    EXPECT_NE(pass.err.find("Download complete, You may start the game"), std::string::npos);
    EXPECT_EQ(clientFile("Data/a.bmd"), "a");
    EXPECT_TRUE(std::filesystem::exists(client() / "Game/data.dat"));

    // After the pass nothing is left to fetch, so even a full check prints nothing and exits 0.
    verify = run(inClient({"--verify", "--full-check", "--client-exe", "Game\\game.exe"}));
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_EQ(verify.out, "");
}

// Refused manifests and unreachable servers exit 2 with their messages on standard error.
TEST_F(CommandLine, FailuresBecomeCaptionLinesAndExitStatusTwo) {
    writeFile(areaFolder() / "files.xml", "<files><timestamp/></files>");
    Result refused = run(inClient({}));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("Error in XML file!: Invalid XML (contains <timestamp />)!"),
              std::string::npos)
        << refused.err;

    Result unreachable = run({"--dir", client().string(),
                              "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/"});
    EXPECT_EQ(unreachable.exitCode, 2);
    EXPECT_NE(unreachable.err.find("Unable to download...: Failed to connect"), std::string::npos)
        << unreachable.err;

    // A base address without a closing slash exits 1, not 2.
    Result slashless = run({"--dir", client().string(), "http://127.0.0.1:1/area"});
    EXPECT_EQ(slashless.exitCode, 1);
    EXPECT_NE(slashless.err.find("Error: Address is not ending with \"/\"!"), std::string::npos);
}

TEST_F(CommandLine, HelpAndVersionPrintToStandardOutputAndExitZero) {
    for (const char* help : {"--help", "-h"}) {
        const Result result = run({help});
        EXPECT_EQ(result.exitCode, 0) << help;
        // rfind with position 0 checks that the output starts with the usage line.
        EXPECT_EQ(result.out.rfind("usage: valmora-update", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("--dir DIR"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
    const Result version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("valmora-update ") + VALMORA_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

// Each refused command line exits 2. Standard error gets one line naming the reason, then the
// usage. Nothing is printed to standard output.
TEST_F(CommandLine, RefusedArgumentsSayWhichAndWhyBeforeTheUsage) {
    writeFile(root.path() / "plain-file", "not a folder");
    const std::string file = (root.path() / "plain-file").string();
    const std::string unmade = (root.path() / "unmade").string();
    const std::string url = "http://127.0.0.1:1/";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--dir", unmade, "--bogus", url}, "unknown option --bogus"},
        {{"-x", url}, "unknown option -x"},
        {{"--dir", unmade, url, "--dir"}, "option --dir needs a value (the launcher's folder)"},
        {{"--client-exe=", url}, "option --client-exe needs a value"},
        {{"--self", "", url}, "option --self needs a value"},
        {{"--verify=yes", url}, "option --verify takes no value"},
        {{"--dir", unmade, url, "extra"}, "unexpected argument \"extra\": BASE_URL is already"},
        {{"--dir", unmade, "--full-check"}, "BASE_URL is missing"},
        {{}, "BASE_URL is missing"},
        {{"--key", "c2lnbg==", url}, "option --key: the public key is not the base64 text"},
        {{"--dir", file, url}, "--dir " + file + ": exists and is not a folder"},
        {{"--dir", file + "/below", url},
         "--dir " + file + "/below: cannot create the folder: Not a directory"},
    };
    for (const auto& [arguments, reason] : cases) {
        const Result result = run(arguments);
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += " '" + argument + "'";
        }
        EXPECT_EQ(result.exitCode, 2) << shown;
        // Standard error must begin with the program name and the reason.
        EXPECT_EQ(result.err.rfind("valmora-update: " + reason, 0), 0u) << shown << "\n"
                                                                        << result.err;
        const size_t usage = result.err.find("\nusage: valmora-update");
        EXPECT_NE(usage, std::string::npos) << shown << "\n" << result.err;
        // The first line break is the one before the usage, so the reason is one line.
        EXPECT_EQ(result.err.find('\n'), usage) << "the reason is one line";
        EXPECT_EQ(result.out, "") << shown;
    }
    // Several cases named the unmade folder with --dir, yet none created it.
    EXPECT_FALSE(std::filesystem::exists(unmade)) << "a refused command line creates nothing";
    EXPECT_EQ(readFile(file), "not a folder");
}

TEST_F(CommandLine, AFreshInstallCreatesTheMissingFolderAndAVerifyCreatesNothing) {
    area.add("Data\\a.bmd", "a").add("System\\b.dll", "bb");
    area.writeManifest();
    const std::filesystem::path fresh = root.path() / "Games" / "Valmora";

    // A verify against a missing folder lists every entry and exits 1 without creating the folder.
    const Result verify = run({"--verify", "--dir", fresh.string(), base()});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.out.find("Data\\a.bmd\t"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("System\\b.dll\t"), std::string::npos) << verify.out;
    EXPECT_FALSE(std::filesystem::exists(root.path() / "Games")) << "--verify writes nothing";

    // Also covers the --dir=VALUE form and "--" before the positional address.
    const Result install = run({"--dir=" + fresh.string(), "--", base()});
    EXPECT_EQ(install.exitCode, 0) << install.err;
    EXPECT_EQ(readFile(fresh / "Data/a.bmd"), "a");
    EXPECT_EQ(readFile(fresh / "System/b.dll"), "bb");
    EXPECT_TRUE(std::filesystem::exists(fresh / "data.dat"));
}

TEST_F(CommandLine, WithAKeyOnlyASignedManifestIsActedUpon) {
    area.add("Data\\a.bmd", "a");
    area.writeManifest();
    const auto keyFile = root.path() / "area.key";
    // generateKeyFile writes the key to keyFile and returns the public key text passed through
    // --key.
    const std::string publicKey = kitforge::generateKeyFile(keyFile);

    // With a key but no signature file, the pass exits 2 and fetches nothing.
    const Result unsigned_ = run(inClient({"--key", publicKey}));
    EXPECT_EQ(unsigned_.exitCode, 2) << unsigned_.err;
    EXPECT_NE(unsigned_.err.find("The update's signature is not valid"), std::string::npos)
        << unsigned_.err;
    EXPECT_FALSE(std::filesystem::exists(client() / "Data"));

    // The signature covers the exact bytes of files.xml as served. signatureLine formats it for
    // files.xml.sig.
    const std::string signature =
        kitforge::SigningKey::load(keyFile).sign(readFile(areaFolder() / "files.xml"));
    writeFile(areaFolder() / "files.xml.sig",
              signatureLine(QByteArray::fromStdString(signature)).toStdString());
    const Result signed_ = run(inClient({"--key", publicKey}));
    EXPECT_EQ(signed_.exitCode, 0) << signed_.err;
    EXPECT_EQ(clientFile("Data/a.bmd"), "a");
}

TEST_F(CommandLine, CtrlCStopsThePassWithoutPartialFiles) {
    // A large object (fetched by its own request), served in small pieces with pauses: the
    // transfer takes far longer than the test waits.
    area.add("big.bin", randomBytes(9500000, 5));
    area.writeManifest();
    // The fault setting serves the big object slowly, so the transfer is still running when the
    // signal arrives.
    setFaults(R"({"slow": ["/big.bin.bz2"]})");

    const pid_t pid = start(inClient({}));
    // Polls standard error every 20 ms, for at most 30 s, until the download of big.bin has been
    // announced.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(root.path() / "stderr").find("Downloading big.bin") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A short extra wait lets the transfer begin before SIGINT.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGINT);
    const Result stopped = finish(pid);
    // A pass stopped by SIGINT exits 3.
    EXPECT_EQ(stopped.exitCode, 3) << stopped.err;
    EXPECT_NE(stopped.err.find("Download pasued"), std::string::npos);
    // Neither the finished file nor its .part file may remain.
    EXPECT_FALSE(std::filesystem::exists(client() / "big.bin"));
    EXPECT_FALSE(std::filesystem::exists(client() / ".big.bin.part"));
}

}  // namespace
}  // namespace valmora::test

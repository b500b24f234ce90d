/*
 * Tests startClient, which takes the launcher folder, a client path written with backslashes in
 * any letter case, and an environment, and returns an empty string on success or a reason text. A
 * shell script records its arguments, working folder and WINEPREFIX into the file named by RECORD,
 * and awaitRecord polls that file until the record is complete. Windows clients must run through
 * Wine, found via the WINE variable or PATH, while native clients run directly. The failure cases
 * check which paths and phrases the reason contains.
 */
#include "client_start.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace valmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Records how it was started into $RECORD, using shell built-ins only (PATH may be bare),
// and closes the record with "end" so that a reader never sees half of it.
const char* const kRecorder =
    "#!/bin/sh\n"
    "{\n"
    "  printf 'argc=%s\\n' \"$#\"\n"
    "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
    "  printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
    "  printf 'prefix=%s\\n' \"${WINEPREFIX-(unset)}\"\n"
    "  printf 'end\\n'\n"
    "} > \"$RECORD\"\n";

// The owner gets rwx and others read, so the script is both runnable and readable by the shell
// that interprets it.
void writeExecutable(const fs::path& file, const std::string& text) {
    writeFile(file, text);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The record a detached recorder leaves, once it is complete (empty after 10 seconds).
std::string awaitRecord(const fs::path& record) {
    // Polls every 20 ms for up to 10 seconds. The record counts only once its last four bytes are
    // "end\n", because the recorder runs detached and may still be writing on the first read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = readFile(record);
        if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0) {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

class ClientStart : public ::testing::Test {
  protected:
    ClientStart() {
        fs::create_directories(launcher_);
        fs::create_directories(bin_);
    }

    // An environment that knows only what each test puts into it.
    QProcessEnvironment environment(const QString& path) const {
        // Starting from an empty QProcessEnvironment keeps the host's variables, such as WINE or
        // WINEPREFIX, out of each case; PATH is only what the test passes.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), path);
        env.insert(QStringLiteral("RECORD"), qs(record_));
        return env;
    }

    std::string expectedRecord(const fs::path& client, const std::string& prefix) const {
        // A native client is run with no arguments (argc=0), while a Wine run passes the client's
        // full path as its only argument. The cwd is canonicalised because the recorder prints pwd
        // -P, which resolves symbolic links.
        const std::string arguments =
            client.empty() ? "argc=0\n" : "argc=1\narg=" + client.string() + "\n";
        return arguments + "cwd=" + fs::canonical(launcher_).string() + "\nprefix=" + prefix +
               "\nend\n";
    }

    TempDir dir_;
    const fs::path launcher_ = dir_ / "Valmora Games";  // a player folder with a space
    const fs::path bin_ = dir_ / "bin";
    const fs::path record_ = dir_ / "record.txt";
};

// Each row: the client on disk, the profile's path, and how Wine is named.
struct WineCase {
    const char* onDisk;
    const char* clientExe;
    const char* wineVariable;  // nullptr: unset
    const char* wineOnPath;    // the name of the recorder in bin/, nullptr: none
    const char* prefix;        // nullptr: unset
};

TEST_F(ClientStart, WindowsClientRunsThroughWineWithItsPathInTheLaunchersFolder) {
    const fs::path standIn = dir_ / "stand-in wine";
    writeExecutable(standIn, kRecorder);
    // The rows check case-insensitive matching of each path part (mu valmora/main.EXE found from
    // MU Valmora\Main.exe), WINE naming a full path, an empty WINE falling back to wine on PATH,
    // and WINE giving a bare name that is looked up on PATH.
    const WineCase cases[] = {
        {"MU Valmora/Main.exe", "MU Valmora\\Main.exe", "STAND-IN", nullptr, "/home/p/.wine"},
        {"mu valmora/main.EXE", "MU Valmora\\Main.exe", "STAND-IN", nullptr, nullptr},
        {"L2 Valmora/System/L2.exe", "L2 Valmora\\system\\l2.exe", nullptr, "wine", "/w p"},
        {"PW Valmora/GameStart.exe", "PW Valmora\\GameStart.exe", "", "wine", nullptr},
        {"PW Valmora/GameStart.exe", "PW Valmora\\GameStart.exe", "wine-staging", "wine-staging",
         nullptr},
    };
    for (const WineCase& c : cases) {
        SCOPED_TRACE(c.onDisk);
        // Each row starts with empty launcher and bin folders and no record, so nothing left from
        // an earlier row can satisfy awaitRecord.
        fs::remove_all(launcher_);
        fs::remove_all(bin_);
        fs::remove(record_);
        const fs::path client = launcher_ / c.onDisk;
        // The client file itself is never run; only the recorder, acting as Wine, runs with the
        // client's path as its argument.
        writeFile(client, "MZ");
        fs::create_directories(bin_);
        if (c.wineOnPath != nullptr) {
            writeExecutable(bin_ / c.wineOnPath, kRecorder);
        }
        QProcessEnvironment env = environment(qs(bin_));
        if (c.wineVariable != nullptr) {
            const std::string wine = c.wineVariable;
            env.insert(QStringLiteral("WINE"), wine == "STAND-IN" ? qs(standIn) : qs(wine));
        }
        if (c.prefix != nullptr) {
            env.insert(QStringLiteral("WINEPREFIX"), QString::fromUtf8(c.prefix));
        }

        EXPECT_EQ(startClient(qs(launcher_), QString::fromUtf8(c.clientExe), env), QString());
        // The expected prefix is the row's WINEPREFIX unchanged, or "(unset)" when the row gives
        // none, so startClient adds no prefix of its own.
        EXPECT_EQ(awaitRecord(record_),
                  expectedRecord(client, c.prefix != nullptr ? c.prefix : "(unset)"));
    }
}

TEST_F(ClientStart, NativeClientRunsDirectlyInTheLaunchersFolder) {
    const fs::path client = launcher_ / "Native Game" / "run.sh";
    writeExecutable(client, kRecorder);

    // PATH is empty here, so the script runs only because startClient executes it directly; the
    // lower-case "native game\RUN.sh" must still resolve to "Native Game/run.sh".
    EXPECT_EQ(startClient(qs(launcher_), QStringLiteral("native game\\RUN.sh"), environment({})),
              QString());
    EXPECT_EQ(awaitRecord(record_), expectedRecord({}, "(unset)"));
}

// Each row: what is on disk, the environment's Wine, and what the reason must name.
struct FailureCase {
    const char* name;
    const char* onDisk;  // nullptr: nothing
    bool executable;     // of the file on disk
    const char* clientExe;
    const char* wineVariable;  // nullptr: unset; "NOT-EXECUTABLE": a plain file
    std::vector<std::string> reasonNames;
};

TEST_F(ClientStart, ReasonNamesWhatCannotStartAndWhy) {
    const fs::path plainFile = dir_ / "plain file";
    writeFile(plainFile, "not a program");
    const std::string mu = (launcher_ / "MU Valmora" / "Main.exe").string();
    const std::string native = (launcher_ / "Game" / "game").string();
    // The first row sets WINE to /bin/true, so only the missing client can be named. The last two
    // rows write the same unrunnable bytes and differ only in the execute bit, which separates the
    // mode check from a failed start.
    const FailureCase cases[] = {
        {"client missing",
         nullptr,
         false,
         "MU Valmora\\Main.exe",
         "/bin/true",
         {mu, "does not exist"}},
        {"no Wine on an empty PATH",
         "MU Valmora/Main.exe",
         false,
         "MU Valmora\\Main.exe",
         nullptr,
         {mu, "wine is not installed or not on PATH", "WINE"}},
        {"WINE names nothing",
         "MU Valmora/Main.exe",
         false,
         "MU Valmora\\Main.exe",
         "/nowhere/wine",
         {"WINE", "/nowhere/wine", "not an executable file"}},
        {"WINE names a plain file",
         "MU Valmora/Main.exe",
         false,
         "MU Valmora\\Main.exe",
         "NOT-EXECUTABLE",
         {"WINE", plainFile.string(), "not an executable file"}},
        {"native client not executable",
         "Game/game",
         false,
         "Game\\game",
         nullptr,
         {native, "not an executable file"}},
        {"native client the system refuses",
         "Game/game",
         true,
         "Game\\game",
         nullptr,
         {native, "failed"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(launcher_);
        fs::create_directories(launcher_);
        if (c.onDisk != nullptr) {
            // No "#!" line and no known format: only a program that takes it for a script
            // (a shell) would run it.
            writeFile(launcher_ / c.onDisk, std::string("\x7f") + "ELF broken");
            // Only the last row adds owner execute, so there the start itself has to fail and the
            // reason must say "failed".
            if (c.executable) {
                fs::permissions(launcher_ / c.onDisk, fs::perms::owner_exec, fs::perm_options::add);
            }
        }
        // With an empty PATH no wine can be found unless WINE names it.
        QProcessEnvironment env = environment({});
        if (c.wineVariable != nullptr) {
            const std::string wine = c.wineVariable;
            env.insert(QStringLiteral("WINE"), wine == "NOT-EXECUTABLE" ? qs(plainFile) : qs(wine));
        }

        const QString reason = startClient(qs(launcher_), QString::fromUtf8(c.clientExe), env);
        // Each expected piece must appear somewhere in the reason; their order and the rest of the
        // wording are not checked.
        for (const std::string& name : c.reasonNames) {
            EXPECT_TRUE(reason.contains(QString::fromStdString(name))) << reason.toStdString();
        }
    }
}

}  // namespace
}  // namespace valmora

/*
 * Tests CreateDesktopIcon against a temporary home whose user-dirs.dirs names a desktop folder
 * with a space and a non-ASCII letter. Each test makes a shell-script target that writes its $0,
 * working folder and argument count to "record", creates the shortcut, and reads keys back out of
 * the .desktop file with valueOf. desktop-file-validate must accept each file. When gio is found,
 * gio launch must actually start the target in the requested working folder. Other cases cover
 * icon lookup, replacing an older shortcut, escaping line breaks, an empty name, and rejected or
 * failing writes.
 */
#include "desktop_shortcut.h"

#include "temp_dir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace valmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

struct ProgramRun {
    // Stays -1 unless the program finished normally within the time limit, so a timeout or crash
    // never reads as exit code 0.
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end; its standard output and error together.
ProgramRun run(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun result;
    // Waits up to 30 seconds. The output is read even when the wait fails, so there is still text
    // for the failure message.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.output = process.readAll().toStdString();
    return result;
}

// What desktop-file-validate says about `file`: empty when it accepts it without a word.
std::string validationComplaints(const fs::path& file) {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        // Returning text instead of an empty string makes every validation check fail when the
        // tool is missing, rather than pass silently.
        return "desktop-file-validate is missing (Debian desktop-file-utils, scripts/deps)";
    }
    const ProgramRun result = run(validator, {qs(file)}, QProcessEnvironment::systemEnvironment());
    // A zero exit that still prints something counts as a complaint, since callers expect an empty
    // string; a non-zero exit is prefixed with its code.
    return result.exitCode == 0 ? result.output
                                : "exit " + std::to_string(result.exitCode) + ": " + result.output;
}

// The line of `text` that begins with `key=`, without the key; empty when there is none.
std::string valueOf(const std::string& text, const std::string& key) {
    // The leading newline anchors the match to the start of a line, so the key cannot match inside
    // a value or at the end of a longer key. When the value has no newline after it, npos minus
    // begin is huge, and substr takes the rest of the text.
    const std::string prefix = "\n" + key + "=";
    const auto at = text.find(prefix);
    if (at == std::string::npos) {
        return std::string();
    }
    const auto begin = at + prefix.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

// A home folder with a desktop folder named by user-dirs.dirs, and the environment of a
// desktop session in it (no session bus: gio marks nothing there).
class DesktopShortcutTest : public ::testing::Test {
  protected:
    DesktopShortcutTest() {
        // XDG_DESKTOP_DIR is written with a literal $HOME, so CreateDesktopIcon must expand it
        // from the environment's HOME to find the desktop folder.
        writeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\n");
        fs::create_directories(desktop());
        environment.insert(QStringLiteral("HOME"), qs(home.path()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), qs(home / ".local/share"));
        // With the runtime folder inside the temporary home, and without DBUS_SESSION_BUS_ADDRESS
        // and DISPLAY, a launch cannot reach the desktop session of whoever runs the tests.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qs(home.path()));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
    }

    fs::path desktop() const { return home / "Área de trabalho"; }

    // A program at `relative` below the home folder that records its name, its working folder
    // and its argument count into "record".
    fs::path program(const std::string& relative) const {
        const fs::path file = home / relative;
        // $0 reports the path the script was started by, so the record shows whether the launch
        // used the exact target path.
        writeFile(file, "#!/bin/sh\nprintf '%s|%s|%s' \"$0\" \"$(pwd)\" \"$#\" > \"" +
                            (home / "record").string() + "\"\n");
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }

    TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

struct TargetCase {
    const char* relative;      // the target below the home folder
    const char* execTemplate;  // the Exec value expected, with "HOME" for the home folder
    bool launchable;           // GLib refuses a program path with '%' before it expands "%%"
};

TEST_F(DesktopShortcutTest, WritesAnEntryTheDesktopAcceptsAndStartsForAnyTargetPath) {
    // The expected Exec values show the quoting. The path is double-quoted and '%' is doubled.
    // Quote, dollar, backquote and backslash each get a backslash, and key-file string escaping
    // then doubles every backslash, so "b" becomes \\"b\\" and \e becomes \\\\e.
    const TargetCase cases[] = {
        {"My Games/valmora launcher", "\"HOME/My Games/valmora launcher\"", true},
        {"Games 100%/valmora", "\"HOME/Games 100%%/valmora\"", false},
        {"a \"b\" $c `d` \\e/run", "\"HOME/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\` \\\\\\\\e/run\"",
         true},
    };
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.relative);
        const fs::path target = program(c.relative);
        fs::remove(home / "record");
        CreateDesktopIcon(qs(target), QStringLiteral("Valmora Games"), qs(home / "work dir"),
                          QStringLiteral("Valmora network launcher"), environment);

        const fs::path shortcut = desktop() / "Valmora Games.desktop";
        const std::string text = readFile(shortcut);
        EXPECT_EQ(validationComplaints(shortcut), "");
        std::string exec = c.execTemplate;
        // Only the first "HOME" is replaced, which in every row is the start of the path.
        exec.replace(exec.find("HOME"), 4, home.path().string());
        EXPECT_EQ(valueOf(text, "Exec"), exec);
        EXPECT_EQ(valueOf(text, "Name"), "Valmora Games");
        EXPECT_EQ(valueOf(text, "Comment"), "Valmora network launcher");
        EXPECT_EQ(valueOf(text, "Path"), (home / "work dir").string());
        // No .png sits beside these targets, so Icon falls back to the target path, with each
        // backslash doubled for key-file escaping. The search resumes two characters on, skipping
        // the backslash just inserted.
        std::string icon = target.string();  // no picture beside it
        for (auto at = icon.find('\\'); at != std::string::npos; at = icon.find('\\', at + 2)) {
            icon.insert(at, 1, '\\');
        }
        EXPECT_EQ(valueOf(text, "Icon"), icon);
        EXPECT_NE(fs::status(shortcut).permissions() & fs::perms::owner_exec, fs::perms::none);

        // The '%' row is not launched because of the GLib limit its row records, and no row is
        // launched when gio is not installed.
        if (c.launchable && !gio.isEmpty()) {
            fs::create_directories(home / "work dir");
            const ProgramRun launch =
                run(gio, {QStringLiteral("launch"), qs(shortcut)}, environment);
            ASSERT_EQ(launch.exitCode, 0) << launch.output;
            // Waits up to 100 × 50 ms = 5 seconds for the launched script to write its record.
            for (int i = 0; i < 100 && readFile(home / "record").empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // The trailing "|0" shows the launch passed no arguments, and the middle field shows
            // the shortcut's Path became the working folder.
            EXPECT_EQ(readFile(home / "record"),
                      target.string() + "|" + (home / "work dir").string() + "|0");
        }
    }
}

TEST_F(DesktopShortcutTest,
       IsNamedAfterTheNameReplacesItsPredecessorAndTakesTheIconBesideTheTarget) {
    // Main.png beside Main.exe must become the Icon. The existing MU.desktop holding "old" must be
    // overwritten, leaving exactly one file on the desktop.
    const fs::path target = program("Valmora/Main.exe");
    writeFile(home / "Valmora/Main.png", "picture");
    writeFile(desktop() / "MU.desktop", "old");
    CreateDesktopIcon(qs(target), QStringLiteral("MU"), QString(), QString(), environment);
    const std::string text = readFile(desktop() / "MU.desktop");
    EXPECT_EQ(valueOf(text, "Icon"), (home / "Valmora/Main.png").string());
    EXPECT_EQ(valueOf(text, "Path"), "");     // no working folder: left out
    EXPECT_EQ(valueOf(text, "Comment"), "");  // no description: left out
    EXPECT_EQ(validationComplaints(desktop() / "MU.desktop"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop()), fs::directory_iterator()), 1);
}

// A description or name that holds line breaks stays one value; it never adds a key.
TEST_F(DesktopShortcutTest, LineBreaksInTheTextsCannotAddKeys) {
    const fs::path target = program("bin/launcher");
    // Both texts contain a newline, and the description also has a carriage return, a tab and a
    // literal backslash-n. The file name keeps the raw newline, while inside the file these become
    // the escapes \n, \r, \t and \\n.
    CreateDesktopIcon(qs(target), QStringLiteral("Two\nExec=false"), QString(),
                      QStringLiteral("first\nExec=/bin/false\r\tend \\n"), environment);
    const fs::path shortcut = desktop() / "Two\nExec=false.desktop";
    const std::string text = readFile(shortcut);
    EXPECT_EQ(validationComplaints(shortcut), "");
    EXPECT_EQ(valueOf(text, "Name"), "Two\\nExec=false");
    EXPECT_EQ(valueOf(text, "Comment"), "first\\nExec=/bin/false\\r\\tend \\\\n");
    EXPECT_EQ(valueOf(text, "Exec"), "\"" + target.string() + "\"");
}

TEST_F(DesktopShortcutTest, AnEmptyNameWritesNothing) {
    // With the desktop folder removed, the test can see that an empty name does not even recreate
    // the folder.
    fs::remove(desktop());
    CreateDesktopIcon(qs(program("bin/launcher")), QString(), QStringLiteral("/"),
                      QStringLiteral("x"), environment);
    EXPECT_FALSE(fs::exists(desktop()));
    for (const auto& file : fs::recursive_directory_iterator(home.path())) {
        EXPECT_NE(file.path().extension(), ".desktop") << file.path();
    }
}

TEST_F(DesktopShortcutTest, RefusesWhatCannotBeAShortcutAndReportsAFailedWrite) {
    const QString target = qs(program("bin/launcher"));
    // A name containing a path separator and a relative target both throw invalid_argument, and no
    // escape.desktop appears in the home folder.
    EXPECT_THROW(
        CreateDesktopIcon(target, QStringLiteral("../escape"), QString(), QString(), environment),
        std::invalid_argument);
    EXPECT_THROW(CreateDesktopIcon(QStringLiteral("bin/launcher"), QStringLiteral("Valmora"),
                                   QString(), QString(), environment),
                 std::invalid_argument);
    EXPECT_FALSE(fs::exists(home / "escape.desktop"));

    fs::remove(desktop());  // the desktop folder is not created
    try {
        // With the desktop folder gone the write fails, and the runtime_error message must include
        // the full path of the shortcut it tried to write.
        CreateDesktopIcon(target, QStringLiteral("Valmora"), QString(), QString(), environment);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((desktop() / "Valmora.desktop").string()),
                  std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(fs::exists(desktop()));
}

}  // namespace
}  // namespace valmora

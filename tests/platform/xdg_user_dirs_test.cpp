/*
 * Checks xdgDesktopFolder against table-driven user-dirs.dirs contents and an XDG_CONFIG_HOME
 * override. Each run uses a fresh temporary home that reaches the function only through a
 * QProcessEnvironment, so the real home and process environment play no part. Expected paths are
 * written with a leading "~" and turned into the temporary home's path before the comparison.
 */
#include "xdg_user_dirs.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valmora {
namespace {

using test::TempDir;
using test::writeFile;

struct DesktopCase {
    const char* what;
    std::optional<std::string> userDirs;  // ~/.config/user-dirs.dirs; none: no file
    std::string expected;                 // "~" stands for the home folder
};

TEST(XdgDesktopFolder, FollowsTheUserDirsFileAndFallsBackToDesktopInHome) {
    const DesktopCase cases[] = {
        {"no file", std::nullopt, "~/Desktop"},
        {"file without the desktop line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "~/Desktop"},
        {"home-relative", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "~/Schreibtisch"},
        {"absolute with spaces", "XDG_DESKTOP_DIR=\"/data/My Desk\"\n", "/data/My Desk"},
        {"shell escapes", "XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n", "~/a \"b\" $c"},
        {"trailing slash, blanks around", "  XDG_DESKTOP_DIR = \"$HOME/Área/\"  \n", "~/Área"},
        {"desktop is home", "XDG_DESKTOP_DIR=\"$HOME/\"\n", "~"},
        {"comments and other keys",
         "# XDG_DESKTOP_DIR=\"/commented\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n",
         "~/Desk"},
        {"last line wins", "XDG_DESKTOP_DIR=\"/first\"\nXDG_DESKTOP_DIR=\"/second\"\n", "/second"},
        {"relative path ignored", "XDG_DESKTOP_DIR=\"Desk\"\n", "~/Desktop"},
        {"unquoted ignored", "XDG_DESKTOP_DIR=$HOME/Desk\n", "~/Desktop"},
        {"unterminated quote ignored", "XDG_DESKTOP_DIR=\"/open\n", "~/Desktop"},
        {"other variable ignored", "XDG_DESKTOP_DIR=\"$HOMEDIR/x\"\n", "~/Desktop"},
        {"longer key ignored", "XDG_DESKTOP_DIR2=\"/x\"\n", "~/Desktop"},
    };
    // Each case gets its own TempDir, so a file written for one row cannot be seen by the next.
    for (const DesktopCase& c : cases) {
        TempDir home;
        if (c.userDirs) {
            writeFile(home / ".config/user-dirs.dirs", *c.userDirs);
        }
        // Only HOME is set, so XDG_CONFIG_HOME is absent and the default .config location below
        // HOME is the one read.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
        std::string expected = c.expected;
        // rfind('~', 0) == 0 matches a leading "~" only: "~/Desk" becomes HOME + "/Desk", a lone
        // "~" becomes HOME, and absolute expectations such as "/second" pass unchanged.
        if (expected.rfind('~', 0) == 0) {
            expected = home.path().string() + expected.substr(1);
        }
        EXPECT_EQ(xdgDesktopFolder(environment).toStdString(), expected) << c.what;
    }
}

TEST(XdgDesktopFolder, ReadsTheFileBelowAnAbsoluteXdgConfigHomeOnly) {
    TempDir home;
    // Both files exist with different desktop lines, so the suffix of the returned path shows
    // which file was read.
    writeFile(home / "conf/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/FromConf\"\n");
    writeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/FromDefault\"\n");
    QProcessEnvironment environment;
    const QString homePath = QString::fromStdString(home.path().string());
    environment.insert(QStringLiteral("HOME"), homePath);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath + QStringLiteral("/conf"));
    EXPECT_EQ(xdgDesktopFolder(environment), homePath + QStringLiteral("/FromConf"));
    // A relative XDG_CONFIG_HOME is not to be used: the default applies.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("conf"));
    // Same files and HOME as above; only the relative XDG_CONFIG_HOME changed, so a "/FromDefault"
    // result shows it was ignored.
    EXPECT_EQ(xdgDesktopFolder(environment), homePath + QStringLiteral("/FromDefault"));
}

}  // namespace
}  // namespace valmora

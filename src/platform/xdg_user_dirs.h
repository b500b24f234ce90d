#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace valmora {

// The user's desktop folder as `xdg-user-dir DESKTOP` finds it: the XDG_DESKTOP_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset or not absolute), either "$HOME/…" or
// an absolute path in double quotes with backslash escapes; the last such line wins. Without
// the file or the line, ~/Desktop. The folder is neither created nor required to exist.
QString xdgDesktopFolder(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The folder one line of user-dirs.dirs names for `key` (XDG_DESKTOP_DIR), empty when the line
// is about another key or does not follow the file's format.
QString userDirFromLine(const QString& line, const QString& key, const QString& home);

}  // namespace valmora

#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace valmora {

// Writes a desktop shortcut "<desktop>/<name>.desktop" into the user's desktop folder (as
// `xdg-user-dir DESKTOP` finds it; the folder is not created) that starts `target` in
// `workingFolder`, named `name`, with `description` as its tooltip. An existing shortcut of
// that name is replaced. The file is executable and, where `gio` is installed, marked trusted,
// so the desktop starts it without asking.
//
// The icon comes from the target: the image beside it with the target's name and ".png" in
// place of its extension ("…/valmora-launcher.png", "…/Main.png") when there is one, else the
// target's own path.
//
// An empty `name` writes nothing. Throws std::invalid_argument for a target that is not an
// absolute path or a name that cannot be a file name (a '/'), and std::runtime_error naming
// the file when it cannot be written.
void CreateDesktopIcon(
    const QString& target, const QString& name, const QString& workingFolder,
    const QString& description,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Where CreateDesktopIcon writes the shortcut `name`.
QString desktopShortcutPath(const QString& name, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment());

}  // namespace valmora

#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace valmora {

// Starts a game client, detached, with the launcher's folder as its working folder.
// `clientExe` is the profile's path relative to the launcher's folder, with backslashes
// ("MU Valmora\\Main.exe"); each component is matched case-insensitively against what exists.
// A Windows executable (".exe") is started through Wine: the program named by $WINE, else
// `wine` on the environment's PATH, with the client's absolute path as its one argument;
// anything else is started directly. The child gets `environment` as it is ($WINEPREFIX
// included). Never goes through a shell.
//
// Returns why the client could not be started, in words for the player's error box; empty
// when it started.
QString startClient(
    const QString& launcherFolder, const QString& clientExe,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace valmora

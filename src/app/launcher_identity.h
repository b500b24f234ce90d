#pragma once

#include <QString>

namespace valmora {

// The launcher's name on the desktop: its applications-menu entry is
// "net.valmora.Launcher.desktop" (scripts/install), its windows carry that name, and its dock
// progress names that entry.
inline const QString kLauncherDesktopName = QStringLiteral("net.valmora.Launcher");
inline const QString kLauncherAppUri =
    QStringLiteral("application://") + kLauncherDesktopName + QStringLiteral(".desktop");

}  // namespace valmora

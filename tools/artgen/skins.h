#pragma once

#include "themes.h"

#include <QImage>

namespace artgen {

// A 1050 × 660 window skin with soft, semi-transparent edges and room for the main window's
// controls.
QImage renderWindowSkin(const Theme& theme);
// The settings window's skin: a panel over the main window's right half, transparent elsewhere.
QImage renderSettingsSkin();
// The launcher's icon for menus, docks and the desktop: the network's emblem on a night sky.
QImage renderLauncherIcon(int size);

}  // namespace artgen

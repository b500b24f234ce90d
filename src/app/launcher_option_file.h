#pragma once

#include <QByteArray>
#include <QString>

namespace valmora {

// The MU Online client's launcher option file, "MU Valmora\Data\LauncherOption.if" below the
// launcher's folder: the resolution number, the window mode and the account name, one line each,
// every line ended by CR LF.
QByteArray launcherOptionText(int resolution, bool windowMode, const QString& id);

// Replaces the option file atomically with `text`; the client's folders must exist. Throws an
// error naming the file when it cannot be created.
void writeLauncherOptionFile(const QString& launcherFolder, const QByteArray& text);

}  // namespace valmora

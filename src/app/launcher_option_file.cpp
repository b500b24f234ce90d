/*
 * Builds the MU client's option file text and replaces the file atomically.
 */
#include "launcher_option_file.h"

#include "client_paths.h"

#include <QSaveFile>

#include <stdexcept>

namespace valmora {

QByteArray launcherOptionText(int resolution, bool windowMode, const QString& id) {
    // For resolution 3, window mode on and id "abc" the text is
    // "DevModeIndex:3\r\nWindowMode:1\r\nID:abc\r\n"; the id is written as UTF-8.
    return "DevModeIndex:" + QByteArray::number(resolution) +
           "\r\nWindowMode:" + (windowMode ? "1" : "0") + "\r\nID:" + id.toUtf8() + "\r\n";
}

void writeLauncherOptionFile(const QString& launcherFolder, const QByteArray& text) {
    const QString path = QString::fromStdString(
        resolveClientPath(launcherFolder.toStdString(),
                          QStringLiteral("MU Valmora\\Data\\LauncherOption.if"))
            .string());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or failed commit leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". " +
                                 file.errorString().toStdString());
    }
}

}  // namespace valmora

/*
 * Builds a desktop shortcut for a program. It checks the name and target, fills a DesktopEntry
 * with an icon found beside the target, and writes it to the path desktopShortcutPath gives. It
 * then asks gio to mark the written file trusted; that step runs after the write because it needs
 * the file in place, and its failures are ignored.
 */
#include "desktop_shortcut.h"

#include "desktop_entry.h"
#include "xdg_user_dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace valmora {
namespace {

QString iconOf(const QString& target) {
    const QFileInfo program(target);
    // completeBaseName drops only the last extension, so /opt/v/Main.exe gives /opt/v/Main.png. A
    // target that is itself that .png falls back to the target.
    const QString image =
        program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".png");
    return QFileInfo(image).isFile() && image != target ? image : target;
}

// Desktops that honour GIO's trust mark (GNOME's desktop icons among them) start a trusted,
// executable entry without asking. Without gio, or without a metadata store, nothing is marked.
void markTrusted(const QString& file, const QProcessEnvironment& environment) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        return;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    // gio's output is passed on and its error text discarded. If gio does not start, nothing is
    // waited for; if it runs past 10 seconds, it is killed and reaped.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(gio, {QStringLiteral("set"), file, QStringLiteral("metadata::trusted"),
                        QStringLiteral("true")});
    if (process.waitForStarted() && !process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace

QString desktopShortcutPath(const QString& name, const QProcessEnvironment& environment) {
    return xdgDesktopFolder(environment) + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

void CreateDesktopIcon(const QString& target, const QString& name, const QString& workingFolder,
                       const QString& description, const QProcessEnvironment& environment) {
    // An empty name returns before any check, so an empty name with a relative target throws
    // nothing.
    if (name.isEmpty()) {
        return;
    }
    // A NUL is rejected as well as '/', since neither can appear in a file name.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        throw std::invalid_argument(
            QStringLiteral("Not a shortcut name: %1").arg(name).toStdString());
    }
    if (!QDir::isAbsolutePath(target)) {
        throw std::invalid_argument(
            QStringLiteral("The shortcut's target is not an absolute path: %1")
                .arg(target)
                .toStdString());
    }
    DesktopEntry entry;
    entry.name = name;
    entry.comment = description;
    entry.program = target;
    entry.workingFolder = workingFolder;
    entry.icon = iconOf(target);
    const QString file = desktopShortcutPath(name, environment);
    writeDesktopEntry(file, entry);
    markTrusted(file, environment);
}

}  // namespace valmora

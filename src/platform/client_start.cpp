/*
 * Starts the game client as a detached process. It returns an empty string on success, or the text
 * to show when the client cannot start. startClient resolves the client path against the launcher
 * folder and checks that it exists and is a file. A ".exe" runs through Wine, taken from $WINE or
 * found as wine on the environment's PATH; anything else runs directly if it is executable. Every
 * start uses the launcher folder as working directory, the given environment and a null standard
 * input.
 */
#include "client_start.h"

#include "client_paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace valmora {
namespace {

// The program that runs a client, or why there is none.
struct Runner {
    // The functions below set exactly one of the two: a program to run, or the failure text.
    QString program;
    QString failure;
};

QString absoluteClientPath(const QString& launcherFolder, const QString& clientExe) {
    const std::filesystem::path resolved =
        resolveClientPath(std::filesystem::path(launcherFolder.toStdString()), clientExe);
    return QFileInfo(QString::fromStdString(resolved.string())).absoluteFilePath();
}

bool isWindowsExecutable(const QString& clientPath) {
    // The check ignores case, so "Game.EXE" also runs through Wine.
    return clientPath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// `name` looked up in the folders of the environment's PATH only (an empty PATH finds nothing:
// the launcher's own PATH must not stand in for the one it was given).
QString findOnPath(const QString& name, const QProcessEnvironment& environment) {
    const QStringList folders =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

// $WINE as a path ("/opt/wine/bin/wine") or as a program name looked up on PATH ("wine64").
Runner wineFromVariable(const QString& wine, const QProcessEnvironment& environment) {
    // Any slash marks a path. A relative one such as "bin/wine" is made absolute against the
    // launcher's current working directory, not the launcher folder.
    const QString program = wine.contains(QLatin1Char('/')) ? QFileInfo(wine).absoluteFilePath()
                                                            : findOnPath(wine, environment);
    // An empty program means the name was not found on PATH. The same message covers that case and
    // a path that is not an executable file.
    if (program.isEmpty() || !isExecutableFile(program)) {
        return {{},
                QStringLiteral("The game cannot start: the WINE variable names \"%1\", which is "
                               "not an executable file. Set WINE to the Wine program, or unset "
                               "it to use wine from PATH.")
                    .arg(wine)};
    }
    return {program, {}};
}

Runner wineRunner(const QString& clientPath, const QProcessEnvironment& environment) {
    const QString wine = environment.value(QStringLiteral("WINE"));
    // A non-empty WINE is used even when it fails; there is no fallback to wine on PATH.
    if (!wine.isEmpty()) {
        return wineFromVariable(wine, environment);
    }
    const QString program = findOnPath(QStringLiteral("wine"), environment);
    if (program.isEmpty()) {
        return {{},
                QStringLiteral("The game cannot start: %1 is a Windows program and needs Wine, "
                               "but wine is not installed or not on PATH. Install Wine, or set "
                               "the WINE variable to the Wine program to use.")
                    .arg(clientPath)};
    }
    return {program, {}};
}

QString startDetached(const QString& program, const QStringList& arguments,
                      const QString& launcherFolder, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(launcherFolder);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        return QStringLiteral("The game cannot start: starting %1 failed: %2")
            .arg(program, process.errorString());
    }
    return {};
}

}  // namespace

QString startClient(const QString& launcherFolder, const QString& clientExe,
                    const QProcessEnvironment& environment) {
    const QString clientPath = absoluteClientPath(launcherFolder, clientExe);
    const QFileInfo client(clientPath);
    // Existence is checked before isFile, so a missing client gets the message that asks for an
    // update.
    if (!client.exists()) {
        return QStringLiteral(
                   "The game cannot start: its client %1 does not exist. Let the "
                   "launcher update the game first.")
            .arg(clientPath);
    }
    if (!client.isFile()) {
        return QStringLiteral("The game cannot start: its client %1 is not a file.")
            .arg(clientPath);
    }
    // The suffix is checked before the execute bit, since Wine is given a ".exe" as an argument
    // and it need not be executable.
    if (isWindowsExecutable(clientPath)) {
        const Runner wine = wineRunner(clientPath, environment);
        if (!wine.failure.isEmpty()) {
            return wine.failure;
        }
        // The client path is Wine's only argument; the client itself receives no arguments.
        return startDetached(wine.program, {clientPath}, launcherFolder, environment);
    }
    if (!client.isExecutable()) {
        return QStringLiteral("The game cannot start: its client %1 is not an executable file.")
            .arg(clientPath);
    }
    return startDetached(clientPath, {}, launcherFolder, environment);
}

}  // namespace valmora

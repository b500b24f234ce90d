/*
 * Keeps the chosen game in Server.dat and finds a game's saved manifest timestamp. Reading decodes
 * the file as Latin-1 lines and accepts exactly one line. Writing goes through QSaveFile, so a
 * failed write leaves the old file in place.
 */
#include "server_choice.h"

#include "client_paths.h"
#include "game_profiles.h"
#include "state_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <stdexcept>

namespace valmora {
namespace {

QString serverFilePath(const QString& launcherFolder) {
    return QDir(launcherFolder).filePath(QStringLiteral("Server.dat"));
}

// The file's lines as a text list reads them: CR LF or LF ends a line, and a final line break
// does not start another line.
QStringList textLines(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Empty input gives no lines rather than one empty line, so readServerChoice deletes an empty
    // file.
    if (text.isEmpty()) {
        return {};
    }
    // Only one final break is dropped. For example, "3\r\n\r\n" becomes "3\n\n", then "3\n", and
    // splits into ["3", ""], which is two lines, so the file is deleted.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text.split(QLatin1Char('\n'));
}

}  // namespace

int readServerChoice(const QString& launcherFolder) {
    QFile file(serverFilePath(launcherFolder));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return kNoGame;
    }
    const QStringList lines = textLines(file.readAll());
    file.close();
    if (lines.size() != 1) {
        file.remove();
        return kNoGame;
    }
    bool isNumber = false;
    // trimmed() lets spaces around the number pass, so " 2 " reads as 2.
    const int game = lines.front().trimmed().toInt(&isNumber);
    if (!isNumber) {
        throw std::runtime_error("Unknown server!");
    }
    // A number that isGame rejects gives kNoGame, but unlike a bad line count the file is kept.
    return isGame(game) ? game : kNoGame;
}

void writeServerChoice(const QString& launcherFolder, int game) {
    QSaveFile file(serverFilePath(launcherFolder));
    // A failure at open, write or commit throws. commit replaces the old file only after the whole
    // line has been written.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::number(game) + QByteArrayLiteral("\r\n")) < 0 || !file.commit()) {
        throw std::runtime_error("Cannot write " + serverFilePath(launcherFolder).toStdString() +
                                 ": " + file.errorString().toStdString());
    }
}

double loadGameTimestamp(const QString& launcherFolder, const QString& clientExe) {
    // The path is the client executable's folder with data.dat appended, resolved against the
    // launcher folder.
    return loadSavedTimestamp(resolveClientPath(
        launcherFolder.toStdString(), folderPart(clientExe) + QStringLiteral("data.dat")));
}

}  // namespace valmora

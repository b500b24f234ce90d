/*
 * Finds the user's desktop folder from the environment and the user-dirs.dirs file:
 * xdgDesktopFolder works out the config folder and a ~/Desktop default, then hands each line of
 * the file to userDirFromLine and keeps the last line that yields a path.
 */
#include "xdg_user_dirs.h"

#include <QDir>
#include <QFile>

namespace valmora {
namespace {

// The quoted value of the line, its backslash escapes resolved; no value when the quotes are
// not there.
bool unquote(QStringView text, QString& value) {
    // Stops at the first unescaped quote; a backslash keeps the next character, so "a\"b" in
    // quotes gives a"b, and a missing closing quote returns false.
    if (!text.startsWith(QLatin1Char('"'))) {
        return false;
    }
    value.clear();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            return true;
        }
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            ++i;
        }
        value += text[i];
    }
    return false;
}

QString withoutTrailingSlashes(QString path) {
    // A lone "/" is kept, and "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

}  // namespace

QString userDirFromLine(const QString& line, const QString& key, const QString& home) {
    QStringView rest = QStringView(line).trimmed();
    // The key must begin the trimmed line; for a longer name such as XDG_DESKTOP_DIRS the rest
    // starts with "S=" and fails the '=' test.
    if (!rest.startsWith(key)) {
        return QString();
    }
    rest = rest.mid(key.size()).trimmed();
    if (!rest.startsWith(QLatin1Char('='))) {
        return QString();
    }
    QString value;
    if (!unquote(rest.mid(1).trimmed(), value)) {
        return QString();
    }
    const QLatin1String homeVariable("$HOME");
    // With home "/home/u", "$HOME/Desk/" gives "/home/u/Desk" and "$HOME" alone gives "/home/u".
    if (value.startsWith(homeVariable)) {
        const QString relative = value.mid(homeVariable.size());
        if (!relative.isEmpty() && !relative.startsWith(QLatin1Char('/'))) {
            return QString();  // "$HOMEFOO" names another variable
        }
        return withoutTrailingSlashes(home + relative);
    }
    // A relative path is rejected.
    return value.startsWith(QLatin1Char('/')) ? withoutTrailingSlashes(value) : QString();
}

QString xdgDesktopFolder(const QProcessEnvironment& environment) {
    const QString home = withoutTrailingSlashes(environment.value(QStringLiteral("HOME")));
    QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // An empty or relative XDG_CONFIG_HOME falls back to home's .config.
    if (!QDir::isAbsolutePath(configHome)) {
        configHome = home + QStringLiteral("/.config");
    }
    QString desktop = home + QStringLiteral("/Desktop");
    QFile dirs(configHome + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString key = QStringLiteral("XDG_DESKTOP_DIR");
        // Each valid line overwrites the one before, so the last one wins.
        while (!dirs.atEnd()) {
            const QString line = QString::fromUtf8(dirs.readLine());
            const QString folder = userDirFromLine(line, key, home);
            if (!folder.isEmpty()) {
                desktop = folder;
            }
        }
    }
    return desktop;
}

}  // namespace valmora

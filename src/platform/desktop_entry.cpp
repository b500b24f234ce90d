/*
 * Turns a DesktopEntry into the text of a freedesktop .desktop file and stores it. Each value
 * passes through desktopEntryString, so none can begin another line. The program path is first
 * quoted by desktopExecArgument and then escaped again as a string. writeDesktopEntry stores the
 * text through QSaveFile with the executable bits set.
 */
#include "desktop_entry.h"

#include <QSaveFile>

#include <stdexcept>

namespace valmora {

QString desktopEntryString(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                escaped += QLatin1String("\\\\");
                break;
            case '\n':
                escaped += QLatin1String("\\n");
                break;
            case '\t':
                escaped += QLatin1String("\\t");
                break;
            case '\r':
                escaped += QLatin1String("\\r");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// For /opt/50%$x this returns "/opt/50%%\$x". The line writer in desktopEntryText then doubles the
// backslash, so the file reads Exec="/opt/50%%\\$x".
QString desktopExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray desktopEntryText(const DesktopEntry& entry) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    const auto line = [&text](const char* key, const QString& value) {
        text +=
            QLatin1String(key) + QLatin1Char('=') + desktopEntryString(value) + QLatin1Char('\n');
    };
    line("Name", entry.name);
    if (!entry.comment.isEmpty()) {
        line("Comment", entry.comment);
    }
    line("Exec", desktopExecArgument(entry.program));
    if (!entry.workingFolder.isEmpty()) {
        line("Path", entry.workingFolder);
    }
    if (!entry.icon.isEmpty()) {
        line("Icon", entry.icon);
    }
    // Terminal is always written as false. Name and Exec are always written too, while Comment,
    // Path, Icon and StartupWMClass are left out when empty.
    line("Terminal", QStringLiteral("false"));
    if (!entry.startupWMClass.isEmpty()) {
        line("StartupWMClass", entry.startupWMClass);
    }
    return text.toUtf8();
}

void writeDesktopEntry(const QString& file, const DesktopEntry& entry) {
    QSaveFile out(file);
    // The steps short-circuit, so commit runs only after open, write and the 0755 permissions have
    // succeeded. The permissions go on the temporary file before commit, so the replacement
    // appears already executable; an uncommitted QSaveFile discards its temporary file.
    const bool written =
        out.open(QIODevice::WriteOnly) && out.write(desktopEntryText(entry)) >= 0 &&
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther) &&
        out.commit();
    if (!written) {
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()).toStdString());
    }
}

}  // namespace valmora

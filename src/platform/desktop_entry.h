#pragma once

#include <QByteArray>
#include <QString>

namespace valmora {

// A freedesktop desktop entry that starts one program, as the desktop's menus, docks and
// desktop folders read it.
struct DesktopEntry {
    QString name;            // Name: what the desktop shows
    QString comment;         // Comment: the tooltip; left out when empty
    QString program;         // Exec: the absolute path of the program, started without arguments
    QString workingFolder;   // Path: where the program starts; left out when empty
    QString icon;            // Icon: an absolute image path or an icon theme name
    QString startupWMClass;  // StartupWMClass: the program's window class; left out when empty
};

// A value of the string type: backslash, newline, tab and carriage return written as escapes,
// so no value can begin another line.
QString desktopEntryString(const QString& value);

// One argument of Exec, quoted and escaped as the desktop entry format asks: inside double
// quotes '"', '`', '$' and '\' get a backslash, and every '%' is doubled, since a single one
// starts a field code. The result is still to be escaped as a string value.
QString desktopExecArgument(const QString& argument);

// The text of the entry, UTF-8, ending with a newline.
QByteArray desktopEntryText(const DesktopEntry& entry);

// Writes the entry to `file` (replacing one that is there, never leaving half a file) and
// marks it executable, as desktops ask of a launcher they should start without asking.
// Throws std::runtime_error naming the file and the reason when it cannot be written.
void writeDesktopEntry(const QString& file, const DesktopEntry& entry);

}  // namespace valmora

// valmora-shortcut: the desktop entries of an installed launcher.
//
//   valmora-shortcut desktop TARGET NAME WORKING_FOLDER DESCRIPTION
//       writes the desktop shortcut NAME (CreateDesktopIcon) and prints its path
//   valmora-shortcut menu FILE TARGET NAME WORKING_FOLDER DESCRIPTION ICON WM_CLASS
//       writes the applications-menu entry FILE
//   valmora-shortcut desktop-path NAME
//       prints where the desktop shortcut NAME lies
//
// Exit status 0 on success, 1 when a file cannot be written, 2 for a wrong command line.

#include "desktop_entry.h"
#include "desktop_shortcut.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

void print(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
}

int usage() {
    std::fputs(
        "usage: valmora-shortcut desktop TARGET NAME WORKING_FOLDER DESCRIPTION\n"
        "       valmora-shortcut menu FILE TARGET NAME WORKING_FOLDER DESCRIPTION ICON "
        "WM_CLASS\n"
        "       valmora-shortcut desktop-path NAME\n",
        stderr);
    return 2;
}

int run(const QStringList& args) {
    const QString command = args.value(0);
    if (command == QLatin1String("desktop") && args.size() == 5) {
        valmora::CreateDesktopIcon(args[1], args[2], args[3], args[4]);
        if (!args[2].isEmpty()) {
            print(valmora::desktopShortcutPath(args[2]));
        }
        return 0;
    }
    if (command == QLatin1String("menu") && args.size() == 8) {
        valmora::DesktopEntry entry;
        entry.program = args[2];
        entry.name = args[3];
        entry.workingFolder = args[4];
        entry.comment = args[5];
        entry.icon = args[6];
        entry.startupWMClass = args[7];
        valmora::writeDesktopEntry(args[1], entry);
        return 0;
    }
    if (command == QLatin1String("desktop-path") && args.size() == 2) {
        print(valmora::desktopShortcutPath(args[1]));
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "valmora-shortcut: %s\n", error.what());
        return 1;
    }
}

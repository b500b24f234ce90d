/*
 * Builds the real desktop services: modal message boxes, immediate process exit, browser links,
 * client start and window dragging, each stored as a function object in LauncherServices.
 */
#include "launcher_context.h"

#include "client_start.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

namespace valmora {
namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    // MessageIcon::None, and any value outside the enum, falls through to a box without an icon.
    return QMessageBox::NoIcon;
}

void showMessageBox(const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

LauncherServices desktopServices() {
    LauncherServices services;
    services.showMessage = &showMessageBox;
    services.exitProcess = [](int code) {
        // _exit skips atexit handlers and static destructors, so every open C output stream is
        // flushed by hand first.
        std::fflush(nullptr);
        _exit(code);
    };
    services.openUrl = [](const QUrl& address) { QDesktopServices::openUrl(address); };
    services.startClient = [](const QString& launcherFolder, const QString& clientExe) {
        return startClient(launcherFolder, clientExe);
    };
    services.startSystemMove = [](QWidget* window) {
        // Moves the top-level window that contains the widget; when that window has no native
        // handle the press is ignored.
        if (QWindow* handle = window->window()->windowHandle()) {
            handle->startSystemMove();
        }
    };
    return services;
}

}  // namespace valmora

/*
 * Catches exceptions that escape event handlers in notify, shows their message (empty for
 * non-standard exceptions) through the installed display when there is one, and reports the event
 * as not handled.
 */
#include "launcher_application.h"

#include <exception>

namespace valmora {

void LauncherApplication::showError(const QString& message) const {
    if (errorDisplay_) {
        errorDisplay_(message);
    }
}

bool LauncherApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    } catch (...) {
        showError(QString());
    }
    return false;
}

}  // namespace valmora

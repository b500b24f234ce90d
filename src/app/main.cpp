// valmora-launcher: the player's window. Keeps the chosen game's client up to date and starts
// it. The command line is not read; the launcher's folder is the folder of its executable.

#include "launcher_application.h"
#include "launcher_context.h"
#include "launcher_identity.h"
#include "launcher_windows.h"
#include "news_panel.h"
#include "self_update.h"

#include <memory>

int main(int argc, char** argv) {
    valmora::prepareNewsEngine();
    valmora::LauncherApplication app(argc, argv);
    // Docks match the window to its menu entry by this name (Wayland's app id).
    QGuiApplication::setDesktopFileName(valmora::kLauncherDesktopName);
    valmora::LauncherContext context;
    context.launcherFolder = QCoreApplication::applicationDirPath();
    context.selfExecutable = QCoreApplication::applicationFilePath();
    context.passReportFile = qEnvironmentVariable("VALMORA_PASS_REPORT");
    app.setErrorDisplay([&context](const QString& message) { context.showError(message); });

    try {
        valmora::LauncherWindows windows(context);
        QApplication::exec();
    } catch (const std::exception& error) {
        app.showError(QString::fromUtf8(error.what()));
    } catch (...) {
        app.showError(QString());
    }
    if (context.launcherReplaced) {
        valmora::execReplacedLauncher(context.selfExecutable, QCoreApplication::arguments());
    }
    return 0;
}

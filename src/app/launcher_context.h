#pragma once

#include "game_profiles.h"
#include "pass_view.h"

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace valmora {

class TMainForm;
class TSettingsForm;

// What the launcher asks of the desktop. The program uses the real services; tests replace
// them to watch boxes, links, client starts, drags and the process's end.
struct LauncherServices {
    // A modal message box without owner window; returns once it has been closed.
    std::function<void(const QString& text, const QString& caption, MessageIcon icon)> showMessage;
    // Ends the process at once with `code`; nothing is destroyed or saved.
    std::function<void(int code)> exitProcess;
    // Opens an address in the user's browser.
    std::function<void(const QUrl& address)> openUrl;
    // Starts the game client; returns why it could not be started, empty when it started.
    std::function<QString(const QString& launcherFolder, const QString& clientExe)> startClient;
    // Lets the window system move `window` with the pointer (a press on a drag area).
    std::function<void(QWidget* window)> startSystemMove;
};

LauncherServices desktopServices();

// Everything the launcher's windows share for the life of the program: the four window
// instances, the game profiles, the settings of the chosen game and the saved timestamp.
struct LauncherContext {
    QString launcherFolder;  // the folder of the launcher's executable
    QString selfExecutable;  // the running launcher, which a pass may replace
    RegionUrls regionUrls = builtInRegionUrls();
    WebSites webSites = builtInWebSites();
    LauncherServices services = desktopServices();
    // With a key, a pass takes only a "files.xml" this key signed; empty takes unsigned areas.
    QByteArray updatePublicKey = builtInUpdatePublicKey();
    // File that gets one line for every ended pass (automation of the demo and benchmarks);
    // empty for none.
    QString passReportFile;

    // The four instances, set while each is being created.
    TMainForm* MainForm = nullptr;
    TSettingsForm* SettingsForm = nullptr;
    TSettingsForm* SettingsFormFG = nullptr;
    TMainForm* MainFormFG = nullptr;

    // The chosen game's client executable (the folder of its "data.dat"); empty before a game
    // is applied.
    QString settingsClientExe;
    // Newest manifest timestamp of the chosen game's last complete pass; 0 for none known.
    double savedTimestamp = 0.0;
    // "Server.dat" is read once per program.
    bool serverChoiceRead = false;
    // Set when a pass has replaced the launcher: the new one starts when the program ends.
    bool launcherReplaced = false;

    // The standard error display: an error box with the error's message.
    void showError(const QString& message) const {
        services.showMessage(message, QStringLiteral("Valmora Games"), MessageIcon::Error);
    }
};

}  // namespace valmora

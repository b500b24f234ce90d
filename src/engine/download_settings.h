#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace valmora {

class PassView;

// The parameters of one update pass.
struct DownloadSettings {
    QString baseAddress;  // the update area; must end with "/"
    QString clientExe;    // the game's client, relative to the launcher's folder, backslashes
    bool fullCheck = false;

    // The launcher's folder: every manifest path and "data.dat" resolve below it.
    QString launcherFolder;
    // The running launcher's executable, which the manifest's "self" entry describes; empty
    // when the pass must not update the launcher.
    QString selfExecutable;
    // Stop after the check phase: the pass then writes nothing and fetches nothing.
    bool checkOnly = false;

    PassView* view = nullptr;     // the window the pass reports to; outlives the pass
    QStringList languageStrings;  // the pass's own copy of the current language's texts

    // A transfer that moves no byte for this many seconds fails.
    int stallTimeoutSeconds = 30;
    // Object requests running at once; 0: one per hardware thread, at most 4.
    int parallelRequests = 0;

    // The update area's public key line. With one, the pass acts only on a "files.xml" that
    // "files.xml.sig" proves the key signed, and not on one older than the last complete pass.
    QByteArray publicKey;
};

}  // namespace valmora

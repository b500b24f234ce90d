/*
 * Runs one update pass on the worker thread. execute fetches "files.xml" into manifestBuffer,
 * checks its signature when a public key is set, parses it into fileList, may replace the
 * launcher, checks the client folder, fetches what remains and finally records the manifest's
 * newest timestamp. Every window call goes through runOnUi, which serialises calls from any thread
 * of the pass under uiMutex_ and hands them synchronously to the UiCallQueue. run turns a raised
 * error into PassOutcome::Error, then frees the manifest handle and connections and sets finished_
 * so the owner can stop serving calls. Most exits pass through endOfPass, which resets the bars
 * and re-enables the controls.
 */
#include "downloader_thread.h"

#include "assertion.h"
#include "client_paths.h"
#include "download_phase.h"
#include "http_transfer.h"
#include "integrity_check.h"
#include "language_texts.h"
#include "manifest.h"
#include "manifest_signature.h"
#include "pass_error.h"
#include "pass_view.h"
#include "self_update.h"
#include "signature_fetch.h"
#include "state_file.h"
#include "ui_call_queue.h"

#include <QFileInfo>

#include <curl/curl.h>

#include <cstdlib>

namespace valmora {

TDownloaderThread::TDownloaderThread(const DownloadSettings& settings, double* savedTimestampRef,
                                     UiCallQueue& ui)
    : passSettings(settings),
      savedTimestampRef(savedTimestampRef),
      clientFolder(settings.launcherFolder.toStdString()),
      transfers([this] { return stopRequested(); },
                std::chrono::seconds(settings.stallTimeoutSeconds)),
      ui_(ui) {
    // The check runs on the constructing thread before start(), so the box is shown on the view
    // directly rather than through runOnUi.
    if (!passSettings.baseAddress.endsWith(QLatin1Char('/'))) {
        passSettings.view->showMessage(
            QStringLiteral("Address is not ending with \"/\"! (Did you use Kitforge?)"),
            QStringLiteral("Error"), MessageIcon::Error);
        std::exit(1);
    }
    // Paired with curl_global_cleanup in the destructor, so the library stays initialised for the
    // thread object's whole life.
    VALMORA_ASSERT(curl_global_init(CURL_GLOBAL_DEFAULT) == 0);
}

TDownloaderThread::~TDownloaderThread() {
    // The interruption request makes every stopRequested check in the pass return true, so the
    // pass winds down. While it runs, this thread must keep serving its synchronous window calls;
    // otherwise a pass blocked in runOnUi and this thread blocked in wait() would wait on each
    // other.
    requestInterruption();
    if (isRunning()) {
        ui_.serveUntil([this] { return finished_.load(); });
    }
    wait();
    // Runs after wait(), so no transfer of the pass can still be using the connections being
    // closed.
    transfers.closeConnections();
    curl_global_cleanup();
}

void TDownloaderThread::runOnUi(const std::function<void()>& call) {
    // The lock makes calls from helper threads of the pass, such as a message box raised during
    // the fetch, take turns.
    std::lock_guard<std::mutex> lock(uiMutex_);
    ui_.call(call);
}

void TDownloaderThread::applyReport() {
    runOnUi([this] { valmora::applyReport(*passSettings.view, report); });
}

void TDownloaderThread::showMessage(const QString& text, const QString& caption, MessageIcon icon) {
    // Capturing by reference is sound only because the queued call completes before runOnUi
    // returns.
    runOnUi([&] { passSettings.view->showMessage(text, caption, icon); });
}

void TDownloaderThread::setStatus(int n) {
    // The tag is set first, and the status text follows in the report applied just after.
    runOnUi([&] { passSettings.view->setStatusTag(n); });
    report.setStatusText(languageText(n));
    applyReport();
}

QString TDownloaderThread::languageText(int n) const {
    return valmora::languageText(passSettings.languageStrings, n);
}

std::filesystem::path TDownloaderThread::localPath(const QString& manifestPath) {
    return clientFolder.resolve(manifestPath);
}

std::filesystem::path TDownloaderThread::stateFilePath() {
    // "data.dat" is placed next to the client executable, resolved like any manifest path below
    // the launcher's folder.
    return localPath(folderPart(passSettings.clientExe) + QStringLiteral("data.dat"));
}

QString TDownloaderThread::launcherFileName() const {
    return QFileInfo(passSettings.selfExecutable).fileName();
}

void TDownloaderThread::run() {
    try {
        execute();
    } catch (const std::exception& error) {
        // A raised error ends the pass; the controls keep the state they had.
        outcome_ = PassOutcome::Error;
        // A PassError supplies its own message; any other exception's what() is decoded as local
        // 8-bit text.
        const auto* passError = dynamic_cast<const PassError*>(&error);
        const QString message =
            passError ? passError->message() : QString::fromLocal8Bit(error.what());
        // If showing the box throws as well, the error is swallowed so that the cleanup below
        // still runs. Without that cleanup, finished_ would never be set and the destructor's
        // serve loop would never end.
        try {
            showMessage(message, QStringLiteral("Error"), MessageIcon::Error);
        } catch (...) {
        }
    }
    if (manifestHandle_) {
        curl_easy_cleanup(manifestHandle_);
        manifestHandle_ = nullptr;
    }
    transfers.closeConnections();
    finished_ = true;
    ui_.notify();
}

void TDownloaderThread::execute() {
    if (!fetchManifest()) {
        endOfPass();
        return;
    }
    // The signature is checked on the raw bytes before parsing, so a manifest that fails the check
    // is never interpreted.
    if (!passSettings.publicKey.isEmpty() && !acceptSignature()) {
        endOfPass();
        return;
    }
    ManifestEntries entries = makeManifestEntries();
    File selfEntry;
    if (!parseManifest(manifestBuffer, entries, selfEntry,
                       [this](const QString& text, const QString& caption, MessageIcon icon) {
                           showMessage(text, caption, icon);
                       })) {
        outcome_ = PassOutcome::Failed;
        endOfPass();
        return;
    }
    fileList = std::move(entries);
    const double newest = newestTimestamp();
    // The age check applies only when a key is set: a manifest whose newest timestamp is below the
    // saved one is refused. Without a key, any manifest is acted on.
    if (!passSettings.publicKey.isEmpty() && newest < *savedTimestampRef) {
        // A validly signed but older manifest: an attacker may replay one with a known hole.
        refuseManifestContent(
            QStringLiteral("The update offered is older than the one installed "
                           "last; it is refused."));
        endOfPass();
        return;
    }
    if (!selfEntry.path.isEmpty() && !passSettings.selfExecutable.isEmpty() &&
        !passSettings.checkOnly) {
        const int selfResult = updateSelf(*this, selfEntry);
        // Returns without endOfPass: the launcher was replaced and must restart, so the window's
        // controls are left as they are.
        if (selfResult == 1) {
            outcome_ = PassOutcome::SelfReplaced;
            return;
        }
        if (selfResult == -1) {
            outcome_ = stopRequested() ? PassOutcome::Stopped : PassOutcome::Failed;
            endOfPass();
            return;
        }
    }

    const double saved = *savedTimestampRef;
    // A full digest check is chosen when it is requested, when no timestamp was ever saved (0.0),
    // or when the manifest is newer. For example, saved 5 and newest 5 gives a quick check, while
    // newest 6 gives a full one. In a quick check, only critical entries are hashed.
    const bool quickCheck = !(passSettings.fullCheck || saved == 0.0 || newest > saved);
    checkFiles(*this, fileList, quickCheck, saved);
    // Large entries first; the terminator, being of size 0, stays last.
    moveToFront(fileList, [](const File& entry) { return entry.size > kLargeFileThreshold; });

    if (passSettings.checkOnly) {
        checkResult_ = fileList;
        if (!checkResult_.empty()) {
            checkResult_.pop_back();  // the terminating entry
        }
        outcome_ = stopRequested() ? PassOutcome::Stopped : PassOutcome::Completed;
        endOfPass();
        return;
    }

    if (stopRequested()) {
        // Paused before the check ended: the list is not a download list, so nothing is fetched.
        setStatus(18);
        outcome_ = PassOutcome::Stopped;
        endOfPass();
        return;
    }
    // The Pause control is shown only while objects are being fetched; endOfPass hides it again.
    runOnUi([this] { passSettings.view->setPauseVisible(true); });
    const int downloadResult = downloadFiles(*this, fileList);
    if (downloadResult == 0) {
        // The timestamp advances only when the manifest is newer. Files are flushed before
        // "data.dat" is written, so the record never gets ahead of what is on disk. The caller's
        // copy is updated last.
        if (newest > *savedTimestampRef) {
            flushClientFolder(*this);
            storeSavedTimestamp(stateFilePath(), newest);
            *savedTimestampRef = newest;
        }
        outcome_ = PassOutcome::Completed;
    } else if (downloadResult == 1) {
        // The writer stops a transfer both on a stop request and on its own failure, so the stop
        // request decides between the two outcomes.
        outcome_ = stopRequested() ? PassOutcome::Stopped : PassOutcome::Failed;
    } else if (downloadResult == 3) {
        // Some objects did not match their digest: the old files stayed, nothing is recorded.
        outcome_ = PassOutcome::Failed;
    } else {
        // The remaining case is kDownloadFailed: the user was already told, and the window is
        // asked to end the program.
        outcome_ = PassOutcome::Failed;
        runOnUi([this] { passSettings.view->endProgram(); });
    }
    fileList.clear();
    endOfPass();
}

// Fetches "files.xml" into manifestBuffer; false after telling the user it could not (or after
// a stop request), with outcome_ set.
bool TDownloaderThread::fetchManifest() {
    // The handle lives until endOfPass or run frees it. It is also the handle reused by
    // acceptSignature's phase.
    manifestHandle_ = curl_easy_init();
    if (!manifestHandle_) {
        outcome_ = PassOutcome::Failed;
        setStatus(3);
        showMessage(QString(), kUnableToDownloadCaption, MessageIcon::Error);
        return false;
    }
    runOnUi([this] { passSettings.view->setAmountLabelsVisible(true); });
    setStatus(8);
    currentUrl = (passSettings.baseAddress + QStringLiteral("files.xml")).toStdString();
    // The buffer and counters are reset, so the callbacks start from zero and a size of 0 means
    // that no Content-Length has been seen.
    manifestBuffer = QByteArray();
    manifestTooLarge = false;
    manifestAnnounced = 0;
    manifestShown = 0;
    transfers.prepare(manifestHandle_);
    curl_easy_setopt(manifestHandle_, CURLOPT_URL, currentUrl.c_str());
    // The callbacks receive this pass as their user pointer, and write into manifestBuffer and the
    // report through it.
    curl_easy_setopt(manifestHandle_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(manifestHandle_, CURLOPT_WRITEFUNCTION, &onManifestData);
    curl_easy_setopt(manifestHandle_, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(manifestHandle_, CURLOPT_HEADERDATA, this);
    report.setSpeedText(QString());
    applyReport();
    transferStart = std::chrono::steady_clock::now();
    lastManifestReport = transferStart;
    const TransferOutcome outcome = transfers.perform(manifestHandle_);
    // Resetting the handle drops the options that point at this object and at currentUrl once the
    // transfer has ended.
    curl_easy_reset(manifestHandle_);
    // The size-limit case is checked separately: onManifestData aborts the transfer by returning
    // 0, and the flag tells that abort apart from a network failure.
    if (!outcome.ok() || manifestTooLarge) {
        refuseManifest(outcome);
        return false;
    }
    // Reports are throttled, so the final amount may not have been shown yet.
    if (manifestShown != static_cast<std::uint64_t>(manifestBuffer.size())) {
        reportManifestProgress(*this);
    }
    report.setStatusText(QString()).setSpeedText(QString());
    runOnUi([this] { passSettings.view->setAmountLabelsVisible(false); });
    applyReport();
    return true;
}

void TDownloaderThread::refuseManifest(const TransferOutcome& outcome) {
    manifestBuffer = QByteArray();
    outcome_ = PassOutcome::Failed;
    // A stop is not an error: status 18 is shown, with no box.
    if (outcome.stopped) {
        setStatus(18);
        outcome_ = PassOutcome::Stopped;
        return;
    }
    if (manifestTooLarge) {
        refuseManifestContent(
            QStringLiteral("files.xml is larger than %1 MiB").arg(kManifestSizeLimit >> 20));
        return;
    }
    setStatus(3);
    showMessage(transferFailureText(QString(), outcome.reason), kUnableToDownloadCaption,
                MessageIcon::Error);
}

// With a public key: fetches "files.xml.sig" and checks that the key signed the manifest just
// fetched, before anything of it is looked at. False after saying why not, with outcome_ set.
bool TDownloaderThread::acceptSignature() {
    setStatus(8);
    const SignatureFile signature = fetchSignatureFile(
        transfers, (passSettings.baseAddress + QStringLiteral("files.xml.sig")).toStdString());
    // A stop during the signature fetch ends the pass as Stopped, through the same path as a
    // stopped manifest fetch.
    if (signature.outcome.stopped) {
        refuseManifest(signature.outcome);
        return false;
    }
    SignatureCheck check;
    // A signature file that is too large or cannot be fetched refuses the manifest exactly as a
    // bad signature does, so a missing "files.xml.sig" blocks the pass.
    if (signature.tooLarge) {
        check.reason = QStringLiteral("files.xml.sig is not a signature file (too large)");
    } else if (!signature.outcome.ok()) {
        check.reason =
            QStringLiteral("files.xml.sig could not be fetched (%1)").arg(signature.outcome.reason);
    } else {
        check = verifyManifestSignature(manifestBuffer, signature.bytes, passSettings.publicKey);
    }
    if (check.valid) {
        report.setStatusText(QString());
        applyReport();
        return true;
    }
    refuseManifestContent(
        QStringLiteral("The update's signature is not valid: %1").arg(check.reason));
    return false;
}

// Refuses the fetched manifest as a manifest that is not XML is refused: the box says why, the
// status line is empty, and nothing of the manifest is acted upon.
void TDownloaderThread::refuseManifestContent(const QString& text) {
    // Both the raw bytes and any parsed entries are dropped, so no later step can act on the
    // refused manifest.
    manifestBuffer = QByteArray();
    fileList.clear();
    outcome_ = PassOutcome::Failed;
    report.setStatusText(QString()).setSpeedText(QString());
    applyReport();
    showMessage(text, kXmlErrorCaption, MessageIcon::Error);
}

// The first entry whose timestamp is greater than every one before it; 0.0 for no entries.
double TDownloaderThread::newestTimestamp() const {
    if (fileList.empty()) {
        return 0.0;
    }
    // The scan starts from the first entry rather than from 0.0, so a manifest whose timestamps
    // are all negative still yields its greatest one.
    double newest = fileList.front().timestampValue();
    for (const File& entry : fileList) {
        if (entry.timestampValue() > newest) {
            newest = entry.timestampValue();
        }
    }
    return newest;
}

void TDownloaderThread::endOfPass() {
    // The handle is freed here as well as in run, so that whichever of the two runs first releases
    // it.
    if (manifestHandle_) {
        curl_easy_cleanup(manifestHandle_);
        manifestHandle_ = nullptr;
    }
    PassView& view = *passSettings.view;
    runOnUi([&] { view.setAmountLabelsVisible(false); });
    // All bars are set to 1 of 1, which shows them full whatever the pass reached.
    report.setFileMax(1)
        .setFilePosition(1)
        .setTotalMax(1)
        .setTotalPosition(1)
        .setDownloadText(QString())
        .setSpeedText(QString());
    applyReport();
    // This is the last window call of a normal pass: the taskbar progress is cleared, Pause is
    // hidden, and the controls and client are enabled again.
    runOnUi([&] {
        if (view.hasTaskbar()) {
            view.setTaskbarState(TaskbarState::NoProgress);
        }
        view.setPauseVisible(false);
        view.setControlsEnabled(true);
        view.setClientEnabled(true);
    });
}

}  // namespace valmora

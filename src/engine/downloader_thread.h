#pragma once

#include "client_paths.h"
#include "download_settings.h"
#include "file_entry.h"
#include "progress_report.h"
#include "transfer_driver.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

typedef void CURL;

namespace valmora {

class UiCallQueue;
enum class MessageIcon;

// How a pass ended, for front ends that need an exit status.
enum class PassOutcome {
    Running,
    Completed,     // the client folder matches the manifest
    Stopped,       // stopped by a stop request (Pause)
    Failed,        // the manifest was unreachable or refused, or a transfer failed
    Error,         // an error was raised and shown
    SelfReplaced,  // the launcher was replaced and must restart
};

// One update pass on its own worker thread: fetch the manifest, update the launcher itself,
// check the client folder, fetch what is missing or damaged, remember the manifest's version.
// The pass reaches its window only through synchronous calls on the UiCallQueue.
class TDownloaderThread : public QThread {
  public:
    // Created suspended; start() runs the pass. A base address without a closing "/" shows a
    // box and ends the process with exit code 1.
    TDownloaderThread(const DownloadSettings& settings, double* savedTimestampRef, UiCallQueue& ui);
    // Sets the stop request and waits for the pass to end, serving its calls meanwhile.
    ~TDownloaderThread() override;

    PassOutcome outcome() const { return outcome_; }
    // True once the pass has ended; the owner's wait for it can stop serving calls.
    bool hasEnded() const { return finished_.load(); }
    // After a check-only pass: the entries that would be fetched.
    const FileList& checkResult() const { return checkResult_; }

    // --- Shared by the phases of the pass (worker thread only, unless said otherwise). ---
    bool stopRequested() const { return isInterruptionRequested(); }  // any thread
    // Runs `call` on the window's thread; calls from several threads are made one at a time.
    void runOnUi(const std::function<void()>& call);
    void applyReport();
    // A message box; any thread, one box at a time.
    void showMessage(const QString& text, const QString& caption, MessageIcon icon);
    // Status n: the status tag becomes n, the status line language text n.
    void setStatus(int n);
    QString languageText(int n) const;                             // any thread
    std::filesystem::path localPath(const QString& manifestPath);  // any thread
    std::filesystem::path stateFilePath();
    // File name of the running launcher; empty when the pass does not update the launcher.
    QString launcherFileName() const;

    DownloadSettings passSettings;
    double* savedTimestampRef;
    ProgressReport report;
    QByteArray manifestBuffer;
    bool manifestTooLarge = false;  // the manifest reply passed kManifestSizeLimit
    std::string currentUrl;
    std::chrono::steady_clock::time_point transferStart;
    std::chrono::steady_clock::time_point lastManifestReport;
    std::uint64_t manifestAnnounced = 0;  // the manifest reply's Content-Length; 0 unknown
    std::uint64_t manifestShown = 0;      // manifest bytes the window was last told of
    std::int64_t pendingBytes = 0;
    FileList fileList;

    ClientFolder clientFolder;  // the launcher's folder, where manifest paths resolve
    TransferDriver transfers;   // performs the manifest request

  protected:
    void run() override;

  private:
    void execute();
    bool fetchManifest();
    void refuseManifest(const TransferOutcome& outcome);
    bool acceptSignature();
    void refuseManifestContent(const QString& text);
    void endOfPass();
    double newestTimestamp() const;

    UiCallQueue& ui_;
    std::mutex uiMutex_;  // one window call at a time, from whichever thread of the pass
    CURL* manifestHandle_ = nullptr;
    std::atomic<bool> finished_{false};
    PassOutcome outcome_ = PassOutcome::Running;
    FileList checkResult_;
};

}  // namespace valmora

/*
 * Implements the recording window and a harness that runs TDownloaderThread passes against a
 * temporary launcher folder. settings() points each pass at the harness's view and folder. run()
 * starts a pass and serves its queued window calls on the test's thread until it ends.
 */
#include "pass_harness.h"

#include "language_texts.h"

namespace valmora::test {

// The position is stored before the hook runs, so onProgress sees the new value through
// totalPosition().
void RecordingView::setTotalPosition(std::uint64_t position) {
    totalPosition_ = position;
    if (onProgress) {
        onProgress();
    }
}

void RecordingView::setStatusText(const QString& text) {
    statusText = text;
    statusHistory.append(text);
}

void RecordingView::setDownloadText(const QString& text) {
    downloadText = text;
    downloadHistory.append(text);
}

// Any call to this marks the client as shown, whether enabling or disabling.
void RecordingView::setControlsEnabled(bool enabled) {
    controlsEnabled = enabled;
    clientVisible = true;
}

void RecordingView::showMessage(const QString& text, const QString& caption, MessageIcon icon) {
    messages.push_back({text, caption, icon});
}

QStringList RecordingView::messageLines() const {
    QStringList lines;
    for (const ShownMessage& message : messages) {
        lines.append(message.caption + QStringLiteral(": ") + message.text);
    }
    return lines;
}

PassHarness::PassHarness(const std::filesystem::path& launcherFolder) : folder(launcherFolder) {}

DownloadSettings PassHarness::settings(const std::string& baseAddress) const {
    DownloadSettings settings;
    settings.baseAddress = QString::fromStdString(baseAddress);
    settings.launcherFolder = QString::fromStdString(folder.string());
    // settings() is const, but the pass writes to the view. The view is a harness member and lives
    // as long as the harness.
    settings.view = const_cast<RecordingView*>(&view);
    settings.languageStrings = loadLanguageBlock(kEnglishBase);
    return settings;
}

PassOutcome PassHarness::run(const DownloadSettings& settings) {
    // The previous pass is destroyed before the next one is built, because both would share the
    // queue and savedTimestamp.
    pass.reset();
    pass = std::make_unique<TDownloaderThread>(settings, &savedTimestamp, queue);
    pass->start();
    // The pass's window calls run here on the test's thread until the pass reports its end. wait()
    // then joins its thread.
    queue.serveUntil([this] { return pass->hasEnded(); });
    pass->wait();
    return pass->outcome();
}

// Runs a check-only pass and lists what checkResult() holds, as "path<TAB>size".
QStringList PassHarness::verify(const std::string& baseAddress, bool fullCheck) {
    DownloadSettings checkOnly = settings(baseAddress);
    checkOnly.checkOnly = true;
    checkOnly.fullCheck = fullCheck;
    run(checkOnly);
    QStringList entries;
    for (const File& entry : pass->checkResult()) {
        entries.append(entry.path + QLatin1Char('\t') + QString::number(entry.size));
    }
    return entries;
}

}  // namespace valmora::test

#pragma once

#include "downloader_thread.h"
#include "pass_view.h"
#include "ui_call_queue.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace valmora::test {

struct ShownMessage {
    QString text;
    QString caption;
    MessageIcon icon;
};

// A window for passes under test: it records everything the pass does to its controls.
class RecordingView : public PassView {
  public:
    void setFilePosition(std::uint64_t position) override { filePosition = position; }
    void setFileMax(std::uint64_t max) override { fileMax = max; }
    void setTotalPosition(std::uint64_t position) override;
    void setTotalMax(std::uint64_t max) override { totalMax_ = max; }
    std::uint64_t totalPosition() const override { return totalPosition_; }
    std::uint64_t totalMax() const override { return totalMax_; }
    void setStatusText(const QString& text) override;
    void setStatusTag(int tag) override { statusTag = tag; }
    void setDownloadText(const QString& text) override;
    void setSpeedText(const QString& text) override { speedText = text; }
    void setAmountLabelsVisible(bool visible) override { amountLabelsVisible = visible; }
    void setPauseVisible(bool visible) override { pauseVisible = visible; }
    void setControlsEnabled(bool enabled) override;
    void setClientEnabled(bool enabled) override { clientEnabled = enabled; }
    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    void endProgram() override { programEnded = true; }

    // Texts of every box shown, as "CAPTION: text".
    QStringList messageLines() const;

    std::uint64_t filePosition = 0, fileMax = 0;
    QString statusText, downloadText, speedText;
    QStringList statusHistory, downloadHistory;
    int statusTag = 1;
    bool amountLabelsVisible = false, pauseVisible = false, controlsEnabled = false;
    bool clientVisible = false, clientEnabled = false, programEnded = false;
    std::vector<ShownMessage> messages;
    std::function<void()> onProgress;  // runs after every total-bar position change

  private:
    std::uint64_t totalPosition_ = 0, totalMax_ = 0;
};

// Runs update passes the way the window does: the test's thread serves the pass's calls.
class PassHarness {
  public:
    explicit PassHarness(const std::filesystem::path& launcherFolder);

    DownloadSettings settings(const std::string& baseAddress) const;
    // Runs one pass to its end.
    PassOutcome run(const DownloadSettings& settings);
    PassOutcome run(const std::string& baseAddress) { return run(settings(baseAddress)); }
    // Entries a check-only pass would fetch, as "path<TAB>size".
    QStringList verify(const std::string& baseAddress, bool fullCheck = false);

    RecordingView view;
    UiCallQueue queue;
    double savedTimestamp = 0.0;
    std::unique_ptr<TDownloaderThread> pass;  // the last pass, kept for inspection
    std::filesystem::path folder;
};

}  // namespace valmora::test

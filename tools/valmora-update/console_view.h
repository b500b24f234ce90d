#pragma once

#include "pass_view.h"

#include <QString>

#include <chrono>
#include <cstdint>

// The pass's window on a terminal: status texts and progress on standard error (one updating
// line on a terminal, plain lines otherwise), message boxes as "CAPTION: text" lines.
class ConsoleView : public valmora::PassView {
  public:
    ConsoleView();

    void setFilePosition(std::uint64_t position) override { filePosition_ = position; }
    void setFileMax(std::uint64_t max) override { fileMax_ = max; }
    void setTotalPosition(std::uint64_t position) override;
    void setTotalMax(std::uint64_t max) override { totalMax_ = max; }
    std::uint64_t totalPosition() const override { return totalPosition_; }
    std::uint64_t totalMax() const override { return totalMax_; }

    void setStatusText(const QString& text) override;
    void setStatusTag(int) override {}
    void setDownloadText(const QString& text) override;
    void setSpeedText(const QString& text) override;
    void setAmountLabelsVisible(bool) override {}

    void setPauseVisible(bool) override {}
    void setControlsEnabled(bool) override {}
    void setClientEnabled(bool) override {}

    void showMessage(const QString& text, const QString& caption,
                     valmora::MessageIcon icon) override;
    void endProgram() override {}

    // Ends the updating line, so that what follows starts on a line of its own.
    void finishLine();

  private:
    void redraw(bool force);

    bool terminal_;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point lastDraw_;
    std::uint64_t filePosition_ = 0, fileMax_ = 0, totalPosition_ = 0, totalMax_ = 0;
    QString status_, download_, speed_;
};

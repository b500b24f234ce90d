#pragma once

#include "pass_view.h"

namespace valmora {

struct LauncherContext;
struct MainControls;

// The main window as an update pass sees it: the bars, labels and buttons of the foreground
// layer and the launcher's message boxes. Runs on the main thread only (the pass reaches it
// through the synchronous call).
class WindowPassView : public PassView {
  public:
    WindowPassView(MainControls& controls, LauncherContext& context)
        : controls_(controls), context_(context) {}

    void setFilePosition(std::uint64_t position) override;
    void setFileMax(std::uint64_t max) override;
    void setTotalPosition(std::uint64_t position) override;
    void setTotalMax(std::uint64_t max) override;
    std::uint64_t totalPosition() const override;
    std::uint64_t totalMax() const override;

    void setStatusText(const QString& text) override;
    void setStatusTag(int tag) override;
    void setDownloadText(const QString& text) override;
    void setSpeedText(const QString& text) override;
    void setAmountLabelsVisible(bool visible) override;

    void setPauseVisible(bool visible) override;
    void setControlsEnabled(bool enabled) override;
    void setClientEnabled(bool enabled) override;

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    void endProgram() override;

  private:
    MainControls& controls_;
    LauncherContext& context_;
};

}  // namespace valmora

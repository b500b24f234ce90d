#pragma once

#include "pass_view.h"

#include <QString>
#include <QTimer>

#include <optional>

namespace valmora {

struct LauncherContext;
struct MainControls;
class TaskbarProgress;

// The main window as an update pass sees it: the bars, labels and buttons of the foreground
// layer and the launcher's message boxes. Runs on the main thread only (the pass reaches it
// through the synchronous call). `taskbar` is the dock progress, null where the desktop offers
// none.
//
// The bars and the three labels change for every file a pass touches, thousands of times a
// second; the screen needs a few frames of them. Their values are kept and shown together at most
// ten times a second, and always before any other change (buttons, boxes, the end of a pass),
// so the player never sees them out of order with the rest.
class WindowPassView : public PassView {
  public:
    WindowPassView(MainControls& controls, LauncherContext& context, TaskbarProgress* taskbar);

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

    bool hasTaskbar() const override { return taskbar_ != nullptr; }
    void setTaskbarState(TaskbarState state) override;
    void setTaskbarValue(std::uint64_t position, std::uint64_t max) override;

    void endProgram() override;

    // Shows what the pass has set so far.
    void flush();

  private:
    struct PendingDisplay {
        std::optional<std::uint64_t> filePosition, fileMax, totalPosition, totalMax;
        std::optional<QString> statusText, downloadText, speedText;
    };

    void scheduleFrame();

    MainControls& controls_;
    LauncherContext& context_;
    TaskbarProgress* taskbar_;
    PendingDisplay pending_;
    QTimer frame_;
};

}  // namespace valmora

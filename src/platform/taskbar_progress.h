#pragma once

#include "pass_view.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace valmora {

// Progress on the launcher's dock or taskbar icon: the Update signal of
// com.canonical.Unity.LauncherEntry on the session bus, which KDE Plasma, GNOME's docks and
// others show on the icon of the application's menu entry. One bus connection, held for the
// object's life; used on one thread.
class TaskbarProgress {
  public:
    // Connects to the session bus; null when there is none. `appUri` names the menu entry the
    // progress belongs to ("application://net.valmora.Launcher.desktop").
    static std::unique_ptr<TaskbarProgress> connectSessionBus(const QString& appUri);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Normal shows the progress bar on the icon, starting empty; NoProgress clears it.
    void setState(TaskbarState state);
    // The bar's fill, `position` of `max`; shown only in the Normal state. Changes below a
    // tenth of a percent are not sent: the icon cannot show them.
    void setValue(std::uint64_t position, std::uint64_t max);

  private:
    explicit TaskbarProgress(QString appUri);
    void send(double progress, bool visible);

    QString connectionName_;
    QString appUri_;
    bool visible_ = false;
    int sentPerMille_ = -1;
};

}  // namespace valmora

/*
 * Sends dock progress as Unity LauncherEntry Update signals over a session-bus connection of its
 * own. setState turns the bar on or off and resets the last value sent. setValue sends only when
 * the fill, in tenths of a percent, changes. setValue does nothing until setState(Normal) has been
 * called.
 */
#include "taskbar_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <cmath>

namespace valmora {
namespace {

const QString kObjectPath = QStringLiteral("/net/valmora/Launcher");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

}  // namespace

std::unique_ptr<TaskbarProgress> TaskbarProgress::connectSessionBus(const QString& appUri) {
    // The constructor is private, so make_unique cannot reach it. The this pointer in the
    // connection name keeps the names of live objects apart.
    std::unique_ptr<TaskbarProgress> taskbar(new TaskbarProgress(appUri));
    if (!QDBusConnection::connectToBus(QDBusConnection::SessionBus, taskbar->connectionName_)
             .isConnected()) {
        return nullptr;  // the destructor lets go of the failed connection
    }
    return taskbar;
}

// A connection of its own, named after the object that holds it, lives and ends with it.
TaskbarProgress::TaskbarProgress(QString appUri)
    : connectionName_(QStringLiteral("valmora-taskbar-%1").arg(reinterpret_cast<quintptr>(this))),
      appUri_(std::move(appUri)) {}

TaskbarProgress::~TaskbarProgress() {
    QDBusConnection::disconnectFromBus(connectionName_);
}

void TaskbarProgress::setState(TaskbarState state) {
    visible_ = state == TaskbarState::Normal;
    // Zero matches the 0.0 just sent, so a following setValue that still floors to 0‰ sends
    // nothing.
    sentPerMille_ = 0;
    send(0.0, visible_);
}

void TaskbarProgress::setValue(std::uint64_t position, std::uint64_t max) {
    if (!visible_) {
        return;
    }
    const double progress =
        max == 0 ? 0.0 : std::min(1.0, static_cast<double>(position) / static_cast<double>(max));
    // 1000 of 1000000 and 1999 of 1000000 both floor to 1‰, so only the first is sent. A position
    // above max is clamped to 1000‰, and max 0 counts as empty.
    const int perMille = static_cast<int>(std::floor(progress * 1000.0));
    if (perMille != sentPerMille_) {
        sentPerMille_ = perMille;
        send(progress, true);
    }
}

void TaskbarProgress::send(double progress, bool visible) {
    QDBusMessage update =
        QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
    update << appUri_
           << QVariantMap{{QStringLiteral("progress"), progress},
                          {QStringLiteral("progress-visible"), visible}};
    QDBusConnection(connectionName_).send(update);
}

}  // namespace valmora

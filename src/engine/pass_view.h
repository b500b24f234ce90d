#pragma once

#include <QString>

#include <cstdint>

namespace valmora {

enum class MessageIcon { None, Error, Warning, Information };

enum class TaskbarState { NoProgress, Normal };

// What an update pass needs of its window: the controls it drives and the message boxes it
// shows. Every call runs on the window's own thread (through UiCallQueue), while the pass
// waits for it; a message box returns once the user has closed it.
class PassView {
  public:
    virtual ~PassView() = default;

    // The two progress bars.
    virtual void setFilePosition(std::uint64_t position) = 0;
    virtual void setFileMax(std::uint64_t max) = 0;
    virtual void setTotalPosition(std::uint64_t position) = 0;
    virtual void setTotalMax(std::uint64_t max) = 0;
    virtual std::uint64_t totalPosition() const = 0;
    virtual std::uint64_t totalMax() const = 0;

    // The status line, its tag (which language text it shows) and the two amount labels.
    virtual void setStatusText(const QString& text) = 0;
    virtual void setStatusTag(int tag) = 0;
    virtual void setDownloadText(const QString& text) = 0;
    virtual void setSpeedText(const QString& text) = 0;
    virtual void setAmountLabelsVisible(bool visible) = 0;

    // Buttons: Pause; Start, Full check and the server buttons (the Client button becomes
    // visible with them); the Client button's enabled state.
    virtual void setPauseVisible(bool visible) = 0;
    virtual void setControlsEnabled(bool enabled) = 0;
    virtual void setClientEnabled(bool enabled) = 0;

    // A modal message box without owner window; returns when it has been closed.
    virtual void showMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;

    // Progress on the taskbar button, where the desktop offers one.
    virtual bool hasTaskbar() const { return false; }
    virtual void setTaskbarState(TaskbarState) {}
    virtual void setTaskbarValue(std::uint64_t /*position*/, std::uint64_t /*max*/) {}

    // A download failure ends the program once the user has closed the error box.
    virtual void endProgram() = 0;
};

}  // namespace valmora

#include <functional>

namespace valmora {

// Caption of the boxes that tell the player a transfer failed.
inline const QString kUnableToDownloadCaption = QStringLiteral("Unable to download...");

// Shows a message box (text, caption, icon) and returns once it has been closed.
using MessageSink = std::function<void(const QString&, const QString&, MessageIcon)>;

}  // namespace valmora

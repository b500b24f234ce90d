#pragma once

#include "downloader_thread.h"
#include "taskbar_progress.h"
#include "ui_call_queue.h"
#include "window_pass_view.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QUrl;

namespace valmora {

class TMainForm;
class TImgBtn;
struct MainControls;
struct LauncherContext;

// The main window's handlers and the life of its update passes: at most one pass object
// exists; a new pass replaces the old one, Pause destroys it, and destroying a running pass
// stops it and waits for it while its calls to the window are still served.
class MainController : public QObject {
  public:
    explicit MainController(TMainForm& form);
    ~MainController() override;

    // WM_STARTPASS: a normal pass for the chosen game.
    void startPass();

    void StartBtnClick();
    void PauseBtnClick();
    void FullCheckBtnClick();
    void ClientBtnClick();
    void SettingsBtnClick();
    void CloseBtnClick();
    void MinBtnClick();
    void languageBtnClick(const TImgBtn& button);
    void openLink(const QString& address);

    // The current or last pass; null before the first pass and after Pause.
    TDownloaderThread* downloader() const { return downloader_.get(); }
    bool passRunning() const { return downloader_ && !downloader_->hasEnded(); }
    UiCallQueue& calls() { return calls_; }
    // The dock progress its passes are given; null without a session bus.
    const TaskbarProgress* taskbarList() const { return taskbarList_.get(); }

  private:
    void connectHandlers();
    void runPass(const QString& address, bool fullCheck);
    void lockControls();
    void passEnded(std::uint64_t serial);
    void wakeForCalls();

    TMainForm& form_;
    MainControls& controls_;
    LauncherContext& context_;
    // Progress on the dock icon, for the launcher's life; null without a session bus.
    std::unique_ptr<TaskbarProgress> taskbarList_;
    WindowPassView view_;
    UiCallQueue calls_;
    std::atomic<bool> drainPosted_{false};
    std::unique_ptr<TDownloaderThread> downloader_;
    std::uint64_t passSerial_ = 0;
    QElapsedTimer passTime_;
};

}  // namespace valmora

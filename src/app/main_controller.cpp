#include "main_controller.h"

#include "game_choice.h"
#include "image_button.h"
#include "interface_language.h"
#include "language_texts.h"
#include "launcher_context.h"
#include "launcher_identity.h"
#include "main_form.h"
#include "pass_report.h"
#include "settings_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QUrl>

namespace valmora {
namespace {

const QString kStartFailedCaption = QStringLiteral("Unable to start the game");

// How long one visit of the event loop serves a pass's calls, and how long it waits for the
// next one: a slice well below a frame keeps the window fluid.
constexpr std::chrono::microseconds kServeSlice{8000};
constexpr std::chrono::microseconds kServeIdleGap{1000};

}  // namespace

MainController::MainController(TMainForm& form)
    : form_(form),
      controls_(form.controls()),
      context_(form.context()),
      taskbarList_(TaskbarProgress::connectSessionBus(kLauncherAppUri)),
      view_(form.controls(), form.context(), taskbarList_.get()) {
    calls_.setWakeup([this] { wakeForCalls(); });
    // A dock may still show the bar of a launcher that ended in the middle of a pass.
    if (taskbarList_) {
        taskbarList_->setState(TaskbarState::NoProgress);
    }
    controls_.StartBtn->SetEnabled(false);
    controls_.FullCheckBtn->SetEnabled(false);
    controls_.PauseBtn->hide();
    // The status line asks for a game; its tag says so, so a language switch keeps it.
    setTag(controls_.lblStatus, 19);
    controls_.lblStatus->setText(languageText(form.languageStrings, 19));
    connectHandlers();
}

MainController::~MainController() {
    downloader_.reset();
}

void MainController::connectHandlers() {
    const MainControls& c = controls_;
    const auto on = [this](TImgBtn* button, auto handler) {
        connect(button, &TImgBtn::clicked, this, handler);
    };
    on(c.StartBtn, [this] { StartBtnClick(); });
    on(c.PauseBtn, [this] { PauseBtnClick(); });
    on(c.FullCheckBtn, [this] { FullCheckBtnClick(); });
    on(c.ClientBtn, [this] { ClientBtnClick(); });
    on(c.SettingsBtn, [this] { SettingsBtnClick(); });
    on(c.CloseBtn, [this] { CloseBtnClick(); });
    on(c.MinBtn, [this] { MinBtnClick(); });
    on(c.engBtn, [this] { languageBtnClick(*controls_.engBtn); });
    on(c.secondlangBtn, [this] { languageBtnClick(*controls_.secondlangBtn); });
    for (int game = 0; game < kGameCount; ++game) {
        on(form_.serverButtons[static_cast<std::size_t>(game)],
           [this, game] { chooseGame(form_, game); });
    }
    const WebSites& sites = context_.webSites;
    const auto link = [this, &sites, &on](TImgBtn* button, const char* path) {
        on(button, [this, main = sites.main + QLatin1String(path)] { openLink(main); });
    };
    link(c.TwitchBtn, "/twitch");
    link(c.YouTubeBtn, "/youtube");
    link(c.AccountBtn, "/login");
    link(c.DiscordBtn, "/discord");
    link(c.FacebookBtn, "/facebook");
    link(c.InstagramBtn, "/instagram");
    on(c.WebsiteBtn, [this] { openLink(context_.webSites.website(form_.currentGame)); });
    on(c.DonateBtn, [this] { openLink(context_.webSites.donate(form_.currentGame)); });
}

// Calls from the pass arrive on its thread; one queued visit of the loop at a time serves
// them. A busy pass calls again within microseconds, so the visit keeps serving for a short
// slice before the loop goes on painting and taking input.
void MainController::wakeForCalls() {
    if (drainPosted_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            calls_.serveFor(kServeSlice, kServeIdleGap);
            // A call that came after the last look is not lost: either it is seen here, or
            // its own wake-up finds the flag cleared and posts the next visit.
            drainPosted_ = false;
            if (calls_.hasPending()) {
                wakeForCalls();
            }
        },
        Qt::QueuedConnection);
}

void MainController::startPass() {
    if (isGame(form_.currentGame)) {
        runPass(context_.regionUrls[static_cast<std::size_t>(form_.currentGame)].updateUrl, false);
    }
}

void MainController::FullCheckBtnClick() {
    lockControls();
    runPass(context_.regionUrls[static_cast<std::size_t>(form_.currentGame)].updateUrl, true);
}

void MainController::ClientBtnClick() {
    runPass(context_.regionUrls[static_cast<std::size_t>(form_.currentGame)].clientUrl, false);
}

void MainController::runPass(const QString& address, bool fullCheck) {
    DownloadSettings settings;
    settings.baseAddress = address;
    settings.clientExe = context_.regionUrls[static_cast<std::size_t>(form_.currentGame)].clientExe;
    settings.fullCheck = fullCheck;
    settings.launcherFolder = context_.launcherFolder;
    settings.selfExecutable = context_.selfExecutable;
    settings.publicKey = context_.updatePublicKey;
    settings.view = &view_;
    settings.languageStrings = form_.languageStrings;
    auto pass = std::make_unique<TDownloaderThread>(settings, &context_.savedTimestamp, calls_);
    downloader_ = std::move(pass);  // an older pass is stopped and waited for here
    lockControls();
    const std::uint64_t serial = ++passSerial_;
    connect(downloader_.get(), &QThread::finished, this, [this, serial] { passEnded(serial); });
    passTime_.start();
    downloader_->start();
}

void MainController::lockControls() {
    controls_.StartBtn->SetEnabled(false);
    controls_.FullCheckBtn->SetEnabled(false);
    controls_.ClientBtn->SetEnabled(false);
    controls_.PauseBtn->hide();
    for (TImgBtn* server : form_.serverButtons) {
        server->SetEnabled(false);
    }
}

void MainController::passEnded(std::uint64_t serial) {
    if (!downloader_ || serial != passSerial_) {
        return;  // a pass that Pause or a newer pass has already replaced
    }
    const PassOutcome outcome = downloader_->outcome();
    appendPassReport(context_.passReportFile, outcome, passTime_.elapsed(),
                     controls_.lblStatus->text());
    if (outcome == PassOutcome::SelfReplaced) {
        // The new launcher starts when this one has closed.
        context_.launcherReplaced = true;
        context_.MainForm->close();
    }
}

void MainController::PauseBtnClick() {
    if (!downloader_) {
        QCoreApplication::postEvent(&form_, new QEvent(WM_STARTPASS));
        return;
    }
    downloader_.reset();  // stops the pass and waits, serving its calls
    controls_.PauseBtn->show();
    controls_.StartBtn->SetEnabled(false);
}

void MainController::StartBtnClick() {
    context_.settingsClientExe =
        context_.regionUrls[static_cast<std::size_t>(form_.currentGame)].clientExe;
    const QString failure =
        context_.services.startClient(context_.launcherFolder, context_.settingsClientExe);
    if (!failure.isEmpty()) {
        // The player learns why; the launcher stays open.
        context_.services.showMessage(failure, kStartFailedCaption, MessageIcon::Error);
        return;
    }
    context_.MainForm->close();
}

void MainController::SettingsBtnClick() {
    context_.MainForm->setLayerEnabled(false);
    form_.setLayerEnabled(false);
    for (TSettingsForm* layer : {context_.SettingsForm, context_.SettingsFormFG}) {
        layer->show();
        layer->raise();
    }
}

void MainController::CloseBtnClick() {
    context_.services.exitProcess(0);
}

void MainController::MinBtnClick() {
    context_.MainForm->showMinimized();
}

void MainController::languageBtnClick(const TImgBtn& button) {
    switchLanguage(form_, button);
}

void MainController::openLink(const QString& address) {
    context_.services.openUrl(QUrl(address));
}

}  // namespace valmora

#include "news_panel.h"

#include "launcher_context.h"
#include "main_form.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

namespace valmora {
namespace {

bool isWebOrMailAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

}  // namespace

// The panel's page: lets the news page's own loads through (its redirects and frames) until it
// is complete; after that it hands followed links to the user's browser and turns requests for
// new windows into the "NewWindow2" box.
class NewsPage : public QWebEnginePage {
  public:
    NewsPage(TMainForm& form, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), form_(form) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!form_.newsLoaded) {
            return true;
        }
        // Only web and mail addresses reach the desktop: the page must not have it open local
        // files or start programs registered for other schemes.
        if (isWebOrMailAddress(url)) {
            form_.context().services.openUrl(url);
        }
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override {
        if (form_.newsLoaded) {
            // The box is modal: it is shown once the engine has had its answer.
            const QString address = url().toString();
            QTimer::singleShot(0, this, [this, address] {
                form_.context().services.showMessage(address, QStringLiteral("NewWindow2"),
                                                     MessageIcon::Information);
            });
        }
        return nullptr;
    }

  private:
    TMainForm& form_;
};

NewsPanel::NewsPanel(TMainForm& form)
    : QWebEngineView(&form),
      form_(form),
      // Off the record and without an HTTP cache: nothing of the news is kept between loads.
      profile_(new QWebEngineProfile(this)),
      page_(nullptr) {
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_ = new NewsPage(form, profile_, this);
    setPage(page_);
    setGeometry(form.controls().Panel1->geometry());
    connect(page_, &QWebEnginePage::loadFinished, this, &NewsPanel::pageComplete);
    hide();
}

NewsPanel::~NewsPanel() {
    // The page goes before its profile.
    delete page_;
}

void NewsPanel::showNews(const QUrl& address) {
    form_.newsLoaded = false;
    hide();
    page_->load(address);
}

void NewsPanel::pageComplete(bool ok) {
    // A page that fails (an unreachable server, an error page) stays out of sight.
    if (!ok) {
        return;
    }
    history()->clear();
    form_.newsLoaded = true;
    show();
    form_.controls().Panel1->lower();
    raise();
    form_.update();
}

void prepareNewsEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

void createNewsBrowser(TMainForm& form) {
    form.newsLoaded = false;
    form.newsBrowser = new NewsPanel(form);
    showGameNews(form);
}

void showGameNews(TMainForm& form) {
    if (form.newsBrowser == nullptr || !isGame(form.currentGame)) {
        return;
    }
    const LauncherContext& context = form.context();
    form.newsBrowser->showNews(
        QUrl(context.regionUrls[static_cast<std::size_t>(form.currentGame)].newsUrl));
}

}  // namespace valmora

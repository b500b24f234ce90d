#pragma once

#include <QWebEngineView>

class QWebEngineProfile;

namespace valmora {

class TMainForm;
class NewsPage;

// The chosen game's news page, shown in the foreground layer at Panel1's place. A page stays
// hidden until it has completely loaded; from then on the panel keeps it: a followed link
// opens in the user's browser and a request for a new window only shows the panel's address.
class NewsPanel : public QWebEngineView {
    Q_OBJECT

  public:
    // Creates the panel, hidden, as a child of `form` (MainFormFG) at Panel1's rectangle.
    explicit NewsPanel(TMainForm& form);
    ~NewsPanel() override;

    // Hides the panel and starts loading `address`, without history and without cache reads.
    void showNews(const QUrl& address);

  private:
    void pageComplete(bool ok);

    TMainForm& form_;
    QWebEngineProfile* profile_;
    NewsPage* page_;
};

// The news engine's process-wide settings, made before the application object exists: the
// widgets share their OpenGL contexts, and Chromium's sandbox, which cannot run as root, is
// turned off there only.
void prepareNewsEngine();

// Creation of the foreground's news panel: loads the chosen game's news, if a game is chosen.
void createNewsBrowser(TMainForm& form);

// Points the panel at the chosen game's news page (when the panel exists and a game is chosen).
void showGameNews(TMainForm& form);

}  // namespace valmora

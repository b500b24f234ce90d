// The news panel against news pages on PHP's built-in server: hidden until a page has
// completely loaded, the page's own redirect and frame followed inside the panel, links and new
// windows kept out of it once it has loaded, and a server that cannot be reached.

#include "image_button.h"
#include "launcher_fixture.h"
#include "news_panel.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineHistory>

namespace valmora::test {
namespace {

// MU Online's news address answers with a redirect to its story page, which holds a frame, a web
// link, a link of another scheme and a button that opens a window, each over the whole panel's
// height, and a picture that the server sends late: the page is complete only once it has come.
const std::string kMuRedirect = R"(<?php header('Location: story.html', true, 302);)";
const std::string kMuStory = R"html(<!DOCTYPE html>
<html><head><style>
body { margin: 0; background: #15110d; }
#story, #more { position: absolute; top: 0; height: 99px; width: 300px; }
#story { left: 0; width: 200px; } #more { left: 400px; }
#program { position: absolute; left: 210px; top: 0; height: 99px; width: 100px; }
iframe { position: absolute; left: 320px; width: 60px; height: 60px; border: 0; }
</style></head><body>
<a id="story" href="https://mu.test/story">The story</a>
<a id="program" href="x-valmora-game:run">A program</a>
<button id="more" onclick="window.open('https://mu.test/more')">More</button>
<iframe src="frame.html"></iframe>
<img src="late.php">
</body></html>)html";
const std::string kPwPage = R"(<!DOCTYPE html>
<html><body>Perfect World<img src="late.php"></body></html>)";
const std::string kLatePicture = R"(<?php usleep(700000);
header('Content-Type: image/gif');
echo base64_decode('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7');)";

class NewsTest : public LauncherFixture {
  protected:
    NewsTest() {
        const auto news = root.path() / "area" / "news";
        writeFile(news / "mu" / "index.php", kMuRedirect);
        writeFile(news / "mu" / "story.html", kMuStory);
        writeFile(news / "mu" / "frame.html", "<p>frame</p>");
        writeFile(news / "pw" / "index.html", kPwPage);
        writeFile(news / "mu" / "late.php", kLatePicture);
        writeFile(news / "pw" / "late.php", kLatePicture);
    }

    NewsPanel* panel() const { return form().newsBrowser; }
    QString newsOf(int game) const {
        return context.regionUrls[static_cast<std::size_t>(game)].newsUrl;
    }
    // Whether the server has been asked for `path` (the start of a logged request line).
    bool requested(const std::string& path) const {
        const auto log = root.path() / "requests.log";
        return std::filesystem::exists(log) &&
               readFile(log).find("GET " + path + "\n") != std::string::npos;
    }
    bool shown() const { return panel()->isVisible() && form().newsLoaded; }
    bool hidden() const { return panel()->isHidden() && !form().newsLoaded; }

    // Waits until the page of `game` is on its way (its late picture has been asked for) and
    // checks that the panel stays hidden meanwhile, then until it is shown.
    void expectHiddenUntilLoaded(const std::string& game) {
        ASSERT_TRUE(waitFor([&] { return requested("/news/" + game + "/late.php"); }, 20000));
        EXPECT_TRUE(hidden());
        ASSERT_TRUE(waitFor([&] { return shown(); }, 20000));
    }
    // Clicks the page at `x` (in the panel's pixels, halfway down).
    void clickPage(int x) {
        QWidget* page = panel()->focusProxy();
        QTest::qWait(500);
        QTest::mouseMove(page, QPoint(x, 50));
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(x, 50), 50);
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(x, 50), 50);
    }
};

TEST_F(NewsTest, ThePageShowsOnceLoadedAndKeepsLinksAndWindowsOutOfThePanel) {
    start();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->parentWidget(), &form());
    EXPECT_EQ(panel()->geometry(), QRect(244, 394, 720, 99));
    EXPECT_TRUE(hidden());
    EXPECT_TRUE(panel()->url().isEmpty());  // no game, no page

    click(controls().ServerBtn_2);
    expectHiddenUntilLoaded("mu");
    const QUrl story(newsOf(1) + QStringLiteral("story.html"));
    EXPECT_EQ(panel()->url(), story);  // the redirect, inside the panel
    EXPECT_TRUE(requested("/news/mu/frame.html"));
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_FALSE(panel()->history()->canGoBack());

    clickPage(250);  // another scheme: cancelled, not handed to the desktop
    clickPage(100);
    ASSERT_TRUE(waitFor([&] { return !openedUrls.empty(); }, 10000));
    EXPECT_EQ(openedUrls, std::vector<QUrl>{QUrl(QStringLiteral("https://mu.test/story"))});
    EXPECT_EQ(panel()->url(), story);
    EXPECT_TRUE(shown());

    clickPage(550);
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 10000));
    EXPECT_EQ(messages, QStringList{QStringLiteral("NewWindow2: ") + story.toString()});
    EXPECT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(panel()->url(), story);
    EXPECT_TRUE(shown());
}

TEST_F(NewsTest, AnotherGameOrLanguageHidesThePanelUntilItsPageHasLoaded) {
    rememberGame("1\r\n");
    start();
    expectHiddenUntilLoaded("mu");
    ASSERT_TRUE(waitForPassEnd());

    std::filesystem::remove(root.path() / "requests.log");
    controller().languageBtnClick(*controls().secondlangBtn);
    EXPECT_TRUE(hidden());
    expectHiddenUntilLoaded("mu");

    click(controls().ServerBtn_3);
    EXPECT_TRUE(hidden());
    expectHiddenUntilLoaded("pw");
    EXPECT_EQ(panel()->url(), QUrl(newsOf(2)));
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(NewsTest, AnUnreachableNewsServerLeavesThePanelHiddenAndTheLauncherWorking) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/news/mu/").arg(closed.serverPort());
    closed.close();
    context.regionUrls[1].newsUrl = address;
    rememberGame("1\r\n");
    start();
    QSignalSpy ended(panel(), &QWebEngineView::loadFinished);

    ASSERT_TRUE(waitForPassEnd());
    ASSERT_TRUE(ended.wait(20000) || !ended.isEmpty());
    EXPECT_FALSE(ended.first().first().toBool());
    QTest::qWait(300);
    EXPECT_TRUE(hidden());
    EXPECT_EQ(readFile(muClient() / "Main.exe"), kMainExe);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace valmora::test

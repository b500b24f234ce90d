// The main window through update passes: choosing a game, the controls' states, Pause, Full
// check, Start, Close and the links.

#include "client_start.h"
#include "image_button.h"
#include "launcher_fixture.h"
#include "publisher.h"
#include "skin_picture.h"
#include "state_file.h"

#include <QCoreApplication>
#include <QLabel>

namespace valmora::test {
namespace {

// Runs the launcher window set up by LauncherFixture and checks the controls' enabled and visible
// states at each step of a pass.
class ControllerTest : public LauncherFixture {
  protected:
    // The states of the controls a pass drives, as one comparable text.
    std::string controlStates() const {
        // For example "start=1 full=1 servers=111 pause=0 client=11": one digit per server button
        // in form order, pause for whether Pause shows, and client for whether ClientBtn shows and
        // then whether it is enabled.
        const MainControls& c = controls();
        auto flag = [](bool on) { return on ? "1" : "0"; };
        std::string states = std::string("start=") + flag(c.StartBtn->Enabled()) +
                             " full=" + flag(c.FullCheckBtn->Enabled()) + " servers=";
        for (const TImgBtn* server : form().serverButtons) {
            states += flag(server->Enabled());
        }
        states += std::string(" pause=") + flag(!c.PauseBtn->isHidden()) +
                  " client=" + flag(!c.ClientBtn->isHidden()) + flag(c.ClientBtn->Enabled());
        return states;
    }
};

TEST_F(ControllerTest, ChoosingAGameUpdatesItAndFollowsTheStateTable) {
    start();
    // Before any game is chosen, Start and Full check are off while every server button can be
    // clicked.
    EXPECT_EQ(controlStates(), "start=0 full=0 servers=111 pause=0 client=00");  // no game

    click(controls().ServerBtn_2);
    // Clicking the second server stores 1 with a CRLF ending, and the background switches to that
    // game's image.
    EXPECT_EQ(readFile(launcherFolder() / "Server.dat"), "1\r\n");
    EXPECT_EQ(*controls().background->picture().png(), packImage(-3));
    EXPECT_TRUE(controls().SettingsBtn->Enabled());
    EXPECT_EQ(controller().downloader(), nullptr);  // posted, not started inside the handler
    // Processing the posted event creates the pass's downloader; while it runs, every server
    // button is disabled.
    QCoreApplication::processEvents();
    ASSERT_NE(controller().downloader(), nullptr);
    EXPECT_EQ(controlStates(), "start=0 full=0 servers=000 pause=0 client=00");  // running

    ASSERT_TRUE(waitForPassEnd());
    // When the pass ends, Start, Full check, the server buttons and the client button are enabled
    // again, the client files are in place, and data.dat holds a timestamp above 0 equal to the
    // context's.
    EXPECT_EQ(controlStates(), "start=1 full=1 servers=111 pause=0 client=11");  // idle
    EXPECT_EQ(controls().lblStatus->text(),
              QStringLiteral("Download complete, You may start the game"));
    EXPECT_EQ(readFile(muClient() / "Main.exe"), kMainExe);
    EXPECT_EQ(readFile(muClient() / "Data" / "Item.bmd"), kItemFile);
    EXPECT_GT(loadSavedTimestamp(muClient() / "data.dat"), 0.0);
    EXPECT_EQ(context.savedTimestamp, loadSavedTimestamp(muClient() / "data.dat"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// An error inside a handler is shown and the launcher goes on.
TEST_F(ControllerTest, AChoiceThatCannotBeRememberedIsShownAndTheWindowGoesOn) {
    // A folder in Server.dat's place makes storing the choice fail; the error is shown once per
    // click, yet the game is still selected and the next click still changes the background.
    std::filesystem::create_directories(launcherFolder() / "Server.dat");
    start();
    click(controls().ServerBtn_2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Valmora Games: Cannot write ")));
    EXPECT_EQ(form().currentGame, 1);
    click(controls().ServerBtn_1);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(*controls().background->picture().png(), packImage(-2));
}

TEST_F(ControllerTest, ChoosingAnotherGameMovesTheHighlightAndTheSettingsButton) {
    // Remembering 1 selects the second game at start, so its pass ends before the third is
    // clicked; the new choice is stored as 2 and leaves Settings disabled.
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    click(controls().ServerBtn_3);
    EXPECT_EQ(readFile(launcherFolder() / "Server.dat"), "2\r\n");
    EXPECT_EQ(*controls().background->picture().png(), packImage(-4));
    EXPECT_FALSE(controls().SettingsBtn->Enabled());
    // The old choice looks normal again; the new one is highlighted in every state.
    const TImgBtn& mu = *controls().ServerBtn_2;
    const TImgBtn& pw = *controls().ServerBtn_3;
    EXPECT_EQ(*mu.picture().png(), packImage(58));
    EXPECT_EQ(*mu.UpPict().png(), packImage(58));
    EXPECT_EQ(*pw.picture().png(), packImage(61));
    EXPECT_EQ(*pw.UpPict().png(), packImage(61));
    EXPECT_EQ(*pw.DisPict().png(), packImage(61));
    // Perfect World's client folder has no "data.dat": its saved timestamp is 0.
    EXPECT_EQ(context.savedTimestamp, 0.0);
    EXPECT_EQ(context.settingsClientExe, QStringLiteral("PW Valmora\\GameStart.exe"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitForPassEnd());  // the area has no Perfect World: the pass fails and says so
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ControllerTest, PauseStopsAFetchingPassAndPressedAgainResumesIt) {
    // addSlowFile keeps the pass fetching long enough to click Pause; pausing ends the downloader
    // and leaves neither that file nor data.dat written.
    const std::string big = addSlowFile();
    rememberGame("1\r\n");
    start();
    // Pause shows once files are being fetched.
    ASSERT_TRUE(waitFor([this] { return !controls().PauseBtn->isHidden(); }));
    click(controls().PauseBtn);
    EXPECT_EQ(controller().downloader(), nullptr);
    EXPECT_EQ(controlStates(), "start=0 full=1 servers=111 pause=1 client=11");  // paused
    EXPECT_FALSE(std::filesystem::exists(muClient() / "Data" / "World.map"));
    EXPECT_FALSE(std::filesystem::exists(muClient() / "data.dat"));

    // After setFaults("{}"), a second Pause click starts a new pass, which fetches the whole file
    // and leaves the controls idle.
    setFaults("{}");
    click(controls().PauseBtn);
    QCoreApplication::processEvents();
    ASSERT_NE(controller().downloader(), nullptr);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(readFile(muClient() / "Data" / "World.map"), big);
    EXPECT_EQ(controlStates(), "start=1 full=1 servers=111 pause=0 client=11");
}

TEST_F(ControllerTest, FullCheckRepairsWhatTheQuickCheckTrusts) {
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    // Same size, other bytes: the quick check of an unchanged manifest does not look inside.
    std::string damaged = kItemFile;
    damaged[10] = 'X';
    writeFile(muClient() / "Data" / "Item.bmd", damaged);

    // A quick pass started by posting WM_STARTPASS leaves the damaged bytes in place.
    QCoreApplication::postEvent(&form(), new QEvent(WM_STARTPASS));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(readFile(muClient() / "Data" / "Item.bmd"), damaged);

    const TDownloaderThread* ended = controller().downloader();
    // Full check replaces the finished downloader at once, and its pass restores the original
    // bytes.
    click(controls().FullCheckBtn);
    EXPECT_NE(controller().downloader(), ended);  // the ended pass was replaced at once
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(readFile(muClient() / "Data" / "Item.bmd"), kItemFile);
}

TEST_F(ControllerTest, StartLaunchesTheChosenClientAndClosesOrSaysWhyItCannot) {
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());

    // A non-empty clientStartFailure makes the start fail; its text is shown after "Unable to
    // start the game: " and the window stays visible.
    clientStartFailure = QStringLiteral("Wine is not installed.");
    click(controls().StartBtn);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to start the game: Wine is not "
                                                   "installed.")});
    EXPECT_TRUE(background().isVisible());

    // Once it is cleared, the start succeeds, clientStarts holds both attempts, the last being the
    // chosen client's executable, and the window hides.
    clientStartFailure.clear();
    click(controls().StartBtn);
    EXPECT_EQ(clientStarts.size(), 2);
    EXPECT_EQ(clientStarts.back(), QStringLiteral("MU Valmora\\Main.exe"));
    EXPECT_FALSE(background().isVisible());
    EXPECT_EQ(context.settingsClientExe, QStringLiteral("MU Valmora\\Main.exe"));
}

// Start through the real client start: a Windows client goes through $WINE, in the launcher's
// folder; without Wine the player is told why and the launcher stays open.
TEST_F(ControllerTest, StartRunsAWindowsClientThroughWineOrExplainsWhyNot) {
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    const auto record = root.path() / "wine-arguments";
    const auto wine = root.path() / "bin" / "stand-in wine";
    // The script writes its working folder and each argument on its own line to a .part file and
    // then renames it, so waitFor never reads a half-written record.
    writeFile(wine, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                        record.string() + ".part' && /bin/mv '" + record.string() + ".part' '" +
                        record.string() + "'\n");
    // owner_all makes the script executable by its owner.
    std::filesystem::permissions(wine, std::filesystem::perms::owner_all);
    QProcessEnvironment environment;
    // A PATH without Wine, whether or not this machine has it.
    std::filesystem::create_directories(root.path() / "empty");
    environment.insert(QStringLiteral("PATH"),
                       QString::fromStdString((root.path() / "empty").string()));
    // Start goes through startClient with this test's environment, which the lambda holds by
    // reference, so later inserts apply to the next click.
    context.services.startClient = [&environment](const QString& folder, const QString& exe) {
        return startClient(folder, exe, environment);
    };

    click(controls().StartBtn);  // no Wine on PATH and no $WINE
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Unable to start the game: ")));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("wine"), Qt::CaseInsensitive));
    EXPECT_TRUE(background().isVisible());

    environment.insert(QStringLiteral("WINE"), QString::fromStdString(wine.string()));
    click(controls().StartBtn);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(background().isVisible());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); }, 10000));
    // The script ran in the launcher's folder and got the client executable's full path as its
    // only argument.
    EXPECT_EQ(readFile(record),
              launcherFolder().string() + "\n" + (muClient() / "Main.exe").string() + "\n");
}

// A pass that replaced the launcher closes the window; the program then starts the new one.
TEST_F(ControllerTest, APassThatReplacedTheLauncherEndsTheProgramForTheNewOne) {
    const auto source = root.path() / "source";
    writeFile(source / "MU Valmora" / "Main.exe", kMainExe);
    writeFile(root.path() / "published" / "valmora-launcher", "#!/bin/sh\necho new\n");
    // Publishing with selfFile set puts a new launcher in the area; the pass writes it over the
    // file named by selfExecutable and ends with SelfReplaced.
    kitforge::PublishOptions options;
    options.clientFolder = source;
    options.areaFolder = root.path() / "area" / "clients" / "mu";
    options.selfFile = root.path() / "published" / "valmora-launcher";
    options.downloadScript = VALMORA_DOWNLOAD_SCRIPT;
    kitforge::publish(options);
    const auto running = launcherFolder() / "valmora-launcher";
    writeFile(running, "#!/bin/sh\necho old\n");
    context.selfExecutable = QString::fromStdString(running.string());

    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(controller().downloader()->outcome(), PassOutcome::SelfReplaced);
    EXPECT_EQ(readFile(running), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(context.launcherReplaced);
    EXPECT_FALSE(background().isVisible());
}

TEST_F(ControllerTest, CloseEndsTheProgramAtOnceEvenDuringAPass) {
    addSlowFile();
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitFor([this] { return !controls().PauseBtn->isHidden(); }));
    ASSERT_TRUE(controller().passRunning());
    // Clicking Close mid-pass records exactly one exit, with code 0.
    click(controls().CloseBtn);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(ControllerTest, LinkButtonsOpenTheSitesOfTheChosenGame) {
    start();
    // Each link's expected URL with no game and with the second game chosen; only Website and
    // Donate differ.
    struct Link {
        TImgBtn* button;
        const char* noGame;
        const char* muOnline;
    } const links[] = {
        {controls().TwitchBtn, "https://site.test/twitch", "https://site.test/twitch"},
        {controls().YouTubeBtn, "https://site.test/youtube", "https://site.test/youtube"},
        {controls().AccountBtn, "https://site.test/login", "https://site.test/login"},
        {controls().DiscordBtn, "https://site.test/discord", "https://site.test/discord"},
        {controls().FacebookBtn, "https://site.test/facebook", "https://site.test/facebook"},
        {controls().InstagramBtn, "https://site.test/instagram", "https://site.test/instagram"},
        {controls().WebsiteBtn, "https://site.test", "https://mu.test"},
        {controls().DonateBtn, "https://site.test", "https://mu.test/donate"},
    };
    for (const Link& link : links) {
        click(link.button);
    }
    click(controls().ServerBtn_2);
    for (const Link& link : links) {
        click(link.button);
    }
    // URLs are recorded in click order, so the first half comes from the round without a game and
    // the second half from the round with one.
    ASSERT_EQ(openedUrls.size(), 2 * std::size(links));
    for (std::size_t i = 0; i < std::size(links); ++i) {
        SCOPED_TRACE(links[i].noGame);
        EXPECT_EQ(openedUrls[i], QUrl(QString::fromLatin1(links[i].noGame)));
        EXPECT_EQ(openedUrls[i + std::size(links)], QUrl(QString::fromLatin1(links[i].muOnline)));
    }
    // Choosing the game started a pass; the test waits for it to end.
    EXPECT_TRUE(waitForPassEnd());
}

}  // namespace
}  // namespace valmora::test

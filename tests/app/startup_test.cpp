// Start-up: the remembered game in "Server.dat", the font, the launcher's folder.

#include "app_font.h"
#include "image_button.h"
#include "launcher_fixture.h"
#include "skin_picture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>

namespace valmora::test {
namespace {

// One run of the start-up test: what Server.dat holds before start, the game the form should
// select, whether the file remains afterwards, and the message box expected.
struct ServerFileCase {
    const char* name;
    const char* bytes;  // nullptr: no file
    int game;
    bool fileKept;
    const char* message;  // the box shown, or nullptr
};

void PrintTo(const ServerFileCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerFileTest : public LauncherFixture,
                       public ::testing::WithParamInterface<ServerFileCase> {};

TEST_P(ServerFileTest, ChoosesTheRememberedGameOrNone) {
    const ServerFileCase& c = GetParam();
    // A null bytes pointer writes no file, which is how the "missing" case starts without a
    // Server.dat.
    if (c.bytes) {
        rememberGame(c.bytes);
    }
    start();
    EXPECT_EQ(form().currentGame, c.game);
    // An empty file and a file with two lines are deleted. A letter, an unknown number and -1
    // leave the file in place.
    EXPECT_EQ(std::filesystem::exists(launcherFolder() / "Server.dat"), c.fileKept);
    if (c.fileKept) {
        EXPECT_EQ(readFile(launcherFolder() / "Server.dat"), c.bytes);
    }
    // Either exactly one message is expected, from the case, or none at all.
    EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());

    // The first pass starts only once the loop runs, after all four windows exist.
    EXPECT_EQ(controller().downloader(), nullptr);
    // Running the queued events lets the first update pass start, but only when a game was chosen.
    QCoreApplication::processEvents();
    const bool chosen = c.game != kNoGame;
    EXPECT_EQ(controller().downloader() != nullptr, chosen);
    if (!chosen) {
        EXPECT_EQ(controls().lblStatus->text(),
                  QStringLiteral("Please select game You would like to play"));
        EXPECT_TRUE(controls().ClientBtn->isHidden());
        EXPECT_FALSE(controls().SettingsBtn->Enabled());
        // With no game chosen, the background stays a plain picture 1050 wide.
        EXPECT_EQ(controls().background->picture().png()->width(), 1050);
        return;
    }
    // The game's skin in both layers, its highlighted button, Settings only for MU Online.
    EXPECT_EQ(*controls().background->picture().png(), packImage(-c.game - 2));
    // The highlighted server button is image 57 + 2 * game: game 1 gives 59 and game 2 gives 61.
    EXPECT_EQ(*form().serverButtons[c.game]->picture().png(), packImage(57 + 2 * c.game));
    EXPECT_EQ(controls().SettingsBtn->Enabled(), c.game == 1);
    // The started pass is allowed to finish before the fixture is torn down.
    EXPECT_TRUE(waitForPassEnd());
}

// The name lambda gives each case its own name in the test output.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerFileTest,
    ::testing::Values(ServerFileCase{"missing", nullptr, kNoGame, false, nullptr},
                      ServerFileCase{"mu_online", "1\r\n", 1, true, nullptr},
                      ServerFileCase{"no_line_break", "2", 2, true, nullptr},
                      ServerFileCase{"empty", "", kNoGame, false, nullptr},
                      ServerFileCase{"two_lines", "1\r\n2\r\n", kNoGame, false, nullptr},
                      ServerFileCase{"a_letter", "a\r\n", kNoGame, true,
                                     "Valmora Games: Unknown server!"},
                      ServerFileCase{"no_game_number", "7\r\n", kNoGame, true, nullptr},
                      ServerFileCase{"minus_one", "-1\r\n", kNoGame, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class StartupTest : public LauncherFixture {};

TEST_F(StartupTest, AMissingFontResourceSaysWhichStepFailedAndEndsWithCodeOne) {
    // The step name in the message identifies which call failed, and the exit code goes through
    // the services so the test process keeps running.
    loadFontResource(QStringLiteral("NOPE"), context.services);
    EXPECT_EQ(messages, QStringList{QStringLiteral("FindResource: Failure")});
    EXPECT_EQ(exitCodes, std::vector<int>{1});

    messages.clear();
    exitCodes.clear();
    // The "cambria" resource loads without a message, and its family is reported as Caladea.
    const QStringList families = loadFontResource(QStringLiteral("cambria"), context.services);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(families.contains(QStringLiteral("Caladea")));
}

TEST_F(StartupTest, TheLabelsDrawWithTheEmbeddedFaceAfterStartUp) {
    start();
    const QFontInfo status(controls().lblStatus->font());
    EXPECT_EQ(controls().lblStatus->font().family(), QStringLiteral("Cambria"));
    // The label asks for Cambria, but QFontInfo reports the face actually matched: the embedded
    // Caladea.
    EXPECT_EQ(status.family(), QStringLiteral("Caladea"));
}

TEST_F(StartupTest, OnlyTheBackgroundLayerChangesTheSkin) {
    rememberGame("0\r\n");
    start();
    try {
        // Setting the skin on the foreground form throws "Wrong Form" instead of changing
        // anything.
        form().setBackground(-3);
        ADD_FAILURE() << "the foreground layer changed the skin";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Wrong Form");
    }
    // Only the background layer accepts a new skin, and image -4 is shown at once.
    background().setBackground(-4);
    EXPECT_EQ(*controls().background->picture().png(), packImage(-4));
}

// The launcher's folder is the folder of its executable, wherever it is started from: the
// program itself deletes the empty "Server.dat" beside it and leaves the one in its working
// folder alone.
TEST(LauncherProcessTest, UsesTheFolderOfItsExecutableNotTheWorkingFolder) {
    TempDir root;
    const auto player = root.path() / "player";
    const auto elsewhere = root.path() / "elsewhere";
    std::filesystem::create_directories(player);
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(VALMORA_LAUNCHER_BINARY, player / "valmora-launcher");
    // Both copies of Server.dat are empty files, which the launcher deletes at start.
    writeFile(player / "Server.dat", "");
    writeFile(elsewhere / "Server.dat", "");

    QProcess launcher;
    launcher.setWorkingDirectory(QString::fromStdString(elsewhere.string()));
    launcher.setProgram(QString::fromStdString((player / "valmora-launcher").string()));
    launcher.start();
    ASSERT_TRUE(launcher.waitForStarted());
    // The launcher has up to 30000 ms to delete the empty Server.dat in its own folder.
    EXPECT_TRUE(LauncherFixture::waitFor(
        [&] { return !std::filesystem::exists(player / "Server.dat"); }, 30000));
    // The launcher is killed after the check, and waitForFinished lets the kill complete before
    // the copy in the working folder is checked.
    launcher.kill();
    launcher.waitForFinished();
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "Server.dat"));
}

}  // namespace
}  // namespace valmora::test

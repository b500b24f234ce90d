// Whole update passes against areas published by kitforge and served by PHP on loopback.
#include "e2e_fixture.h"
#include "publisher.h"
#include "state_file.h"

#include <sys/stat.h>

namespace valmora::test {
namespace {

// Publishes a source folder with kitforge into the area folder, then runs passes into the client
// folder and compares the two trees.
class FetchPhase : public PassFixture {
  protected:
    std::filesystem::path source() const { return root.path() / "source"; }

    void addSourceFile(const std::string& relative, const std::string& content) {
        writeFile(source() / relative, content);
    }

    // The source folder is the client folder kitforge reads; selfFile is set only when a launcher
    // path is given, so default calls leave it unset.
    void publish(const std::vector<std::string>& onceGlobs = {},
                 const std::filesystem::path& self = {}) {
        kitforge::PublishOptions options;
        options.clientFolder = source();
        options.areaFolder = areaFolder();
        options.onceGlobs = onceGlobs;
        if (!self.empty()) {
            options.selfFile = self;
        }
        options.downloadScript = VALMORA_DOWNLOAD_SCRIPT;
        kitforge::publish(options);
    }

    // A small client: a few files in nested folders and one object above the large-file limit.
    void publishSmallClient(const std::vector<std::string>& onceGlobs = {}) {
        addSourceFile("Main.exe", "client executable");
        // The space and the '&' in these names check how names are carried in requests and
        // messages.
        addSourceFile("Data/Item Pack/a&b.bmd", randomBytes(30000, 1));
        addSourceFile("Data/Item Pack/c.bmd", randomBytes(20000, 2));
        addSourceFile("Config/options.ini", "published defaults");
        addSourceFile("big.bin", randomBytes(9500000, 3));
        publish(onceGlobs);
    }

    // Every file of the source folder has its copy in the client folder.
    void expectClientMatchesSource() {
        // Walks only the source tree, so files the pass adds to the client folder, such as
        // data.dat, do not fail the check; the relative path goes into any failure message.
        for (const auto& item : std::filesystem::recursive_directory_iterator(source())) {
            if (item.is_regular_file()) {
                const auto relative = std::filesystem::relative(item.path(), source());
                EXPECT_EQ(readFile(client() / relative), readFile(item.path())) << relative;
            }
        }
    }

    // True at the first file below the client folder that ends in .part or .new; the tests expect
    // none after any pass, finished, failed or stopped.
    bool hasTemporaryFiles() const {
        for (const auto& item : std::filesystem::recursive_directory_iterator(client())) {
            const std::string name = item.path().filename().string();
            if (item.path().extension() == ".part" || item.path().extension() == ".new") {
                return true;
            }
        }
        return false;
    }

    // Settings for this fixture's server with fullCheck on, used where a test changes files behind
    // the pass's back.
    DownloadSettings fullCheck() const {
        DownloadSettings settings = harness.settings(base());
        settings.fullCheck = true;
        return settings;
    }
};

TEST_F(FetchPhase, FreshInstallOfAGeneratedClientThenNothingToFetch) {
    // About 38 MB of small objects (several batches), one large object, nested folders, and
    // names with spaces, non-ASCII letters and "&".
    for (int i = 0; i < 1200; ++i) {
        // 1200 files of 32000 bytes, about 38.4 MB, spread over seven folders by i % 7 (item 0 and
        // item 7 both land in Pack 0); distinct arguments give each file its own bytes.
        addSourceFile("Data/Pack " + std::to_string(i % 7) + "/item " + std::to_string(i) + ".bmd",
                      randomBytes(32000, 100 + i));
    }
    addSourceFile("Data/Ünïcødé/ação & cia.txt", "olá");
    // An empty file must still be created.
    addSourceFile("My Docs/read me.txt", "");
    addSourceFile("Movies/intro.bik", randomBytes(9700000, 7));
    addSourceFile("Main.exe", "client executable");
    publish();

    DownloadSettings settings = harness.settings(base());
    settings.clientExe = QStringLiteral("Main.exe");
    // On failure the message boxes are joined into the assertion text.
    ASSERT_EQ(harness.run(settings), PassOutcome::Completed)
        << harness.view.messageLines().join("\n").toStdString();
    // A clean install shows no message box at all.
    EXPECT_TRUE(harness.view.messages.empty());
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download complete, You may start the game"));
    expectClientMatchesSource();
    EXPECT_FALSE(hasTemporaryFiles());
    // The completed pass saves a positive timestamp into data.dat in the client folder.
    EXPECT_GT(loadSavedTimestamp(client() / "data.dat"), 0.0);
    // The last progress line carrying " MB of " must read 100%, so the byte totals add up across
    // every batch and the large object.
    EXPECT_TRUE(harness.view.downloadHistory.filter(" MB of ").last().endsWith("(100%)"));

    // The next pass is a quick check that fetches nothing.
    EXPECT_TRUE(harness.verify(base()).isEmpty());
    // Same settings again: with nothing to fetch, the status switches to the up-to-date text.
    ASSERT_EQ(harness.run(settings), PassOutcome::Completed);
    EXPECT_EQ(harness.view.statusText,
              QStringLiteral("All files are up to date, You may start the game"));
}

TEST_F(FetchPhase, DamagedTruncatedAndDeletedFilesAreRepaired) {
    publishSmallClient();
    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    // Three kinds of damage at once: wrong content, a large object truncated to 1000 bytes, and a
    // deleted file.
    writeFile(client() / "Data/Item Pack/a&b.bmd", "damaged");
    std::filesystem::resize_file(client() / "big.bin", 1000);
    std::filesystem::remove(client() / "Data/Item Pack/c.bmd");

    // The full check repairs all three; verify with its second argument true then finds nothing
    // left.
    ASSERT_EQ(harness.run(fullCheck()), PassOutcome::Completed);
    expectClientMatchesSource();
    EXPECT_TRUE(harness.verify(base(), true).isEmpty());
}

TEST_F(FetchPhase, AOnceFileIsKept) {
    // Config/options.ini matches the once glob, so the differing copy written before any pass
    // stays as the player wrote it, while other files are still fetched.
    publishSmallClient({"Config/*.ini"});
    writeFile(client() / "Config/options.ini", "the player's choices");
    ASSERT_EQ(harness.run(fullCheck()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Config/options.ini"), "the player's choices");
    EXPECT_EQ(clientFile("Main.exe"), "client executable");
}

TEST_F(FetchPhase, AnObjectReplacedBehindTheManifestKeepsTheOldFile) {
    publishSmallClient();
    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    // Timestamp of the good pass, compared after the failed one.
    const double saved = loadSavedTimestamp(client() / "data.dat");
    writeFile(client() / "Data/Item Pack/c.bmd", "old content");
    // The area's object now decompresses to other bytes while files.xml keeps the old hash.
    writeFile(areaFolder() / "Data/Item Pack/c.bmd.bz2", bzip2("not what the manifest says"));

    EXPECT_EQ(harness.run(fullCheck()), PassOutcome::Failed);
    // Names in messages use backslashes, whatever slash the path uses.
    EXPECT_EQ(harness.view.messageLines(), QStringList{"Data\\Item Pack\\c.bmd: Hashes mismatch!"});
    EXPECT_EQ(clientFile("Data/Item Pack/c.bmd"), "old content");
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    // A hash mismatch leaves the program running with controls enabled, unlike the missing object
    // below, and the saved timestamp stays as it was.
    EXPECT_FALSE(harness.view.programEnded);
    EXPECT_TRUE(harness.view.controlsEnabled);
    EXPECT_EQ(loadSavedTimestamp(client() / "data.dat"), saved);
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(FetchPhase, AMissingObjectShowsItsPath) {
    publishSmallClient();
    // With the object gone from the area, the box names the entry, the program ends, and nothing
    // is written for it.
    std::filesystem::remove(areaFolder() / "Data/Item Pack/c.bmd.bz2");
    EXPECT_EQ(harness.run(base()), PassOutcome::Failed);
    EXPECT_EQ(harness.view.messageLines(),
              QStringList{"Unable to download...: Data\\Item Pack\\c.bmd\n"
                          "Path is case-sensitive - try to correct it."});
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    EXPECT_TRUE(harness.view.programEnded);
    EXPECT_FALSE(std::filesystem::exists(client() / "Data/Item Pack/c.bmd"));
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(FetchPhase, AStopMidTransferLeavesNoPartialFile) {
    publishSmallClient();
    // An old copy that must survive the interrupted transfer.
    writeFile(client() / "big.bin", "old big");
    // The router's slow fault on this object gives the callback time to act mid-transfer.
    setFaults(R"({"slow": ["/big.bin.bz2"]})");
    // Runs on each progress report; it asks for interruption only once more than 100000 bytes have
    // moved while big.bin is the download in progress.
    harness.view.onProgress = [&] {
        if (harness.view.statusText == QStringLiteral("Downloading big.bin") &&
            harness.view.totalPosition() > 100000) {
            harness.pass->requestInterruption();
        }
    };
    // A stop is its own outcome, with no box and the old file intact.
    EXPECT_EQ(harness.run(fullCheck()), PassOutcome::Stopped);
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
    EXPECT_EQ(clientFile("big.bin"), "old big");
    EXPECT_FALSE(hasTemporaryFiles());
    EXPECT_TRUE(harness.view.messages.empty());
}

TEST_F(FetchPhase, AStopDuringTheManifestFetchesNothing) {
    publishSmallClient();
    std::string xml = readFile(areaFolder() / "files.xml");
    // A 200000-space XML comment keeps files.xml in flight long enough under the slow fault
    // without changing what the manifest lists.
    writeFile(areaFolder() / "files.xml", xml + "<!--" + std::string(200000, ' ') + "-->");
    setFaults(R"({"slow": ["/files.xml"]})");
    harness.view.onProgress = [&] {
        // Interrupt as soon as the manifest download reports progress.
        if (harness.view.statusText == QStringLiteral("Downloading updates list")) {
            harness.pass->requestInterruption();
        }
    };
    EXPECT_EQ(harness.run(base()), PassOutcome::Stopped);
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
    // Not even data.dat is written to the client folder.
    EXPECT_TRUE(std::filesystem::is_empty(client()));
    // The router logs each request under root; the manifest must be the only one.
    const std::string log = readFile(root.path() / "requests.log");
    EXPECT_EQ(log, "GET /files.xml\n");
}

TEST_F(FetchPhase, AConnectionCutMidObjectLeavesTheOldFile) {
    publishSmallClient();
    writeFile(client() / "big.bin", "old big");
    // The cut fault closes the connection partway through the object's reply.
    setFaults(R"({"cut": ["/big.bin.bz2"]})");
    EXPECT_EQ(harness.run(fullCheck()), PassOutcome::Failed);
    ASSERT_EQ(harness.view.messages.size(), 1u);
    // The test fixes only the start of the text: the entry name, then the transfer's own reason.
    EXPECT_TRUE(
        harness.view.messageLines()[0].startsWith("Unable to download...: big.bin\n"
                                                  "transfer closed with "))
        << harness.view.messageLines()[0].toStdString();
    EXPECT_EQ(clientFile("big.bin"), "old big");
    EXPECT_FALSE(hasTemporaryFiles());
}

// Publishes a launcher beside the client files so a pass can compare and replace the running
// executable.
class SelfUpdate : public FetchPhase {
  protected:
    void SetUp() override {
        // The published launcher prints 2; the installed one, written after publishing, prints 1,
        // so the two differ.
        writeFile(root.path() / "published/valmora-launcher", "#!/bin/sh\necho 2\n");
        addSourceFile("Main.exe", "client executable");
        publish({}, root.path() / "published/valmora-launcher");
        writeFile(launcher(), "#!/bin/sh\necho 1\n");
        // Mode 0755 makes the installed launcher executable; the replacement must keep owner
        // execute.
        std::filesystem::permissions(launcher(), std::filesystem::perms(0755));
    }

    std::filesystem::path launcher() const { return client() / "valmora-launcher"; }

    // selfExecutable points the pass at the installed launcher.
    DownloadSettings withSelf() const {
        DownloadSettings settings = harness.settings(base());
        settings.selfExecutable = QString::fromStdString(launcher().string());
        return settings;
    }
};

TEST_F(SelfUpdate, ReplacesTheLauncherWithTheVerifiedOne) {
    // The first pass reports SelfReplaced rather than Completed.
    EXPECT_EQ(harness.run(withSelf()), PassOutcome::SelfReplaced);
    EXPECT_EQ(readFile(launcher()), "#!/bin/sh\necho 2\n");
    // The replacement keeps the owner execute bit.
    EXPECT_EQ(
        std::filesystem::status(launcher()).permissions() & std::filesystem::perms::owner_exec,
        std::filesystem::perms::owner_exec);
    EXPECT_FALSE(hasTemporaryFiles());
    // Once it matches, the pass goes on with the client folder.
    EXPECT_EQ(harness.run(withSelf()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Main.exe"), "client executable");
}

TEST_F(SelfUpdate, RefusesATamperedLauncher) {
    // The launcher object now holds other content, so its hash no longer matches the manifest; the
    // installed launcher must stay untouched.
    writeFile(areaFolder() / "valmora-launcher.bz2", bzip2("#!/bin/sh\nrm -rf ~\n"));
    EXPECT_EQ(harness.run(withSelf()), PassOutcome::Failed);
    EXPECT_EQ(readFile(launcher()), "#!/bin/sh\necho 1\n");
    // Two boxes: the hash mismatch, then the download failure for the same name.
    EXPECT_EQ(harness.view.messageLines(),
              (QStringList{"valmora-launcher: Hashes mismatch!",
                           "Unable to download...: valmora-launcher"}));
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    EXPECT_FALSE(hasTemporaryFiles());
}

}  // namespace
}  // namespace valmora::test

// Update passes up to the end of the check phase against a real update area on loopback.
#include "e2e_fixture.h"
#include "state_file.h"

namespace valmora::test {
namespace {

using CheckPhase = PassFixture;

// Checks that the amount display follows the manifest's own byte length, and what the view shows
// once a pass ends.
TEST_F(CheckPhase, ManifestAmountFollowsTheAnnouncedLength) {
    area.add("a.txt", "a");
    area.writeManifest();
    // Pad the manifest with a comment to a known length of 2,000,000 bytes.
    std::string xml = readFile(areaFolder() / "files.xml");
    // 7 is the length of "<!--" plus "-->", so the file grows to exactly 2,000,000 bytes.
    xml += "<!--" + std::string(2000000 - xml.size() - 7, 'x') + "-->";
    writeFile(areaFolder() / "files.xml", xml);

    // verify returns one line per entry to fetch: the path, a tab, then the bzip2 size of its
    // content.
    EXPECT_EQ(harness.verify(base()), QStringList{"a.txt\t" + QString::number(bzip2("a").size())});
    EXPECT_EQ(harness.view.downloadHistory.filter("MB of").last(),
              QStringLiteral("2.0 MB of 2.0 MB"));
    EXPECT_TRUE(harness.view.statusHistory.contains("Downloading updates list"));
    // The end of the pass fills both bars and hides the amounts.
    EXPECT_EQ(harness.view.fileMax, 1u);
    EXPECT_EQ(harness.view.totalMax(), 1u);
    EXPECT_EQ(harness.view.totalPosition(), 1u);
    EXPECT_FALSE(harness.view.amountLabelsVisible);
    EXPECT_FALSE(harness.view.pauseVisible);
    EXPECT_TRUE(harness.view.controlsEnabled);
    EXPECT_TRUE(harness.view.clientVisible);
    EXPECT_TRUE(harness.view.clientEnabled);
}

// Each malformed manifest must end the pass with exactly one message and write nothing.
TEST_F(CheckPhase, RefusedManifestsEndThePassAndTouchNothing) {
    const std::string hash = md5Hex("x");
    const std::vector<std::pair<std::string, QString>> cases = {
        {"<html>404 Not Found", "Error in XML file!: Start-end tags mismatch"},
        {"<files><normal path=\"a\"><timestamp/></normal></files>",
         "Error in XML file!: Invalid XML (contains <timestamp />)!"},
        {"<files><normal path=\"a\" size=\"1\" hash=\"xyz\"/></files>", "Error: Invalid hash: xyz"},
        {"<files><normal path=\"a\" size=\"1\" hash=\"" + hash +
             "\" timestamp=\"0x3ff0\"/></files>",
         "Error: '0x3ff0' is not a valid hexadecimal timestamp"},
        // An entry without size would never be fetched and would end every checker.
        {"<files><normal path=\"a\" size=\"0\" hash=\"" + hash + "\"/></files>",
         "Error in XML file!: Invalid size (must be at least 1): \"a\""},
        {"<files><normal path=\"..\\escape.txt\" size=\"1\" hash=\"" + hash + "\"/></files>",
         "Error in XML file!: Invalid path (outside the launcher's folder): \"..\\escape.txt\""},
    };
    for (const auto& [xml, message] : cases) {
        SCOPED_TRACE(xml);
        writeFile(areaFolder() / "files.xml", xml);
        // Messages are cleared before each case, so each case sees only its own message.
        harness.view.messages.clear();
        // Any outcome but Completed is accepted here; the message names the reason.
        EXPECT_NE(harness.run(base()), PassOutcome::Completed);
        EXPECT_EQ(harness.view.messageLines(), QStringList{message});
    }
    // No case, the escaping path included, wrote anything into the client folder.
    EXPECT_TRUE(std::filesystem::is_empty(client()));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "escape.txt"));
}

// A quick check trusts non-critical files as long as the saved timestamp is not older than the
// manifest.
TEST_F(CheckPhase, QuickCheckTrustsFilesUntilTheManifestIsNewer) {
    // The {true} option marks c.dll as critical.
    area.add("Data\\a.bmd", "a").add("Data\\b.bmd", "b").add("c.dll", "c", {true});
    area.writeManifest();
    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    // The completed pass stored the manifest's timestamp both in data.dat and in the harness.
    EXPECT_EQ(loadSavedTimestamp(client() / "data.dat"), 1000.0);
    EXPECT_EQ(harness.savedTimestamp, 1000.0);

    // Both files are damaged, yet only the critical one is listed below, because the manifest is
    // unchanged.
    writeFile(client() / "Data/a.bmd", "damaged");
    writeFile(client() / "c.dll", "damaged");
    // Same manifest: a quick check verifies only the critical file.
    EXPECT_EQ(harness.verify(base()), QStringList{"c.dll\t" + QString::number(bzip2("c").size())});
    // The Full check button verifies everything.
    EXPECT_EQ(harness.verify(base(), true).size(), 2);

    // A newer manifest makes the next pass a full check.
    UpdateArea newer(areaFolder());
    newer.add("Data\\a.bmd", "a")
        .add("Data\\b.bmd", "b2", {false, false, 2000.0})
        .add("c.dll", "c", {true});
    newer.writeManifest();
    // b.bmd now carries 2000.0, newer than the saved 1000.0. The check is therefore full and lists
    // all three: a.bmd and c.dll damaged, b.bmd changed.
    EXPECT_EQ(harness.verify(base()).size(), 3);

    // No state file: a full check.
    harness.savedTimestamp = 0.0;
    // The client's b.bmd and c.dll are restored next, so only a.bmd still differs. A full check is
    // needed to find it, since it is not critical.
    newer.writeManifest();
    writeFile(client() / "Data/b.bmd", "b2");
    writeFile(client() / "c.dll", "c");
    EXPECT_EQ(harness.verify(base()),
              QStringList{"Data\\a.bmd\t" + QString::number(bzip2("a").size())});
}

// Critical entries are checked first. A once-only entry is fetched only when its file is missing.
TEST_F(CheckPhase, CriticalEntriesComeFirstAndOnceFilesAreLeftAlone) {
    for (const char* name : {"d1", "d2", "d3", "d4"}) {
        area.add(std::string("z\\") + name, name);
    }
    for (const char* name : {"c1", "c2", "c3"}) {
        area.add(std::string("y\\") + name, name, {true});
    }
    // The second option flag marks these entries as once-only.
    area.add("once.cfg", "published", {false, true});
    area.add("missing-once.cfg", "published", {false, true});
    area.writeManifest();
    // once.cfg exists with other content and must still not be listed or replaced.
    writeFile(client() / "once.cfg", "the player's own settings");

    std::vector<std::uint64_t> checkPositions;
    // The callback records the total bar's position only while the checking status is shown.
    harness.view.onProgress = [&] {
        if (harness.view.statusText == QStringLiteral("Checking files, please wait...")) {
            checkPositions.push_back(harness.view.totalPosition());
        }
    };
    const QStringList toFetch = harness.verify(base(), true);
    harness.view.onProgress = nullptr;
    QStringList paths;
    for (const QString& line : toFetch) {
        paths.append(line.section('\t', 0, 0));
    }
    // The three critical entries lead. once.cfg is absent because it exists on disk.
    EXPECT_EQ(paths, (QStringList{"y\\c1", "y\\c2", "y\\c3", "missing-once.cfg", "z\\d1", "z\\d2",
                                  "z\\d3", "z\\d4"}));
    // The total bar went through the entries in increasing order, up to their number.
    EXPECT_TRUE(std::is_sorted(checkPositions.begin(), checkPositions.end()));
    ASSERT_FALSE(checkPositions.empty());
    // 9 is the 4 plain, 3 critical and 2 once-only entries.
    EXPECT_EQ(checkPositions.back(), 9u);

    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("once.cfg"), "the player's own settings");
    EXPECT_EQ(clientFile("missing-once.cfg"), "published");
}

TEST_F(CheckPhase, PathsMatchExistingFilesWhateverTheirCase) {
    area.add("Data\\Item.bmd", "items").add("Data\\Sound\\Theme.ogg", "new theme");
    // A file in a folder written as on disk, the file's own name in another case.
    area.add("Config\\Options.ini", "options");
    area.writeManifest();
    // Each file exists under another case of its folder or name. Only the theme's content differs.
    writeFile(client() / "data/item.bmd", "items");
    writeFile(client() / "data/SOUND/theme.ogg", "old theme");
    writeFile(client() / "Config/OPTIONS.INI", "options");

    // Only Theme.ogg is listed; the other two match by content despite their case.
    EXPECT_EQ(harness.verify(base(), true),
              QStringList{"Data\\Sound\\Theme.ogg\t" + QString::number(bzip2("new theme").size())});
    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    // The new content goes into the existing path with its on-disk case.
    EXPECT_EQ(clientFile("data/SOUND/theme.ogg"), "new theme");
    // No second folder or file appeared in the manifest's own case.
    EXPECT_FALSE(std::filesystem::exists(client() / "Data"));
    EXPECT_FALSE(std::filesystem::exists(client() / "data/Sound"));
    EXPECT_FALSE(std::filesystem::exists(client() / "Config/Options.ini"));
}

// Data, DATA and data must all land in one folder on disk.
TEST_F(CheckPhase, OneFolderServesEveryCaseOfItsName) {
    area.add("Data\\a.bin", "a").add("DATA\\b.bin", "b").add("data\\Sub\\c.bin", "c");
    area.writeManifest();
    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    std::vector<std::string> folders;
    for (const auto& item : std::filesystem::directory_iterator(client())) {
        if (item.is_directory()) {
            folders.push_back(item.path().filename().string());
        }
    }
    // Exactly one folder exists, whatever case it was created in.
    ASSERT_EQ(folders.size(), 1u);
    const std::filesystem::path folder = client() / folders.front();
    EXPECT_EQ(readFile(folder / "a.bin"), "a");
    EXPECT_EQ(readFile(folder / "b.bin"), "b");
    EXPECT_EQ(readFile(folder / "Sub" / "c.bin"), "c");
}

TEST_F(CheckPhase, AnEmptyManifestLeavesNothingToDo) {
    writeFile(areaFolder() / "files.xml", "<files/>");
    EXPECT_EQ(harness.run(base()), PassOutcome::Completed);
    EXPECT_EQ(harness.view.statusText,
              QStringLiteral("All files are up to date, You may start the game"));
    // With no entries the newest timestamp is 0.0, and no state file is written.
    EXPECT_FALSE(std::filesystem::exists(client() / "data.dat")) << "newest timestamp 0.0";
}

// freeLoopbackPort supplies the port of the address, so the connection fails.
TEST(UnreachableServer, ShowsTheFailureAndGivesTheButtonsBack) {
    TempDir dir;
    PassHarness harness(dir.path());
    const std::string base = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/";
    EXPECT_EQ(harness.run(base), PassOutcome::Failed);
    // No file is concerned yet: the box gives the reason alone.
    ASSERT_EQ(harness.view.messages.size(), 1u);
    EXPECT_EQ(harness.view.messages[0].caption, QStringLiteral("Unable to download..."));
    EXPECT_TRUE(harness.view.messages[0].text.startsWith("Failed to connect to 127.0.0.1"))
        << harness.view.messages[0].text.toStdString();
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    EXPECT_EQ(harness.view.statusTag, 3);
    EXPECT_TRUE(harness.view.controlsEnabled);
    EXPECT_TRUE(harness.view.clientEnabled);
}

// EXPECT_EXIT runs the block in a child process. Building a pass from an address without a closing
// slash must end that child with code 1.
TEST(BaseAddress, WithoutClosingSlashEndsTheProcess) {
    TempDir dir;
    PassHarness harness(dir.path());
    EXPECT_EXIT(
        {
            TDownloaderThread pass(harness.settings("http://127.0.0.1:1/area"),
                                   &harness.savedTimestamp, harness.queue);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace valmora::test

// Which requests a download phase sends: large objects singly, the rest in batches that close
// once their summed object sizes exceed the batch limit, or before their list of names grows
// too long for a request body.
#include "e2e_fixture.h"

#include <QFile>

namespace valmora::test {
namespace {

using BatchRule = PassFixture;

// The requests the server saw. Requests run side by side, so they may arrive in any order: what
// the rule fixes is which requests there are and the order of the names inside each batch.
QStringList sortedRequests(const std::filesystem::path& log) {
    QStringList lines = QString::fromStdString(readFile(log)).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// An entry whose manifest size is `size` (the object itself is small: the rule only reads the
// manifest's sizes).
std::string entryWithSize(const std::string& path, const std::string& content, std::int64_t size) {
    return "<normal path=\"" + path + "\" hash=\"" + md5Hex(content) + "\" size=\"" +
           std::to_string(size) + "\"/>";
}

TEST_F(BatchRule, LargeObjectsSinglyThenBatchesClosedAboveTheLimit) {
    const std::vector<std::tuple<std::string, std::int64_t>> entries = {
        {"a.bin", 9437184},  // at the limit: batched
        {"b.bin", 9437185},  // above: fetched singly, first
        {"c.bin", 5242880},
        {"d.bin", 6291456},  // a + c + d first exceeds 18,874,368: the batch closes here
        {"e.bin", 8388608},
        {"f.bin", 1000},
    };
    std::string xml = "<files>";
    for (const auto& [path, size] : entries) {
        writeFile(areaFolder() / (path + ".bz2"), bzip2(path));
        xml += entryWithSize(path, path, size);
    }
    writeFile(areaFolder() / "files.xml", xml + "</files>");

    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    for (const auto& [path, size] : entries) {
        EXPECT_EQ(clientFile(path), path);
    }
    EXPECT_EQ(sortedRequests(root.path() / "requests.log"),
              (QStringList{"GET /b.bin.bz2", "GET /files.xml",
                           "POST /download.php a.bin.bz2 c.bin.bz2 d.bin.bz2",
                           "POST /download.php e.bin.bz2 f.bin.bz2"}));
}

TEST_F(BatchRule, NamesTravelInManifestFormAndAddressesInUrlForm) {
    area.add("Data\\Große Datei & co.bmd", "small");
    area.add("Movies\\Intro Film.bik", std::string(12000000, 'm'));
    area.writeManifest();
    // Make the film large by its manifest size, so it is fetched singly by its address.
    std::string xml = readFile(areaFolder() / "files.xml");
    const std::string size = "size=\"" + std::to_string(bzip2(std::string(12000000, 'm')).size());
    xml.replace(xml.find(size), size.size(), "size=\"9999999");
    writeFile(areaFolder() / "files.xml", xml);

    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Data/Große Datei & co.bmd"), "small");
    EXPECT_EQ(sortedRequests(root.path() / "requests.log"),
              (QStringList{"GET /Movies/Intro Film.bik.bz2", "GET /files.xml",
                           "POST /download.php Data\\Große Datei & co.bmd.bz2"}));
}

// A client of many small files with long names: a batch also closes before its list of names
// passes its limit, so that no request body grows beyond what servers accept.
TEST_F(BatchRule, ABatchClosesBeforeItsListOfNamesPassesItsLimit) {
    const int count = 1200;
    const std::string stem = "Data\\" + std::string(190, 'n');
    for (int i = 0; i < count; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        area.add(stem + number, number);
    }
    area.writeManifest();

    ASSERT_EQ(harness.run(base()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Data/" + std::string(190, 'n') + "01199"), "01199");
    std::vector<int> namesPerBatch;
    for (const QString& line : sortedRequests(root.path() / "requests.log")) {
        if (line.startsWith(QLatin1String("POST"))) {
            namesPerBatch.push_back(static_cast<int>(line.count(QLatin1String(".bz2"))));
        }
    }
    // Each name takes 205 bytes of the list (".bz2" and a separator included): 829 fit.
    EXPECT_EQ(namesPerBatch, (std::vector<int>{829, count - 829}));
}

}  // namespace
}  // namespace valmora::test

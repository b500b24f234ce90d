// Download phases that run several object requests at once, against PHP's built-in server with
// workers: whatever one request meets, every file ends old or new, never partial.
#include "e2e_fixture.h"

#include <algorithm>
#include <map>

namespace valmora::test {
namespace {

constexpr std::int64_t kDeclaredLarge = 10000000;  // above the large-object limit: sent singly
constexpr std::int64_t kDeclaredSmall = 6000000;   // three fill a batch, the fourth closes it

class ParallelFetch : public PassFixture {
  protected:
    DownloadSettings settings(int requests = 4) const {
        DownloadSettings settings = harness.settings(base());
        settings.parallelRequests = requests;
        settings.fullCheck = true;
        return settings;
    }

    // Publishes `files` (manifest path -> content) with the given declared sizes (0: the
    // object's own) and gives every one an old copy in the client folder.
    void publish(const std::map<std::string, std::int64_t>& declared) {
        for (const auto& [path, size] : declared) {
            EntryOptions options;
            options.size = size;
            published[path] = randomBytes(size > kDeclaredSmall ? 1500000 : 30000,
                                          static_cast<unsigned>(published.size() + 1));
            area.add(path, published[path], options);
            writeFile(local(path), "old " + path);
        }
        area.writeManifest();
    }

    // Three large objects and three batches of four: six requests.
    void publishSixRequests() {
        std::map<std::string, std::int64_t> declared;
        for (const char* name : {"big1.bin", "big2.bin", "big3.bin"}) {
            declared[name] = kDeclaredLarge;
        }
        for (int i = 0; i < 12; ++i) {
            declared["Data\\s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin"] =
                kDeclaredSmall;
        }
        publish(declared);
    }

    std::filesystem::path local(std::string path) const {
        std::replace(path.begin(), path.end(), '\\', '/');
        return client() / path;
    }
    bool isNew(const std::string& path) const {
        return readFile(local(path)) == published.at(path);
    }
    bool isOld(const std::string& path) const { return readFile(local(path)) == "old " + path; }

    bool hasTemporaryFiles() const {
        for (const auto& item : std::filesystem::recursive_directory_iterator(client())) {
            if (item.path().extension() == ".part") {
                return true;
            }
        }
        return false;
    }

    std::string requestLog() const { return readFile(root.path() / "requests.log"); }

    std::map<std::string, std::string> published;
};

TEST_F(ParallelFetch, AFreshInstallEqualsThePublishedTreeAndFillsTheTotalBarExactly) {
    // Objects at their real sizes: two large ones and two batches, all four requests at once.
    std::map<std::string, std::string> files;
    files["Movies\\intro.bik"] = randomBytes(9500000, 1);
    files["Movies\\outro.bik"] = randomBytes(9600000, 2);
    for (int i = 0; i < 10; ++i) {
        files["Data\\Pack\\item" + std::to_string(i) + ".bmd"] = randomBytes(2500000, 10 + i);
    }
    std::uint64_t published = 0;
    for (const auto& [path, content] : files) {
        area.add(path, content);
        published += readFile(area.objectPath(path)).size();
    }
    area.writeManifest();

    std::vector<std::uint64_t> positions;
    std::uint64_t barMax = 0;
    harness.view.onProgress = [&] {
        const QString status = harness.view.statusText;
        if (status.startsWith("Downloading ") && status != "Downloading updates list") {
            positions.push_back(harness.view.totalPosition());
            barMax = harness.view.totalMax();
        }
    };
    ASSERT_EQ(harness.run(settings()), PassOutcome::Completed)
        << harness.view.messageLines().join("\n").toStdString();
    EXPECT_TRUE(harness.view.messages.empty());
    for (const auto& [path, content] : files) {
        std::string relative = path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        EXPECT_TRUE(readFile(client() / relative) == content) << path;
    }
    EXPECT_FALSE(hasTemporaryFiles());
    // The total bar counted the bytes of all requests together: forward only, up to exactly
    // the sum of the objects.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(barMax, published);
    EXPECT_EQ(positions.back(), published);
    EXPECT_TRUE(harness.view.downloadHistory.filter(" MB of ").last().endsWith("(100%)"));
    const QString log = QString::fromStdString(requestLog());
    EXPECT_EQ(log.count("GET /Movies/"), 2);
    EXPECT_EQ(log.count("POST /download.php"), 2);
}

TEST_F(ParallelFetch, ADownloadShorterThanOneReportStillNamesItsFileAndItsAmount) {
    area.add("Data\\tiny.txt", "tiny");
    area.writeManifest();
    ASSERT_EQ(harness.run(settings()), PassOutcome::Completed);
    EXPECT_TRUE(harness.view.statusHistory.contains("Downloading Data\\tiny.txt"))
        << harness.view.statusHistory.join(" | ").toStdString();
    EXPECT_TRUE(harness.view.downloadHistory.filter(" MB of ").last().endsWith("(100%)"));
}

TEST_F(ParallelFetch, OneFailingRequestAmongSeveralLeavesEveryFileOldOrNew) {
    publishSixRequests();
    struct Case {
        std::string name;
        std::function<void()> fault;
        QString box;             // the one box, or the start of it
        std::string keptOld;     // the file the fault concerns keeps its old content
        std::size_t wholeUntil;  // the files of the requests before this one are all new
    };
    const std::vector<Case> cases = {
        {"mismatch",
         [&] { writeFile(area.objectPath("Data\\s05.bin"), bzip2("not what was published")); },
         "Data\\s05.bin: Hashes mismatch!", "Data\\s05.bin", 6},
        {"missing", [&] { std::filesystem::remove(area.objectPath("Data\\s05.bin")); },
         "Unable to download...: Data\\s05.bin\nPath is case-sensitive - try to correct it.",
         "Data\\s05.bin", 4},
        {"cut", [&] { setFaults(R"({"cut": ["/big2.bin.bz2"]})"); },
         "Unable to download...: big2.bin\ntransfer closed with ", "big2.bin", 1},
    };
    // The files of each request, in the order the requests are sent.
    std::vector<std::vector<std::string>> requests = {{"big1.bin"}, {"big2.bin"}, {"big3.bin"}};
    for (int batch = 0; batch < 3; ++batch) {
        requests.emplace_back();
        for (int i = batch * 4; i < batch * 4 + 4; ++i) {
            requests.back().push_back("Data\\s" + std::string(i < 10 ? "0" : "") +
                                      std::to_string(i) + ".bin");
        }
    }
    const std::string sound = readFile(area.objectPath("Data\\s05.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, content] : published) {
            writeFile(local(path), "old " + path);
        }
        writeFile(area.objectPath("Data\\s05.bin"), sound);
        setFaults("{}");
        c.fault();
        harness.view.messages.clear();
        harness.view.programEnded = false;

        EXPECT_EQ(harness.run(settings()), PassOutcome::Failed);
        ASSERT_EQ(harness.view.messages.size(), 1u)
            << harness.view.messageLines().join("\n").toStdString();
        EXPECT_TRUE(harness.view.messageLines()[0].startsWith(c.box))
            << harness.view.messageLines()[0].toStdString();
        EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
        EXPECT_TRUE(isOld(c.keptOld));
        for (std::size_t k = 0; k < requests.size(); ++k) {
            for (const std::string& path : requests[k]) {
                if (path == c.keptOld) {
                    continue;
                }
                EXPECT_TRUE(k < c.wholeUntil ? isNew(path) : isNew(path) || isOld(path)) << path;
            }
        }
        EXPECT_FALSE(hasTemporaryFiles());
    }
}

TEST_F(ParallelFetch, PauseDuringParallelTransfersLeavesNoPartialFileAndTheNextPassFinishes) {
    publishSixRequests();
    setFaults(R"({"slow": ["/big1.bin.bz2", "/big2.bin.bz2", "/big3.bin.bz2"]})");
    // Pause once two of the slow objects are on their way at the same time. (PHP's server may
    // hold a third request back behind a busy worker, so two are what it always allows.)
    const std::vector<std::string> bigs = {"big1.bin", "big2.bin", "big3.bin"};
    int inFlightAtPause = 0;
    harness.view.onProgress = [&] {
        if (inFlightAtPause > 0 || harness.view.totalPosition() < 100000) {
            return;
        }
        const std::string log = requestLog();
        int inFlight = 0;
        for (const std::string& big : bigs) {
            inFlight += log.find("GET /" + big + ".bz2") != std::string::npos && isOld(big);
        }
        if (inFlight >= 2) {
            inFlightAtPause = inFlight;
            harness.pass->requestInterruption();
        }
    };
    // PHP's server may even hold the second request back until the first has ended: then no two
    // are ever on their way at once, the pass ends on its own, and the scene is set up anew.
    PassOutcome outcome = PassOutcome::Running;
    for (int attempt = 0; attempt < 3 && inFlightAtPause == 0; ++attempt) {
        for (const auto& [path, content] : published) {
            writeFile(local(path), "old " + path);
        }
        std::filesystem::remove(root.path() / "requests.log");
        outcome = harness.run(settings());
    }
    EXPECT_EQ(outcome, PassOutcome::Stopped);
    harness.view.onProgress = nullptr;
    EXPECT_GE(inFlightAtPause, 2);
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
    EXPECT_TRUE(harness.view.messages.empty());
    for (const auto& [path, content] : published) {
        EXPECT_TRUE(isNew(path) || isOld(path)) << path;
    }
    EXPECT_FALSE(hasTemporaryFiles());

    setFaults("{}");
    ASSERT_EQ(harness.run(settings()), PassOutcome::Completed)
        << harness.view.messageLines().join("\n").toStdString();
    for (const auto& [path, content] : published) {
        EXPECT_TRUE(isNew(path)) << path;
    }
    EXPECT_FALSE(hasTemporaryFiles());
}

}  // namespace
}  // namespace valmora::test

// Whole update passes against an area served the way operators serve it in production: nginx
// with PHP-FPM from Debian, configured as server/nginx-site.conf says.
#include "nginx_server.h"
#include "pass_harness.h"
#include "publisher.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace valmora::test {
namespace {

class NginxUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (auto why = NginxServer::whyUnavailable()) {
            GTEST_SKIP() << *why;
        }
    }

    std::filesystem::path source() const { return root.path() / "source"; }
    std::filesystem::path client() const { return root.path() / "client"; }

    void publish() const {
        kitforge::PublishOptions options;
        options.clientFolder = source();
        options.areaFolder = root.path() / "area";
        options.downloadScript = VALMORA_DOWNLOAD_SCRIPT;
        kitforge::publish(options);
    }

    TempDir root;
};

// 30,000 files of a few dozen bytes: their names alone are far more than nginx's default body
// limit would take in one request.
TEST_F(NginxUpdate, AClientOfThirtyThousandTinyFilesAndALongPath) {
    // Names that compress as poorly as real ones (hashed asset names): together with the
    // separators they make a list of about 1.2 MB that bzip2 only halves.
    const int count = 30000;
    std::mt19937_64 random(7);
    for (int i = 0; i < count; ++i) {
        char relative[80];
        std::snprintf(relative, sizeof relative, "Data/Pack%03d/%016llx%08llx.txt", i / 500,
                      static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random() & 0xffffffffu));
        writeFile(source() / relative, std::string(relative) + " " + std::to_string(i * 7919));
    }
    // Large enough to be fetched by its own request, by its long address.
    const std::string longPath = longClientPath();
    writeFile(source() / longPath, randomBytes(9500000, 11));
    publish();

    NginxServer server(root.path());
    std::filesystem::create_directories(client());
    PassHarness harness(client());
    ASSERT_EQ(harness.run(server.baseUrl("area/")), PassOutcome::Completed)
        << harness.view.messageLines().join('\n').toStdString() << server.logs();
    EXPECT_TRUE(harness.view.messages.empty());
    EXPECT_EQ(readFile(client() / longPath), readFile(source() / longPath));
    int mismatched = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(source())) {
        if (item.is_regular_file()) {
            const auto relative = std::filesystem::relative(item.path(), source());
            mismatched += readFile(client() / relative) != readFile(item.path()) ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatched, 0);
}

}  // namespace
}  // namespace valmora::test

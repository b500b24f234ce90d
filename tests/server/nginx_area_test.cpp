/*
 * Exercises a kitforge-published area served by nginx with PHP-FPM, and skips when either is
 * missing. One test checks the batch reply, a direct GET of an object under a very long client
 * path, and files.xml. The other posts a form near the launcher's 512 KiB cap and checks that it
 * reaches the script whole.
 */
#include "batch_request.h"
#include "bzip2_streams.h"
#include "nginx_server.h"
#include "published_area.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;

// The address of an object as the launcher asks for it: every byte of each path component
// percent-encoded except letters, digits and "-._~", components joined by "/".
std::string objectUrl(const std::string& base, const std::string& clientPath) {
    // Each component is encoded on its own while the "/" between components stays literal:
    // "Data/Item Pack/a&b.bmd" becomes base + "Data/Item%20Pack/a%26b.bmd.bz2".
    std::string url = base;
    std::size_t start = 0;
    for (std::size_t slash; (slash = clientPath.find('/', start)) != std::string::npos;
         start = slash + 1) {
        url += percentEncode(clientPath.substr(start, slash - start)) + "/";
    }
    // ".bz2" is added before encoding the last component and passes through unchanged, since dots
    // are plain.
    return url + percentEncode(clientPath.substr(start) + ".bz2");
}

class NginxServedArea : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips each test, rather than failing it, where nginx or PHP-FPM is not installed.
        if (auto why = NginxServer::whyUnavailable()) {
            GTEST_SKIP() << *why;
        }
    }

    TempDir root_;
};

TEST_F(NginxServedArea, ServesBatchesAndObjectsUnderTheLongestPaths) {
    const std::string longPath = longClientPath();
    ASSERT_GT(longPath.size(), 2900u);
    const std::vector<std::string> files = {"Data/Item Pack/a&b.bmd", "empty.ini", "system/l2.exe",
                                            longPath};
    const PublishedArea area = publishClientFiles(root_.path(), files);

    NginxServer server(root_.path());
    const HttpReply batch = postForm(server.baseUrl("area/download.php"), batchForm(area.names));
    EXPECT_EQ(batch.status, 200) << batch.body.substr(0, 500) << server.logs();
    // The batch reply is the objects back to back, so decompressing it must give the client files
    // in manifest order.
    EXPECT_EQ(decompressStreams(batch.body), area.contents);

    const std::string url = objectUrl(server.baseUrl("area/"), longPath);
    // Guards that the long path still yields a URL over 8,500 bytes, so the GET really sends nginx
    // a request line that long.
    ASSERT_GT(url.size(), 8500u);
    const HttpReply object = getUrl(url);
    EXPECT_EQ(object.status, 200) << object.body.substr(0, 500);
    EXPECT_EQ(object.body, readFile(root_ / ("area/" + longPath + ".bz2")));

    EXPECT_EQ(getUrl(server.baseUrl("area/files.xml")).body, readFile(root_ / "area/files.xml"));
}

TEST_F(NginxServedArea, AcceptsTheLargestBatchBodyTheLauncherSends) {
    writeFile(root_ / "area/download.php", readFile(DOWNLOAD_SCRIPT));
    // Names that do not compress, until the encoded field reaches the launcher's 512 KiB cap.
    std::mt19937 random(7);
    std::vector<std::string> names;
    std::string form;
    // Adds 2000 names at a time and rebuilds the form until it reaches 512 KiB; random
    // 24-character names barely compress, so each round grows the form.
    while (form.size() < 512 * 1024) {
        std::string name;
        for (int i = 0; i < 2000; ++i) {
            name.clear();
            for (int c = 0; c < 24; ++c) {
                name += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
            }
            names.push_back(name + ".bz2");
        }
        form = batchForm(names);
    }
    ASSERT_LT(form.size(), 600u * 1024);

    NginxServer server(root_.path());
    const HttpReply reply = postForm(server.baseUrl("area/download.php"), form);
    EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 500);
    // None of the names exist, so the script answers with the first one missing, which shows the
    // whole body reached it.
    EXPECT_EQ(reply.body, "Missing:" + names.front());
}

}  // namespace
}  // namespace valmora::test

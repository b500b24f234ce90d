#include "published_area.h"
#include "batch_request.h"
#include "bzip2_streams.h"
#include "php_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valmora::test {
namespace {

// What kitforge publishes is what the launcher gets back: the batch endpoint of a published
// area returns, for the manifest's own paths, streams that decompress to the client's files.
TEST(DownloadPhpServesKitforgeArea, BatchOfManifestPathsGivesBackTheClientFiles) {
    TempDir root;
    const std::vector<std::string> files = {"Data/Item Pack/a&b.bmd", "Data/\xC3\xA9t\xC3\xA9.txt",
                                            "empty.ini", "system/l2.exe"};
    const PublishedArea area = publishClientFiles(root.path(), files);
    ASSERT_EQ(area.names.size(), files.size());

    PhpServer server(root.path().string());
    const HttpReply reply = postForm(server.baseUrl("area/download.php"), batchForm(area.names));
    EXPECT_EQ(decompressStreams(reply.body), area.contents);
}

}  // namespace
}  // namespace valmora::test

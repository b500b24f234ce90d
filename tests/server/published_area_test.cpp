#include "batch_request.h"
#include "bzip2_streams.h"
#include "php_server.h"
#include "publisher.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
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
    for (const std::string& file : files) {
        writeFile(root / ("client/" + file), file == "empty.ini" ? "" : "content of " + file);
    }
    kitforge::PublishOptions options;
    options.clientFolder = root / "client";
    options.areaFolder = root / "area";
    options.downloadScript = DOWNLOAD_SCRIPT;
    kitforge::publish(options);

    pugi::xml_document manifest;
    ASSERT_TRUE(manifest.load_file((root / "area/files.xml").c_str()));
    std::vector<std::string> names;
    std::vector<std::string> expected;
    for (const pugi::xml_node& entry : manifest.document_element().children()) {
        std::string path = entry.attribute("path").value();
        names.push_back(path + ".bz2");
        std::replace(path.begin(), path.end(), '\\', '/');
        expected.push_back(readFile(root / ("client/" + path)));
    }
    ASSERT_EQ(names.size(), files.size());

    PhpServer server(root.path().string());
    const HttpReply reply = postForm(server.baseUrl("area/download.php"), batchForm(names));
    EXPECT_EQ(decompressStreams(reply.body), expected);
}

}  // namespace
}  // namespace valmora::test

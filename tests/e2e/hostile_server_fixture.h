#pragma once

#include "pass_harness.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "update_area.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace valmora::test {

// A client folder and an update area served by a server the test scripts: it serves the area
// as a sound server would (files.xml, single objects, batches), unless the test's script takes
// a request over.
class HostileServerFixture : public ::testing::Test {
  protected:
    using Request = ScriptedServer::Request;
    using Reply = ScriptedServer::Reply;
    // Returns true when it has answered the request itself.
    using Script = std::function<bool(const Request&, Reply&)>;

    HostileServerFixture();

    void serve(Script script = {});
    std::string base() const { return server->baseUrl(); }
    std::filesystem::path client() const { return root.path() / "client"; }
    std::filesystem::path areaFolder() const { return root.path() / "area"; }
    DownloadSettings settings() const;
    bool hasTemporaryFiles() const;

    // The reply a sound server gives: the object of each name, back to back.
    std::string batchReply(const std::vector<std::string>& names) const;
    std::string areaFile(const std::string& urlPath) const;

    TempDir root;
    UpdateArea area;
    PassHarness harness;
    std::unique_ptr<ScriptedServer> server;  // last: stopped before the rest goes
};

// The names a batch request asks for, in order.
std::vector<std::string> batchNames(const std::string& formBody);
// bzip2 stream that decompresses to `bytes` zero bytes.
std::string zeroBomb(std::size_t bytes);

}  // namespace valmora::test

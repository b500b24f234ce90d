#pragma once

#include "pass_harness.h"
#include "php_server.h"
#include "temp_dir.h"
#include "update_area.h"

#include <gtest/gtest.h>

#include <memory>

namespace valmora::test {

// A client (launcher) folder and an update area served by PHP's built-in server on loopback,
// through the fault router, with a pass harness for the client folder.
class PassFixture : public ::testing::Test {
  protected:
    PassFixture();

    std::filesystem::path client() const { return root.path() / "client"; }
    std::filesystem::path areaFolder() const { return root.path() / "area"; }
    std::string base() const { return server->baseUrl(); }
    // Faults the router applies, as JSON (see fault_router.php).
    void setFaults(const std::string& json) const;
    std::string clientFile(const std::string& relative) const {
        return readFile(client() / relative);
    }

    TempDir root;
    UpdateArea area;
    std::unique_ptr<PhpServer> server;
    PassHarness harness;
};

}  // namespace valmora::test

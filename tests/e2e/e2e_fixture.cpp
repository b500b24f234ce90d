/*
 * Creates the client folder, starts PHP's server on the area folder through the fault router, and
 * writes router faults to faults.json.
 */
#include "e2e_fixture.h"

namespace valmora::test {

PassFixture::PassFixture() : area(root.path() / "area"), harness(root.path() / "client") {
    std::filesystem::create_directories(client());
    server = std::make_unique<PhpServer>(areaFolder().string(), VALMORA_FAULT_ROUTER);
}

void PassFixture::setFaults(const std::string& json) const {
    writeFile(root.path() / "faults.json", json);
}

}  // namespace valmora::test

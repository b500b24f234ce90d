#pragma once

#include "publish_options.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace valmora::test {

// A client folder and an update area below one temporary folder, with the helpers that
// publishing tests share.
class KitforgeFixture : public ::testing::Test {
  protected:
    std::filesystem::path client() const { return root_ / "client"; }
    std::filesystem::path area() const { return root_ / "area"; }

    // Options publishing client() into area() with the source tree's download.php.
    kitforge::PublishOptions options() const;
    // Writes a client file ("/" path relative to client()).
    void writeClientFile(const std::string& path, const std::string& bytes) const;
    // The area's files.xml, parsed; fails the test when it does not parse.
    pugi::xml_document readManifest() const;
    // Every file below area() with its content, by "/" relative path.
    std::map<std::string, std::string> areaFiles() const;
    // The decompressed content of the object of manifest path `path` ("\" separators).
    std::string objectContent(const std::string& manifestPath) const;

    TempDir root_;
};

// The manifest element whose "path" is `path`; an empty node when there is none.
pugi::xml_node entryFor(const pugi::xml_document& manifest, const std::string& path);

}  // namespace valmora::test

/*
 * Helpers shared by the publishing tests, all rooted in one temporary folder. They build publish
 * options, write client files, and read back what a publish left: the parsed files.xml, a map of
 * every area file, and the decompressed content of one object found from its manifest path.
 */
#include "kitforge_fixture.h"

#include "bzip2_streams.h"

#include <algorithm>
#include <stdexcept>

namespace valmora::test {

kitforge::PublishOptions KitforgeFixture::options() const {
    kitforge::PublishOptions options;
    options.clientFolder = client();
    options.areaFolder = area();
    // DOWNLOAD_SCRIPT must expand to something assignable to downloadScript; the tests compare the
    // published copy against the same file.
    options.downloadScript = DOWNLOAD_SCRIPT;
    return options;
}

void KitforgeFixture::writeClientFile(const std::string& path, const std::string& bytes) const {
    writeFile(client() / path, bytes);
}

pugi::xml_document KitforgeFixture::readManifest() const {
    pugi::xml_document manifest;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value. On a
    // parse error the test is marked failed and goes on with an empty document.
    const pugi::xml_parse_result parsed = manifest.load_file((area() / "files.xml").c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    return manifest;
}

std::map<std::string, std::string> KitforgeFixture::areaFiles() const {
    std::map<std::string, std::string> files;
    // With no area yet the map is empty, so a test can take a "before" snapshot ahead of the first
    // publish and compare it afterwards.
    if (!std::filesystem::exists(area())) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(area())) {
        if (entry.is_regular_file()) {
            // Keys use generic "/" relative paths so that they compare equal to the paths the
            // tests write.
            files[entry.path().lexically_relative(area()).generic_string()] =
                readFile(entry.path());
        }
    }
    return files;
}

std::string KitforgeFixture::objectContent(const std::string& manifestPath) const {
    std::string path = manifestPath;
    // An object lives at the manifest path with "/" separators plus ".bz2": "Data\changed.dat"
    // reads area()/"Data/changed.dat.bz2".
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::vector<std::string> streams = decompressStreams(readFile(area() / (path + ".bz2")));
    // decompressStreams already throws on bytes that are not whole streams; two or more complete
    // streams are refused here as well.
    if (streams.size() != 1) {
        throw std::runtime_error("an object must hold exactly one stream: " + path);
    }
    return streams[0];
}

pugi::xml_node entryFor(const pugi::xml_document& manifest, const std::string& path) {
    // Only the root's direct children are searched, and the first one in document order whose path
    // matches is returned.
    return manifest.document_element().find_child_by_attribute("path", path.c_str());
}

}  // namespace valmora::test

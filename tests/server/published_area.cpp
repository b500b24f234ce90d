/*
 * Writes the client files, publishes them with kitforge into an area beside them, then reads
 * files.xml back to pair each manifest path with the client file it came from.
 */
#include "published_area.h"

#include "publisher.h"
#include "temp_dir.h"

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

namespace valmora::test {

PublishedArea publishClientFiles(const std::filesystem::path& root,
                                 const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // Every file but "empty.ini" gets content taken from its name, so the objects differ and
        // an empty one is covered too.
        writeFile(root / ("client/" + file), file == "empty.ini" ? "" : "content of " + file);
    }
    kitforge::PublishOptions options;
    options.clientFolder = root / "client";
    options.areaFolder = root / "area";
    options.downloadScript = DOWNLOAD_SCRIPT;
    kitforge::publish(options);

    pugi::xml_document manifest;
    // A missing or unparsable manifest throws instead of yielding an empty area.
    if (!manifest.load_file((root / "area/files.xml").c_str())) {
        throw std::runtime_error("kitforge wrote no readable files.xml");
    }
    PublishedArea area;
    for (const pugi::xml_node& entry : manifest.document_element().children()) {
        std::string path = entry.attribute("path").value();
        // The batch name keeps the manifest path as written plus ".bz2"; only the client-file
        // lookup below swaps "\" for "/".
        area.names.push_back(path + ".bz2");
        std::replace(path.begin(), path.end(), '\\', '/');
        area.contents.push_back(readFile(root / ("client/" + path)));
    }
    return area;
}

}  // namespace valmora::test

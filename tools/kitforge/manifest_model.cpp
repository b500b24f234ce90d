/*
 * Converts relative paths between the "/" form used on disk and the "\" form used in files.xml, by
 * swapping every separator character.
 */
#include "manifest_model.h"

#include <algorithm>

namespace valmora::kitforge {

std::string toManifestPath(const std::string& slashPath) {
    std::string path = slashPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string fromManifestPath(const std::string& manifestPath) {
    std::string path = manifestPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace valmora::kitforge

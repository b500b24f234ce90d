#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace valmora::kitforge {

// Removes the objects `objectPaths` ("/" paths relative to `areaFolder`) and the folders they
// leave empty. Paths that are absolute or climb out of the area are passed over, since they
// come from a files.xml that anyone with access to the area may have edited. Returns how many
// objects were removed.
std::size_t removeStaleObjects(const std::filesystem::path& areaFolder,
                               const std::vector<std::string>& objectPaths);

}  // namespace valmora::kitforge

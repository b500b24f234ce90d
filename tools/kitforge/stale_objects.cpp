/*
 * Deletes object files named by a previous manifest, but only those that lie below the area folder
 * both by their written path and after links are resolved. It then prunes the folders those
 * deletions leave empty. staysInsideArea is the shared test for a relative path, and
 * removeEmptyFolders walks upward from each removed object.
 */
#include "stale_objects.h"

#include <system_error>

namespace valmora::kitforge {
namespace {

namespace fs = std::filesystem;

// Meant for normalised paths, where a leading ".." is the only way up: for example, a/../../x
// normalises to ../x and fails.
bool staysInsideArea(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) {
        return false;
    }
    for (const fs::path& part : relative) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

void removeEmptyFolders(const fs::path& areaFolder, fs::path folder) {
    std::error_code error;
    // Stops at the area's top (empty or "."), at the first folder that still holds anything, or on
    // any error; for example, removing a/b/c.bz2 may take a/b and then a.
    while (!folder.empty() && folder != "." && fs::is_empty(areaFolder / folder, error) &&
           fs::remove(areaFolder / folder, error)) {
        folder = folder.parent_path();
    }
}

}  // namespace

std::size_t removeStaleObjects(const fs::path& areaFolder,
                               const std::vector<std::string>& objectPaths) {
    std::size_t removed = 0;
    for (const std::string& path : objectPaths) {
        const fs::path relative = fs::path(path).lexically_normal();
        if (!staysInsideArea(relative)) {
            continue;
        }
        std::error_code error;
        // A linked folder inside the area could lead anywhere; only remove what really lies below.
        const fs::path real = fs::weakly_canonical(areaFolder / relative, error);
        // When a link leads out of the area, the result starts with "..", for example
        // ../elsewhere/x, which staysInsideArea refuses; an error from either canonicalisation
        // also skips the path.
        const fs::path fromArea = real.lexically_relative(fs::weakly_canonical(areaFolder, error));
        if (error || !staysInsideArea(fromArea)) {
            continue;
        }
        // symlink_status does not follow a final link, so only a regular file itself is removed,
        // never a link or what it points to.
        if (fs::is_regular_file(fs::symlink_status(areaFolder / relative, error)) &&
            fs::remove(areaFolder / relative, error)) {
            ++removed;
            removeEmptyFolders(areaFolder, relative.parent_path());
        }
    }
    return removed;
}

}  // namespace valmora::kitforge

/*
 * Looks for download.php beside the executable, then for the source-tree script that
 * KITFORGE_SOURCE_SCRIPT names, and returns the first regular file found, else an empty path.
 */
#include "download_script.h"

#include <system_error>

namespace valmora::kitforge {

std::filesystem::path findDownloadScript(const std::filesystem::path& executableFolder) {
    std::error_code error;
    for (const std::filesystem::path& candidate :
         {executableFolder / "download.php", std::filesystem::path(KITFORGE_SOURCE_SCRIPT)}) {
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace valmora::kitforge

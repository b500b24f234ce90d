#include "client_folder.h"

#include <algorithm>

namespace valmora::kitforge {

ClientListing listClientFolder(const std::filesystem::path& clientFolder) {
    namespace fs = std::filesystem;
    ClientListing listing;
    for (auto it = fs::recursive_directory_iterator(clientFolder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        const std::string relative = entry.path().lexically_relative(clientFolder).generic_string();
        if (entry.is_directory() && !entry.is_symlink()) {
            continue;
        }
        if (entry.is_regular_file()) {
            listing.files.push_back(ClientFile{relative, entry.path(), entry.file_size()});
        } else {
            listing.skipped.push_back(relative);
        }
    }
    std::sort(
        listing.files.begin(), listing.files.end(),
        [](const ClientFile& a, const ClientFile& b) { return a.relativePath < b.relativePath; });
    std::sort(listing.skipped.begin(), listing.skipped.end());
    return listing;
}

}  // namespace valmora::kitforge

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace valmora::kitforge {

// A file of the client folder that is to be published.
struct ClientFile {
    std::string relativePath;  // "/" separators, the bytes of the names on disk
    std::filesystem::path absolutePath;
    std::uintmax_t size = 0;
};

// Something below the client folder that is not published, and why (for the warning).
struct SkippedEntry {
    std::string relativePath;
    std::string reason;
};

struct ClientListing {
    std::vector<ClientFile> files;      // sorted by relative path
    std::vector<SkippedEntry> skipped;  // sorted by relative path
};

// Every regular file below `clientFolder`. A link to a file inside the client folder counts as
// that file. Skipped: special files, links to folders, broken links, link loops, and links that
// lead out of the client folder unless `followOutsideLinks` (the operator's choice: such a link
// would otherwise publish whatever it points to, unseen). Throws
// std::filesystem::filesystem_error.
ClientListing listClientFolder(const std::filesystem::path& clientFolder,
                               bool followOutsideLinks = false);

}  // namespace valmora::kitforge

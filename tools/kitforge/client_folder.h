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

struct ClientListing {
    std::vector<ClientFile> files;     // sorted by relative path
    std::vector<std::string> skipped;  // relative paths that are neither files nor folders
};

// Every regular file below `clientFolder` (links to files count as files; links to folders and
// special files are listed as skipped). Throws std::filesystem::filesystem_error.
ClientListing listClientFolder(const std::filesystem::path& clientFolder);

}  // namespace valmora::kitforge

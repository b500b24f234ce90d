#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

namespace valmora::kitforge {

// Writes a file under a temporary name beside `target` (creating its folders), then renames it
// over `target`, so that readers see the old content or the whole new one, never a torn file.
// The content is flushed to disk before the rename when `durable` is set. The file is readable
// by everyone (0644): the web server usually runs as another user. Throws std::runtime_error;
// the temporary file is removed on every failure, also when `writeContent` throws.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::FILE*)>& writeContent, bool durable);

// Writes a file under a temporary name beside `target` (creating its folders) and returns that
// name, leaving the rename to the caller (`target` is not touched). Same permissions and
// failure handling as writeFileAtomically.
std::filesystem::path writeTemporarySibling(const std::filesystem::path& target,
                                            const std::function<void(std::FILE*)>& writeContent,
                                            bool durable);

// Renames `temporary` over `target`; the temporary file is removed when that fails.
void replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Flushes a folder's entries (the names renamed into it) to disk.
void syncFolder(const std::filesystem::path& folder);

// Flushes the file system holding `folder` to disk (written objects, renames and all).
void flushFileSystem(const std::filesystem::path& folder);

}  // namespace valmora::kitforge

#pragma once

#include <cstdint>
#include <filesystem>

namespace valmora::kitforge {

// Compresses the file `source` into `object` as one bzip2 stream (block size 9), reading and
// writing in pieces so that files of any size pass. `object` is replaced atomically. Returns
// the byte size of the object (at least 1: an empty file still gets a complete stream).
// Throws std::runtime_error when reading, compressing or writing fails.
std::int64_t compressToObject(const std::filesystem::path& source,
                              const std::filesystem::path& object);

}  // namespace valmora::kitforge

#pragma once

#include <cstdint>
#include <filesystem>

namespace valmora::kitforge {

struct StagedObject {
    std::filesystem::path file;  // the temporary sibling of the object that holds the stream
    std::int64_t size = 0;       // at least 1: an empty file still gets a complete stream
};

// Compresses the file `source` as one bzip2 stream (block size 9) into a temporary sibling of
// `object`, reading and writing in pieces so that files of any size pass; the caller renames it
// over `object` (or removes it). Throws std::runtime_error when reading, compressing or writing
// fails; nothing is left behind then.
StagedObject stageObject(const std::filesystem::path& source, const std::filesystem::path& object);

}  // namespace valmora::kitforge

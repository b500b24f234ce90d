#pragma once

#include "manifest_timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

// One published file as files.xml describes it.
struct ManifestEntry {
    std::string path;             // relative to the client folder, "\" separators, UTF-8
    std::string hash;             // MD5 of the file, 32 lower-case hexadecimal digits
    std::int64_t objectSize = 0;  // bytes of the file's .bz2 object in the area
    std::int64_t length = -1;     // bytes of the file itself; -1 when not known
    TimestampBits timestamp = 0;
    bool critical = false;
    bool once = false;
};

// The launcher's own executable, described by its bare file name.
struct SelfEntry {
    std::string path;
    std::string hash;
    std::int64_t objectSize = 0;
    std::int64_t length = -1;
};

struct Manifest {
    std::optional<SelfEntry> self;
    std::vector<ManifestEntry> entries;
};

// Manifest paths use "\"; paths inside kitforge and on disk use "/".
std::string toManifestPath(const std::string& slashPath);
std::string fromManifestPath(const std::string& manifestPath);

}  // namespace valmora::kitforge

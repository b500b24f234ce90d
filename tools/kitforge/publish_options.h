#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

struct PublishOptions {
    std::filesystem::path clientFolder;
    std::filesystem::path areaFolder;
    std::vector<std::string> criticalGlobs;
    std::vector<std::string> onceGlobs;
    std::optional<std::filesystem::path> selfFile;    // the launcher executable
    std::filesystem::path downloadScript;             // download.php to copy into the area
    std::optional<std::filesystem::path> signingKey;  // signs files.xml into files.xml.sig
    bool followLinks = false;          // publish links that lead out of the client folder
    unsigned workers = 0;              // 0: one per core
    std::optional<double> nowSeconds;  // the clock, when a caller fixes it
};

struct PublishProgress {
    std::size_t filesDone = 0;
    std::size_t filesTotal = 0;
    std::uintmax_t bytesDone = 0;
    std::uintmax_t bytesTotal = 0;
};

// Called after each file, from the worker threads but never from two at once.
using ProgressCallback = std::function<void(const PublishProgress&)>;

struct PublishSummary {
    std::size_t files = 0;       // entries in the new files.xml, "self" not counted
    std::size_t compressed = 0;  // objects written by this run, "self" included
    std::size_t kept = 0;        // objects taken over from the previous publish
    std::size_t removed = 0;     // objects of files no longer in the client folder
    std::vector<std::string> warnings;
};

}  // namespace valmora::kitforge

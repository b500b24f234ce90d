#pragma once

#include "md5_digest.h"

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace valmora {

// One manifest entry: a file of the client folder as the update area describes it.
struct File {
    bool critical = false;        // always verified by digest, examined first
    bool once = false;            // fetched only when missing, never verified
    QString path;                 // backslash-separated, relative to the launcher's folder
    Md5Digest hash{};             // MD5 of the file's content
    std::int64_t size = 0;        // byte size of the compressed object; 0 marks "nothing to do"
    std::uint64_t timestamp = 0;  // bit pattern of a double; only its order matters
    std::int64_t length = -1;     // byte size of the file itself when the manifest gives it

    File() = default;
    // Builds an entry, reading the digest from the first 32 characters of `hashText`.
    File(bool critical, bool once, const QString& path, const std::string& hashText,
         std::int64_t size, std::uint64_t timestamp);

    double timestampValue() const;
};

// Case-insensitive, locale-aware path order; paths that differ only in case are equal.
bool lessByPath(const File& a, const File& b);

// The entries of a manifest in path order (lessByPath), each path once.
using ManifestEntries = std::vector<File>;
using FileList = std::vector<File>;

inline ManifestEntries makeManifestEntries() {
    return ManifestEntries();
}

// Moves the entries for which `matches` holds to the front, keeping their order among
// themselves (the order of the others may change).
template <typename Predicate>
void moveToFront(FileList& fileList, Predicate matches) {
    std::size_t i = 0;
    while (i < fileList.size() && matches(fileList[i])) {
        ++i;
    }
    for (std::size_t j = i + 1; j < fileList.size(); ++j) {
        if (matches(fileList[j])) {
            std::swap(fileList[i], fileList[j]);
            ++i;
        }
    }
}

// Reads a digest text of exactly 32 hexadecimal characters (either case) into entry.hash.
// Throws PassError("Invalid hash: " + text) otherwise.
void parseHashText(File& entry, const std::string& hashText);

// The double whose bit pattern is `bits`, and back.
double timestampToDouble(std::uint64_t bits);
std::uint64_t doubleToTimestamp(double value);

}  // namespace valmora

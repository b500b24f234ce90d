#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace valmora {

using Md5Digest = std::array<std::uint8_t, 16>;

// Size of the pieces in which a file is read for its digest. Pieces that stay in the
// processor's cache keep the copy out of the page cache cheap: 64 KiB reads cost a quarter of the
// kernel time of 512 KiB reads on the full check of a 1 GiB client.
constexpr std::size_t kDigestPieceSize = 64 * 1024;

// MD5 of a whole open file, read from its start in 512 KiB pieces. A read error ends the
// reading as the end of the file does. Empty when an MD5 step reports failure.
std::optional<Md5Digest> md5OfStream(std::FILE* file);

// How digesting a file of the client folder ended.
struct CheckedDigest {
    std::optional<Md5Digest> digest;  // empty when reading failed, an MD5 step failed or stopped
    int readError = 0;                // the system's error number of a failed read
    bool stopped = false;             // `stopRequested` held between two pieces
};

// MD5 of a whole open file, read from its start in kDigestPieceSize pieces. Unlike md5OfStream a
// read error is reported, not taken for the end of the file, and `stopRequested` is looked at
// between pieces, so a stop does not wait for a large file to be read to its end.
CheckedDigest digestClientFile(std::FILE* file, const std::function<bool()>& stopRequested);

// MD5 of the file at `path` (a local path in the file system's encoding); empty when the file
// cannot be opened or a digest step fails.
std::optional<Md5Digest> md5OfFile(const std::string& path);

// Lower-case hexadecimal form of a digest, 32 characters.
std::string digestToHex(const Md5Digest& digest);

}  // namespace valmora

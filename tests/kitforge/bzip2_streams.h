#pragma once

#include <string>
#include <vector>

namespace valmora::test {

// One bzip2 stream (block size 9) of `bytes`; empty input gives the stream of an empty file.
std::string compressStream(const std::string& bytes);

// Splits `bytes` into the bzip2 streams it holds back to back and decompresses each, as the
// launcher does with a reply. Throws std::runtime_error when the bytes are not exactly such
// a run of complete streams.
std::vector<std::string> decompressStreams(const std::string& bytes);

}  // namespace valmora::test

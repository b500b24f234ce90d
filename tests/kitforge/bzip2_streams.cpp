/*
 * Test helpers for bzip2: one call compresses bytes into a single stream at block size 9, and the
 * other splits back a body of concatenated streams. Each stream is decoded in turn from an offset
 * that moves past the bytes it used.
 */
#include "bzip2_streams.h"

#include <bzlib.h>

#include <stdexcept>

namespace valmora::test {
namespace {

// Decompresses the stream that starts at `offset`; moves `offset` past it.
std::string decompressOne(const std::string& bytes, std::size_t& offset) {
    bz_stream stream{};
    // Verbosity 0 and small 0 use bzlib's default decoding mode.
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzDecompressInit failed");
    }
    // The rest of the input is copied because next_in is a non-const char pointer.
    std::string input = bytes.substr(offset);
    stream.next_in = input.data();
    stream.avail_in = static_cast<unsigned int>(input.size());
    std::string out;
    char buffer[65536];
    int result = BZ_OK;
    while (result == BZ_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = BZ2_bzDecompress(&stream);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // The decoder is still waiting with every input byte used and output room left, so it is
        // treated as a cut-off stream.
        if (result == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            result = BZ_UNEXPECTED_EOF;
        }
    }
    // bzip2 stops at the end of its stream and leaves later bytes unread. Only the used bytes
    // advance the offset, so the next call begins at the following stream.
    offset += input.size() - stream.avail_in;
    BZ2_bzDecompressEnd(&stream);
    // The check comes after BZ2_bzDecompressEnd, so the stream is freed on failure too.
    if (result != BZ_STREAM_END) {
        throw std::runtime_error("not a complete bzip2 stream (" + std::to_string(result) + ")");
    }
    return out;
}

}  // namespace

std::string compressStream(const std::string& bytes) {
    // bzlib asks for an output buffer 1% larger than the input plus 600 bytes. For 1000 bytes that
    // gives 1000 + 10 + 600 = 1610.
    unsigned int length = static_cast<unsigned int>(bytes.size() + bytes.size() / 100 + 600);
    std::string out(length, '\0');
    // The library refuses a null source even for no bytes; a string's data() never is one.
    std::string source = bytes;
    // Block size 9 (900k), verbosity 0 and work factor 0, which selects the library default.
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, source.data(),
                                 static_cast<unsigned int>(source.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2 compression failed");
    }
    // length now holds the bytes actually written.
    out.resize(length);
    return out;
}

std::vector<std::string> decompressStreams(const std::string& bytes) {
    std::vector<std::string> files;
    std::size_t offset = 0;
    // Empty input gives an empty list. Any stream that does not end cleanly throws.
    while (offset < bytes.size()) {
        files.push_back(decompressOne(bytes, offset));
    }
    return files;
}

}  // namespace valmora::test

/*
 * Compresses a source file into a bzip2 object in 256 KiB pieces. stageObject opens the source,
 * then, inside the writer callback of writeTemporarySibling, reads one piece after another and
 * hands each to a Compressor. The Compressor owns one bz_stream for one object and drains its
 * output buffer after every compress call.
 */
#include "object_compressor.h"

#include "atomic_file.h"

#include <bzlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace valmora::kitforge {
namespace {

// This is the size of both the read piece and the compressor's output buffer.
constexpr std::size_t kPieceSize = 256 * 1024;
constexpr int kBlockSize100k = 9;

class Compressor {
  public:
    Compressor() {
        // Verbosity 0 and work factor 0 choose the libbzip2 defaults.
        if (BZ2_bzCompressInit(&stream_, kBlockSize100k, 0, 0) != BZ_OK) {
            throw std::runtime_error("cannot start bzip2 compression");
        }
    }
    // Also runs when feed throws, so the stream's memory is released either way.
    ~Compressor() { BZ2_bzCompressEnd(&stream_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Feeds `size` bytes (with `finish`, the end of the input) and writes what comes out.
    void feed(char* data, std::size_t size, bool finish, std::FILE* out) {
        stream_.next_in = data;
        stream_.avail_in = static_cast<unsigned int>(size);
        const int action = finish ? BZ_FINISH : BZ_RUN;
        // Each pass empties the whole output buffer, so output larger than the buffer just takes
        // more passes.
        for (;;) {
            stream_.next_out = output_.data();
            stream_.avail_out = static_cast<unsigned int>(output_.size());
            const int result = BZ2_bzCompress(&stream_, action);
            // Errors are negative, while the ok results and BZ_STREAM_END are positive.
            if (result < 0) {
                throw std::runtime_error("bzip2 compression failed (" + std::to_string(result) +
                                         ")");
            }
            const std::size_t produced = output_.size() - stream_.avail_out;
            if (std::fwrite(output_.data(), 1, produced, out) != produced) {
                throw std::runtime_error("cannot write a compressed object");
            }
            const bool done = finish ? result == BZ_STREAM_END : stream_.avail_in == 0;
            if (done) {
                return;
            }
        }
    }

  private:
    bz_stream stream_{};
    std::vector<char> output_ = std::vector<char>(kPieceSize);
};

}  // namespace

StagedObject stageObject(const std::filesystem::path& source, const std::filesystem::path& object) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(source.c_str(), "rb"),
                                                       &std::fclose);
    if (!in) {
        throw std::runtime_error("cannot open " + source.string());
    }
    StagedObject staged;
    staged.file = writeTemporarySibling(
        object,
        [&](std::FILE* out) {
            Compressor compressor;
            std::vector<char> piece(kPieceSize);
            for (;;) {
                const std::size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
                if (std::ferror(in.get()) != 0) {
                    throw std::runtime_error("cannot read " + source.string());
                }
                // A short read marks the end of the input. A file whose size is a multiple of 256
                // KiB finishes with one extra read of 0 bytes, and an empty file finishes on its
                // first read.
                const bool finish = got < piece.size();
                compressor.feed(piece.data(), got, finish, out);
                if (finish) {
                    return;
                }
            }
        },
        false);
    staged.size = static_cast<std::int64_t>(std::filesystem::file_size(staged.file));
    return staged;
}

}  // namespace valmora::kitforge

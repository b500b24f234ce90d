#pragma once

#include "md5_digest.h"

#include <QString>

#include <bzlib.h>
#include <openssl/md5.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace valmora {

class ObjectTransfer;
struct File;

// Amount text of the phase: "25 MB of 100 MB (25%)".
QString sizeText(std::int64_t bytesReceived, std::int64_t pendingBytes);

// Writes the reply of one object request. The body is a run of complete bzip2 streams, one per
// entry of the request, in order: it is decompressed while it arrives, digested and written, and
// at the end of each stream the file is checked and the next entry begins. Each object is
// written to a temporary sibling and renamed over its real name only once its digest matched, so
// a stop, a cut connection or a damaged object never leaves a partial or wrong file under the
// real name.
class ObjectWriter {
  public:
    enum class OutputState { Unset, Open, Closed };

    ObjectWriter() = default;
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    OutputState outputState() const { return state_; }
    int lastBzResult() const { return lastBzResult_; }
    bool digestMismatch() const { return digestMismatch_; }
    int mismatchCount() const { return mismatchCount_; }

    // True when the last reply turned out to be a server's text rather than objects.
    bool replyWasText() const { return readingText_; }
    // True when the last reply brought an object longer than its entry's length: the entry was
    // refused as a mismatch and the writer moved on to the next entry, whose object the rest of
    // the reply would have held only after the refused one's; the request was stopped.
    bool refusedOversized() const { return refusedOversized_; }

    // True when the writer stopped the last request because of its own failure (a file it could
    // not create or write, a damaged stream), after saying so in a box.
    bool failed() const { return failed_; }

    // Closes the output file and removes what was written of it (the real name is untouched).
    void abandon();
    // Abandons the entry being written and frees the decoder.
    void close();

    // Called before each request: a reply starts out as objects, not as text.
    void beginRequest() {
        readingText_ = false;
        refusedOversized_ = false;
        failed_ = false;
    }

    // After a reply cut inside the current entry's object: what was received of it is dropped,
    // and the next request's bytes begin that object anew.
    void restartCurrentEntry(ObjectTransfer& transfer);

    std::size_t handle(ObjectTransfer& transfer, const char* data, std::size_t n);

  private:
    bool beginEntry(ObjectTransfer& transfer);
    std::filesystem::path targetOf(ObjectTransfer& transfer, const File& entry) const;
    bool fitsLength(const File& entry, std::size_t produced) const;
    std::size_t refuseOversized(ObjectTransfer& transfer);
    std::size_t failRequest();
    bool putInPlace(ObjectTransfer& transfer, const File& entry);
    bool openOutput(const std::filesystem::path& target);
    bool writeProduced(ObjectTransfer& transfer, std::size_t produced);
    bool finishEntry(ObjectTransfer& transfer, std::size_t produced);
    void startDecompression();
    void endDecompression();
    std::size_t failDecompression(ObjectTransfer& transfer, const char* data, std::size_t n);
    std::size_t appendServerText(ObjectTransfer& transfer, const char* data, std::size_t n);

    OutputState state_ = OutputState::Unset;
    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bz_stream stream_{};
    bool decompressing_ = false;
    MD5_CTX md5Context_{};
    int lastBzResult_ = 0;
    std::uint64_t entryProduced_ = 0;  // decompressed bytes of the entry being written
    bool readingText_ = false;         // the reply turned out to be a server's text
    bool refusedOversized_ = false;
    bool failed_ = false;
    bool digestMismatch_ = false;
    int mismatchCount_ = 0;
};

// Name under which an entry's object is written before it is verified.
std::filesystem::path temporarySibling(const std::filesystem::path& target);

}  // namespace valmora

#pragma once

#include "file_entry.h"
#include "object_writer.h"
#include "transfer_driver.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

typedef void CURL;

namespace valmora {

class TDownloaderThread;

// One request for objects (a large object or a batch) with everything that receives its reply:
// the entries it asks for, its counters, its object writer, its own curl handle and the text a
// server sent instead of objects. Several run at once, each on its own thread; the pass reads
// their counters from its own thread to show the progress.
class ObjectTransfer {
  public:
    // Receives the objects of the entries from `first` up to (not including) `end`.
    ObjectTransfer(TDownloaderThread& pass, TransferDriver& driver, File* first, File* end);
    ~ObjectTransfer();
    ObjectTransfer(const ObjectTransfer&) = delete;
    ObjectTransfer& operator=(const ObjectTransfer&) = delete;

    // Sends one request on this transfer's handle: a GET of `url`, or a POST of `postBody` to it.
    // The reply's objects go to the entries from the current one on.
    TransferOutcome perform(const std::string& url, const std::string& postBody = {});
    // Drops what was received of an unfinished entry and frees the handle and the decoder.
    void close();

    // True when the request series must stop: the pass was asked to, or the phase gave up.
    bool stopRequested() const { return driver_.stopRequested(); }
    // False when the reply being received is not a 2xx reply.
    bool replyIsContent() { return driver_.replyIsContent(); }

    TDownloaderThread& pass;
    ObjectWriter writer;
    QString serverMessage;  // a reply that was not objects, as text ("Missing: ...")
    File* const first;
    File* const end;
    // Where the first entry is written instead of its own path (the launcher's replacement).
    std::filesystem::path firstTarget;
    // The first entry is written as "<name>.new" when it is named like the running launcher.
    bool guardsLauncherName = false;

    // --- Progress; written by the transfer's thread, read by the pass's thread. ---
    File* current() const { return current_.load(); }
    bool finished() const { return current() == end; }
    // Moves to the next entry that needs its object (or to the end).
    void advance();
    // Reply bytes taken in as objects, less what was dropped to be received again.
    std::int64_t received() const { return received_.load(); }
    void addReceived(std::int64_t bytes) { received_ += bytes; }
    // Object bytes of the current entry decoded so far.
    std::uint64_t entryConsumed() const { return entryConsumed_.load(); }
    void setEntryConsumed(std::uint64_t bytes) { entryConsumed_ = bytes; }

  private:
    TransferDriver& driver_;
    CURL* handle_ = nullptr;
    std::string postBody_;
    std::atomic<File*> current_;
    std::atomic<std::int64_t> received_{0};
    std::atomic<std::uint64_t> entryConsumed_{0};
};

// Body handler of every object request; `transfer` is its ObjectTransfer. Returns size * count
// to go on, 0 to stop the request.
std::size_t onObjectData(char* data, std::size_t size, std::size_t count, void* transfer);

}  // namespace valmora

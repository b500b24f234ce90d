#pragma once

#include "file_entry.h"
#include "transfer_driver.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace valmora {

class TDownloaderThread;

// One request of a download: a GET of one object, or a batch POSTed to "download.php" that names
// the objects of the entries [first, end) of the list, in order.
struct ObjectRequest {
    std::size_t first = 0;
    std::size_t end = 0;
    bool batch = false;
    std::string url;  // the object's address, or the batch endpoint's
};

// How a request ended.
enum class RequestEnd {
    Done,          // every object it asked for arrived (matched or refused as a mismatch)
    Stopped,       // a stop request, or an earlier request failed
    WriterFailed,  // the object writer failed and said why in a box
    Failed,        // the request failed; failureText says why
};

struct RequestResult {
    RequestEnd end = RequestEnd::Stopped;  // a request never started counts as stopped
    QString failureText;
    TransferOutcome last;  // the outcome of its last attempt
    int mismatches = 0;    // objects refused because their digest differed
};

struct FetchOutcome {
    std::vector<RequestResult> results;  // one per request, in order
    // The request whose failure ended the fetch; results.size() when none failed.
    std::size_t firstFailure = 0;
    int mismatches() const;
};

struct FetchOptions {
    int workers = 1;  // requests running at once
    // The first request's first object is written here instead of its own path.
    std::filesystem::path firstTarget;
};

// Runs the requests in order, up to `options.workers` at once, each on its own thread with its
// own connection, decoder and writer. A batch cut inside an object, or answered with a server's
// text, is sent again once per entry from the entry being received to the end of the batch.
// A request that fails ends the requests after it: those running are stopped (their unfinished
// files removed), later ones are not sent; the requests before it run to their end, so the
// failure reported is the first in order. Meanwhile this thread shows the progress
// (every 50 ms and at the end): the amount and speed of all requests together, and the file of
// the earliest unfinished one. An error raised by a request is raised here once all have ended.
FetchOutcome fetchObjects(TDownloaderThread& pass, FileList& fileList,
                          const std::vector<ObjectRequest>& requests, const FetchOptions& options);

// Requests running at once when the settings leave it open: one per hardware thread, at most 4,
// so that a server sees at most 4 connections per player.
int defaultFetchWorkers();

}  // namespace valmora

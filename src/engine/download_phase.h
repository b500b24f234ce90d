#pragma once

#include "file_entry.h"

#include <string>

namespace valmora {

class TDownloaderThread;

// An entry whose object is larger than this is fetched by a request of its own.
constexpr std::int64_t kLargeFileThreshold = 0x900000;
// A batch is sent as soon as the summed object sizes of its entries exceed this.
constexpr std::int64_t kBatchLimit = 0x1200000;
// A batch also closes before its list of names would pass this many bytes, so that its request
// body (the list bzip2-compressed, then percent-encoded) stays below 512 KiB whatever the names:
// bzip2 grows a text by at most 1% + 600 bytes and percent-encoding at most triples it. Servers
// refuse larger bodies (nginx by default beyond 1 MiB).
constexpr std::int64_t kBatchNamesLimit = 170000;

// Result of downloadFiles.
enum DownloadResult {
    kDownloadDone = 0,      // everything fetched (status 6) or nothing to fetch (status 7)
    kDownloadStopped = 1,   // the object writer stopped the transfer (status 18)
    kDownloadFailed = 2,    // a transfer failed; the user was told (status 3)
    kDownloadMismatch = 3,  // objects did not match their digests; old files kept (status 3)
};

// Fetches every entry of `fileList` (entries to fetch, large ones first, then a terminator):
// large objects singly, the rest in batch requests to "download.php".
int downloadFiles(TDownloaderThread& pass, FileList& fileList);

// Creates the folders the entries' paths name, below the launcher's folder.
void createTargetFolders(TDownloaderThread& pass, const FileList& fileList);

// bzip2 compression (block size 9) of a batch's list of names.
std::string compressList(const std::string& text);

// Flushes what the pass wrote to the client's disk before "data.dat" records it.
void flushClientFolder(TDownloaderThread& pass);

// Address form of a manifest path: "\" becomes "/", then UTF-8 percent-encoding, with "/" kept.
std::string urlFormOfPath(const QString& path);

}  // namespace valmora

#include "object_writer.h"

#include "assertion.h"
#include "downloader_thread.h"
#include "file_entry.h"
#include "http_transfer.h"
#include "pass_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace valmora {
namespace {

constexpr std::size_t kDecodeBufferSize = 65536;
constexpr std::chrono::milliseconds kReportInterval(50);

QString errorCaption(int error) {
    return QString::number(error);
}

std::uint64_t streamInputCount(const bz_stream& stream) {
    return (static_cast<std::uint64_t>(stream.total_in_hi32) << 32) | stream.total_in_lo32;
}

}  // namespace

QString& serverMessage() {
    static QString message;
    return message;
}

std::filesystem::path temporarySibling(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".part");
}

QString sizeText(std::int64_t bytesReceived, std::int64_t pendingBytes) {
    const auto amount = [](std::int64_t bytes) {
        return bytes > 1000000000 ? QString::asprintf("%.1f GB", bytes * 1e-9)
                                  : QString::asprintf("%.0f MB", bytes * 1e-6);
    };
    // Without a known total (a launcher object published without its size) only the amount
    // received is shown.
    if (pendingBytes <= 0) {
        return amount(bytesReceived);
    }
    const std::int64_t percent = (100 * bytesReceived) / pendingBytes;
    return amount(bytesReceived) + QStringLiteral(" of ") + amount(pendingBytes) +
           QString::asprintf(" (%u%%)", static_cast<unsigned>(percent));
}

std::size_t onObjectData(char* data, std::size_t size, std::size_t count, void* pass) {
    auto* downloader = static_cast<TDownloaderThread*>(pass);
    if (!downloader->transfers.replyIsContent()) {
        return 0;  // an error page is never read as objects
    }
    return downloader->writer.handle(*downloader, data, size * count);
}

ObjectWriter::~ObjectWriter() {
    abandon();
    endDecompression();
}

void ObjectWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
    if (state_ == OutputState::Open) {
        state_ = OutputState::Closed;
    }
}

void ObjectWriter::endDecompression() {
    if (decompressing_) {
        BZ2_bzDecompressEnd(&stream_);
        decompressing_ = false;
    }
}

void ObjectWriter::startEntry() {
    VALMORA_ASSERT(MD5_Init(&md5Context_) == 1);
    entryProduced_ = 0;
    char* nextIn = stream_.next_in;
    const unsigned int availIn = stream_.avail_in;
    stream_ = bz_stream{};
    VALMORA_ASSERT(BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK);
    stream_.next_in = nextIn;
    stream_.avail_in = availIn;
    decompressing_ = true;
}

bool ObjectWriter::openOutput(const std::filesystem::path& target) {
    target_ = target;
    temporary_ = temporarySibling(target);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    state_ = fd_ >= 0 ? OutputState::Open : OutputState::Closed;
    return fd_ >= 0;
}

bool ObjectWriter::beginFirstEntry(TDownloaderThread& pass) {
    abandon();  // a reply that was not an object may have left the entry's file open
    restartPending_ = false;
    File& entry = *pass.currentFile;
    std::filesystem::path target = pass.localPath(entry.path);
    // The launcher's own executable is fetched beside itself and swapped in afterwards.
    if (!firstTarget_.empty()) {
        target = firstTarget_;
    } else if (!pass.launcherFileName().isEmpty() && entry.path == pass.launcherFileName()) {
        target += ".new";
    }
    if (!openOutput(target)) {
        const int error = errno;
        pass.showMessage(pass.languageText(16), errorCaption(error), MessageIcon::Error);
        return false;
    }
    digestMismatch_ = false;
    endDecompression();
    startEntry();
    showEntryStart(pass);
    pass.speedSampleBytes = 0;
    return true;
}

bool ObjectWriter::reopenCurrentEntry(TDownloaderThread& pass) {
    restartPending_ = false;
    if (!openOutput(pass.localPath(pass.currentFile->path))) {
        pass.showMessage(pass.currentFile->path, errorCaption(errno), MessageIcon::None);
        return false;
    }
    endDecompression();
    startEntry();
    showEntryStart(pass);
    return true;
}

void ObjectWriter::showEntryStart(TDownloaderThread& pass) {
    const File& entry = *pass.currentFile;
    PassView& view = *pass.passSettings.view;
    pass.runOnUi([&] {
        view.setStatusTag(-4);
        view.setAmountLabelsVisible(true);
    });
    pass.report.setStatusText(pass.languageText(4) + entry.path)
        .setFilePosition(0)
        .setFileMax(static_cast<std::uint64_t>(entry.size))
        .setSpeedText(QString());
    pass.applyReport();
    reportedEntry_ = pass.currentFile;
    lastReport_ = std::chrono::steady_clock::now();
}

void ObjectWriter::restartCurrentEntry(TDownloaderThread& pass) {
    if (decompressing_) {
        // What was counted of the dropped part is received again.
        pass.bytesReceived -= static_cast<std::int64_t>(streamInputCount(stream_));
    }
    abandon();
    endDecompression();
    state_ = OutputState::Unset;
    restartPending_ = true;
}

bool ObjectWriter::writeProduced(TDownloaderThread& pass, std::size_t produced) {
    const char* buffer = reinterpret_cast<const char*>(stream_.next_out) - produced;
    VALMORA_ASSERT(MD5_Update(&md5Context_, buffer, produced) == 1);
    std::size_t written = 0;
    while (written < produced) {
        const ssize_t n = ::write(fd_, buffer + written, produced - written);
        if (n <= 0) {
            // A full disk, for example: the system's own text says so. What was written of the
            // entry is removed; the request stops.
            const int error = n < 0 ? errno : ENOSPC;
            abandon();
            endDecompression();
            state_ = OutputState::Closed;
            pass.showMessage(pass.currentFile->path + QLatin1Char('\n') +
                                 QString::fromLocal8Bit(std::strerror(error)),
                             errorCaption(error), MessageIcon::Error);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The end of an entry's stream: verify it, put it under its real name and open the next one.
bool ObjectWriter::finishEntry(TDownloaderThread& pass, std::size_t produced) {
    if (!writeProduced(pass, produced)) {
        return false;
    }
    Md5Digest digest{};
    VALMORA_ASSERT(MD5_Final(digest.data(), &md5Context_) == 1);
    // Start writing the file back now, so the flush before "data.dat" finds little left to do.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    char* nextIn = stream_.next_in;
    const unsigned int availIn = stream_.avail_in;
    endDecompression();
    stream_.next_in = nextIn;
    stream_.avail_in = availIn;
    state_ = OutputState::Closed;
    File& entry = *pass.currentFile;
    if (closed != 0) {
        ::unlink(temporary_.c_str());
        pass.showMessage(entry.path, errorCaption(closeError), MessageIcon::None);
        return false;
    }
    if (digest != entry.hash) {
        ::unlink(temporary_.c_str());
        digestMismatch_ = true;
        ++mismatchCount_;
        pass.showMessage(QStringLiteral("Hashes mismatch!"), entry.path, MessageIcon::Error);
    } else if (!putInPlace(pass, entry)) {
        return false;
    }
    return beginNextEntry(pass);
}

// Renames the verified object over its real name. An existing "once" file is the player's own
// (their settings): it is never replaced, whatever the check saw.
bool ObjectWriter::putInPlace(TDownloaderThread& pass, const File& entry) {
    int renamed = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                              entry.once ? RENAME_NOREPLACE : 0);
    if (renamed != 0 && errno == EINVAL && entry.once) {
        // A file system without the no-replace rename: look first.
        struct stat existing;
        errno = EEXIST;
        renamed = ::lstat(target_.c_str(), &existing) == 0
                      ? -1
                      : ::rename(temporary_.c_str(), target_.c_str());
    }
    if (renamed == 0) {
        pass.clientFolder.noteCreated(target_);
        return true;
    }
    const int error = errno;
    ::unlink(temporary_.c_str());
    if (entry.once && error == EEXIST) {
        return true;
    }
    pass.showMessage(entry.path, errorCaption(error), MessageIcon::None);
    return false;
}

bool ObjectWriter::beginNextEntry(TDownloaderThread& pass) {
    do {
        ++pass.currentFile;
    } while (pass.currentFile->size == 0 && !pass.currentFile->path.isEmpty());
    File& entry = *pass.currentFile;
    if (entry.size == 0) {
        return true;  // the terminator: the list is done
    }
    if (!openOutput(pass.localPath(entry.path))) {
        pass.showMessage(entry.path, errorCaption(errno), MessageIcon::None);
        return false;
    }
    startEntry();
    pass.report.setStatusText(pass.languageText(4) + entry.path)
        .setFilePosition(0)
        .setFileMax(static_cast<std::uint64_t>(entry.size));
    return true;
}

bool ObjectWriter::fitsLength(const File& entry, std::size_t produced) const {
    return entry.length < 0 ||
           entryProduced_ + produced <= static_cast<std::uint64_t>(entry.length);
}

// An object that decompresses to more bytes than its entry's length cannot match its digest:
// it is refused at once, before a byte more is written, and the writer moves on to the next
// entry. The rest of that object cannot be skipped without decompressing it, so the request
// stops here; the caller asks for the following entries again.
std::size_t ObjectWriter::refuseOversized(TDownloaderThread& pass) {
    abandon();
    endDecompression();
    state_ = OutputState::Closed;
    digestMismatch_ = true;
    ++mismatchCount_;
    refusedOversized_ = true;
    pass.showMessage(QStringLiteral("Hashes mismatch!"), pass.currentFile->path,
                     MessageIcon::Error);
    stream_.avail_in = 0;
    if (!beginNextEntry(pass)) {
        refusedOversized_ = false;  // the next entry's file failed: the writer's own failure
        failed_ = true;
    }
    return 0;
}

std::size_t ObjectWriter::failRequest() {
    failed_ = true;
    state_ = OutputState::Closed;
    return 0;
}

std::size_t ObjectWriter::failDecompression(TDownloaderThread& pass, const char* data,
                                            std::size_t n) {
    abandon();
    endDecompression();
    failRequest();
    pass.showMessage(QString::fromUtf8(data, static_cast<qsizetype>(n)),
                     QStringLiteral("BZ_Error: ") + QString::number(lastBzResult_),
                     MessageIcon::None);
    return 0;
}

std::size_t ObjectWriter::handle(TDownloaderThread& pass, const char* data, std::size_t n) {
    if (pass.stopRequested()) {
        abandon();
        endDecompression();
        state_ = OutputState::Closed;
        return 0;
    }
    if (readingText_) {
        return appendServerText(data, n);
    }
    if (pass.bytesReceived == 0) {
        if (!beginFirstEntry(pass)) {
            return failRequest();
        }
    } else if (restartPending_ && !reopenCurrentEntry(pass)) {
        return failRequest();
    }
    stream_.next_in = const_cast<char*>(data);
    stream_.avail_in = static_cast<unsigned int>(n);
    char buffer[kDecodeBufferSize];
    while (stream_.avail_in > 0) {
        const unsigned int before = stream_.avail_in;
        stream_.next_out = buffer;
        stream_.avail_out = sizeof buffer;
        lastBzResult_ = BZ2_bzDecompress(&stream_);
        const std::size_t produced = sizeof buffer - stream_.avail_out;
        if ((lastBzResult_ == BZ_OK || lastBzResult_ == BZ_STREAM_END) &&
            !fitsLength(*pass.currentFile, produced)) {
            return refuseOversized(pass);
        }
        entryProduced_ += produced;
        if (lastBzResult_ == BZ_OK) {
            if (!writeProduced(pass, produced)) {
                return failRequest();
            }
        } else if (lastBzResult_ == BZ_STREAM_END) {
            if (!finishEntry(pass, produced)) {
                return failRequest();
            }
        } else if (lastBzResult_ == BZ_DATA_ERROR_MAGIC) {
            // Not an object: a server's text. The entry stays current and can be fetched again.
            // The rest of the reply is read as part of the text, so that a message split over
            // several pieces arrives whole; the caller sees that no object came.
            const std::size_t offset = n - before;
            serverMessage() = QString::fromUtf8(data + offset, static_cast<qsizetype>(n - offset));
            endDecompression();
            startEntry();
            pass.bytesReceived += static_cast<std::int64_t>(offset);
            readingText_ = true;
            return n;
        } else {
            return failDecompression(pass, data, n);
        }
    }
    reportProgress(pass, n);
    return n;
}

// A server's message is short; a long reply that is not an object is cut off.
std::size_t ObjectWriter::appendServerText(const char* data, std::size_t n) {
    constexpr qsizetype kLongestMessage = 65536;
    if (serverMessage().size() >= kLongestMessage) {
        return 0;
    }
    serverMessage() += QString::fromUtf8(data, static_cast<qsizetype>(n));
    return n;
}

void ObjectWriter::reportProgress(TDownloaderThread& pass, std::size_t n) {
    pass.bytesReceived += static_cast<std::int64_t>(n);
    pass.report.setTotalPosition(static_cast<std::uint64_t>(pass.bytesReceived))
        .setFilePosition(streamInputCount(stream_))
        .setDownloadText(sizeText(pass.bytesReceived, pass.pendingBytes));
    const auto now = std::chrono::steady_clock::now();
    const double seconds = secondsBetween(pass.transferStart, now);
    if (seconds > 1.0) {
        pass.report.setSpeedText(
            formatSpeed((pass.bytesReceived - pass.speedSampleBytes) / seconds));
        pass.transferStart = now;
        pass.speedSampleBytes = pass.bytesReceived;
    }
    // Each report waits for the window; a few a second are all the eye can follow. A new entry
    // is always shown at once. What is held back stays flagged for the next report.
    if (pass.currentFile != reportedEntry_ || now - lastReport_ >= kReportInterval) {
        pass.applyReport();
        reportedEntry_ = pass.currentFile;
        lastReport_ = now;
    }
}

}  // namespace valmora

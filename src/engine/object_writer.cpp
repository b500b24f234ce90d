#include "object_writer.h"

#include "assertion.h"
#include "downloader_thread.h"
#include "file_entry.h"
#include "object_transfer.h"
#include "pass_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace valmora {
namespace {

constexpr std::size_t kDecodeBufferSize = 65536;

QString errorCaption(int error) {
    return QString::number(error);
}

std::uint64_t streamInputCount(const bz_stream& stream) {
    return (static_cast<std::uint64_t>(stream.total_in_hi32) << 32) | stream.total_in_lo32;
}

}  // namespace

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

ObjectWriter::~ObjectWriter() {
    close();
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

void ObjectWriter::close() {
    abandon();
    endDecompression();
}

void ObjectWriter::endDecompression() {
    if (decompressing_) {
        // Ending the decoder leaves the reply's unread bytes where they were.
        char* nextIn = stream_.next_in;
        const unsigned int availIn = stream_.avail_in;
        BZ2_bzDecompressEnd(&stream_);
        stream_.next_in = nextIn;
        stream_.avail_in = availIn;
        decompressing_ = false;
    }
}

void ObjectWriter::startDecompression() {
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

std::filesystem::path ObjectWriter::targetOf(ObjectTransfer& transfer, const File& entry) const {
    const bool isFirst = &entry == transfer.first;
    if (isFirst && !transfer.firstTarget.empty()) {
        return transfer.firstTarget;
    }
    std::filesystem::path target = transfer.pass.localPath(entry.path);
    // A client file named like the launcher is not written over the running launcher.
    const QString launcherName = transfer.pass.launcherFileName();
    if (isFirst && transfer.guardsLauncherName && !launcherName.isEmpty() &&
        entry.path == launcherName) {
        target += ".new";
    }
    return target;
}

// Opens the current entry's temporary file and starts its decoder, where its object begins.
bool ObjectWriter::beginEntry(ObjectTransfer& transfer) {
    const File& entry = *transfer.current();
    if (!openOutput(targetOf(transfer, entry))) {
        const int error = errno;
        if (&entry == transfer.first) {
            transfer.pass.showMessage(transfer.pass.languageText(16), errorCaption(error),
                                      MessageIcon::Error);
        } else {
            transfer.pass.showMessage(entry.path, errorCaption(error), MessageIcon::None);
        }
        return false;
    }
    startDecompression();
    transfer.setEntryConsumed(0);
    return true;
}

void ObjectWriter::restartCurrentEntry(ObjectTransfer& transfer) {
    if (decompressing_) {
        // What was counted of the dropped part is received again.
        transfer.addReceived(-static_cast<std::int64_t>(streamInputCount(stream_)));
    }
    close();
    state_ = OutputState::Unset;
    transfer.setEntryConsumed(0);
}

bool ObjectWriter::writeProduced(ObjectTransfer& transfer, std::size_t produced) {
    const char* buffer = reinterpret_cast<const char*>(stream_.next_out) - produced;
    VALMORA_ASSERT(MD5_Update(&md5Context_, buffer, produced) == 1);
    std::size_t written = 0;
    while (written < produced) {
        const ssize_t n = ::write(fd_, buffer + written, produced - written);
        if (n <= 0) {
            // A full disk, for example: the system's own text says so. What was written of the
            // entry is removed; the request stops.
            const int error = n < 0 ? errno : ENOSPC;
            close();
            state_ = OutputState::Closed;
            transfer.pass.showMessage(transfer.current()->path + QLatin1Char('\n') +
                                          QString::fromLocal8Bit(std::strerror(error)),
                                      errorCaption(error), MessageIcon::Error);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The end of an entry's stream: verify it, put it under its real name and move to the next.
bool ObjectWriter::finishEntry(ObjectTransfer& transfer, std::size_t produced) {
    if (!writeProduced(transfer, produced)) {
        return false;
    }
    Md5Digest digest{};
    VALMORA_ASSERT(MD5_Final(digest.data(), &md5Context_) == 1);
    // Start writing the file back now, so the flush before "data.dat" finds little left to do.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    endDecompression();
    state_ = OutputState::Closed;
    const File& entry = *transfer.current();
    if (closed != 0) {
        ::unlink(temporary_.c_str());
        transfer.pass.showMessage(entry.path, errorCaption(closeError), MessageIcon::None);
        return false;
    }
    if (digest != entry.hash) {
        ::unlink(temporary_.c_str());
        digestMismatch_ = true;
        ++mismatchCount_;
        transfer.pass.showMessage(QStringLiteral("Hashes mismatch!"), entry.path,
                                  MessageIcon::Error);
    } else if (!putInPlace(transfer, entry)) {
        return false;
    }
    transfer.advance();
    return true;
}

// Renames the verified object over its real name. An existing "once" file is the player's own
// (their settings): it is never replaced, whatever the check saw.
bool ObjectWriter::putInPlace(ObjectTransfer& transfer, const File& entry) {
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
        transfer.pass.clientFolder.noteCreated(target_);
        return true;
    }
    const int error = errno;
    ::unlink(temporary_.c_str());
    if (entry.once && error == EEXIST) {
        return true;
    }
    transfer.pass.showMessage(entry.path, errorCaption(error), MessageIcon::None);
    return false;
}

bool ObjectWriter::fitsLength(const File& entry, std::size_t produced) const {
    return entry.length < 0 ||
           entryProduced_ + produced <= static_cast<std::uint64_t>(entry.length);
}

// An object that decompresses to more bytes than its entry's length cannot match its digest:
// it is refused at once, before a byte more is written, and the writer moves on to the next
// entry. The rest of that object cannot be skipped without decompressing it, so the request
// stops here; the caller asks for the following entries again.
std::size_t ObjectWriter::refuseOversized(ObjectTransfer& transfer) {
    close();
    state_ = OutputState::Closed;
    digestMismatch_ = true;
    ++mismatchCount_;
    refusedOversized_ = true;
    transfer.pass.showMessage(QStringLiteral("Hashes mismatch!"), transfer.current()->path,
                              MessageIcon::Error);
    stream_.avail_in = 0;
    transfer.advance();
    return 0;
}

std::size_t ObjectWriter::failRequest() {
    close();
    failed_ = true;
    state_ = OutputState::Closed;
    return 0;
}

std::size_t ObjectWriter::failDecompression(ObjectTransfer& transfer, const char* data,
                                            std::size_t n) {
    failRequest();
    transfer.pass.showMessage(QString::fromUtf8(data, static_cast<qsizetype>(n)),
                              QStringLiteral("BZ_Error: ") + QString::number(lastBzResult_),
                              MessageIcon::None);
    return 0;
}

std::size_t ObjectWriter::handle(ObjectTransfer& transfer, const char* data, std::size_t n) {
    if (transfer.stopRequested()) {
        close();
        state_ = OutputState::Closed;
        return 0;
    }
    if (readingText_) {
        return appendServerText(transfer, data, n);
    }
    stream_.next_in = const_cast<char*>(data);
    stream_.avail_in = static_cast<unsigned int>(n);
    char buffer[kDecodeBufferSize];
    while (stream_.avail_in > 0) {
        if (!decompressing_) {
            if (transfer.finished()) {
                // Bytes after the last object the request asked for: the decoder has ended.
                lastBzResult_ = BZ_PARAM_ERROR;
                return failDecompression(transfer, data, n);
            }
            if (!beginEntry(transfer)) {
                return failRequest();
            }
        }
        const unsigned int before = stream_.avail_in;
        stream_.next_out = buffer;
        stream_.avail_out = sizeof buffer;
        lastBzResult_ = BZ2_bzDecompress(&stream_);
        const std::size_t produced = sizeof buffer - stream_.avail_out;
        if ((lastBzResult_ == BZ_OK || lastBzResult_ == BZ_STREAM_END) &&
            !fitsLength(*transfer.current(), produced)) {
            return refuseOversized(transfer);
        }
        entryProduced_ += produced;
        if (lastBzResult_ == BZ_OK) {
            if (!writeProduced(transfer, produced)) {
                return failRequest();
            }
            transfer.setEntryConsumed(streamInputCount(stream_));
        } else if (lastBzResult_ == BZ_STREAM_END) {
            if (!finishEntry(transfer, produced)) {
                return failRequest();
            }
        } else if (lastBzResult_ == BZ_DATA_ERROR_MAGIC) {
            // Not an object: a server's text. The entry stays current and can be fetched again.
            // The rest of the reply is read as part of the text, so that a message split over
            // several pieces arrives whole; the caller sees that no object came.
            const std::size_t offset = n - before;
            transfer.serverMessage =
                QString::fromUtf8(data + offset, static_cast<qsizetype>(n - offset));
            close();
            transfer.addReceived(static_cast<std::int64_t>(offset));
            readingText_ = true;
            return n;
        } else {
            return failDecompression(transfer, data, n);
        }
    }
    transfer.addReceived(static_cast<std::int64_t>(n));
    return n;
}

// A server's message is short; a long reply that is not an object is cut off.
std::size_t ObjectWriter::appendServerText(ObjectTransfer& transfer, const char* data,
                                           std::size_t n) {
    constexpr qsizetype kLongestMessage = 65536;
    if (transfer.serverMessage.size() >= kLongestMessage) {
        return 0;
    }
    transfer.serverMessage += QString::fromUtf8(data, static_cast<qsizetype>(n));
    return n;
}

}  // namespace valmora

#include "download_phase.h"

#include "assertion.h"
#include "client_paths.h"
#include "downloader_thread.h"
#include "http_transfer.h"
#include "object_writer.h"
#include "pass_view.h"
#include "text_conversion.h"
#include "transfer_driver.h"

#include <QStringList>

#include <bzlib.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <vector>

namespace valmora {
namespace {

std::size_t indexOf(const FileList& fileList, const File* entry) {
    return static_cast<std::size_t>(entry - fileList.data());
}

// Every folder that a path's folder part names, parents before children.
std::set<QString> targetFolders(const FileList& fileList) {
    std::set<QString> folders;
    for (const File& entry : fileList) {
        QString path = entry.path;
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        for (qsizetype slash = path.indexOf(QLatin1Char('\\')); slash >= 0;
             slash = path.indexOf(QLatin1Char('\\'), slash + 1)) {
            folders.insert(path.left(slash));
        }
    }
    return folders;
}

void ensureClientFolder(TDownloaderThread& pass) {
    const QString folder = folderPart(pass.passSettings.clientExe);
    if (folder.isEmpty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(pass.localPath(folder), error);
    if (error) {
        pass.showMessage(QStringLiteral("Nie utworzono dla run_custom"), QString(),
                         MessageIcon::Error);
    }
}

void failTransfer(TDownloaderThread& pass, const QString& text) {
    pass.writer.abandon();
    pass.showMessage(text, kUnableToDownloadCaption, MessageIcon::Error);
    pass.setStatus(3);
}

int stopPhase(TDownloaderThread& pass) {
    pass.writer.abandon();
    pass.setStatus(18);
    return kDownloadStopped;
}

// The large objects at the front of the list, one request each on a fresh handle. Returns -1
// when the batches may follow, else the phase's result.
int fetchLargeObjects(TDownloaderThread& pass) {
    while (pass.currentFile->size > kLargeFileThreshold) {
        File* requested = pass.currentFile;
        CURL* handle = curl_easy_init();
        if (!handle) {
            pass.setStatus(3);
            pass.showMessage(requested->path, kUnableToDownloadCaption, MessageIcon::Error);
            return kDownloadFailed;
        }
        pass.currentUrl =
            pass.passSettings.baseAddress.toStdString() + urlFormOfPath(requested->path) + ".bz2";
        pass.transfers.prepare(handle);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &pass);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onObjectData);
        curl_easy_setopt(handle, CURLOPT_URL, pass.currentUrl.c_str());
        pass.writer.beginRequest();
        const TransferOutcome outcome = pass.transfers.perform(handle);
        curl_easy_cleanup(handle);
        if (outcome.stopped) {
            return stopPhase(pass);
        }
        if (pass.writer.failed()) {
            pass.setStatus(18);  // the writer said why
            return kDownloadStopped;
        }
        // The object arrived whole (or was refused as too long): what the connection did after
        // it does not matter.
        if (pass.currentFile != requested) {
            continue;
        }
        // Failed, or a reply that ended before the object did: asking again would loop.
        failTransfer(pass, transferFailureText(requested->path, outcome.reason));
        return kDownloadFailed;
    }
    return -1;
}

QString missingText(const QString& message) {
    if (message.startsWith(QLatin1String("Missing")) && message.size() >= 12) {
        return message.mid(8, message.size() - 12);
    }
    return message;
}

// Failures after which asking again from the entry being received may succeed: the reply was
// cut, or came without content.
bool wasCut(const TransferOutcome& outcome) {
    return outcome.code == CURLE_PARTIAL_FILE || outcome.code == CURLE_RECV_ERROR ||
           outcome.code == CURLE_GOT_NOTHING;
}

enum class SeriesEnd { Done, Stopped, WriterFailed, Failed };

struct BatchSeries {
    TDownloaderThread& pass;
    FileList& fileList;
    std::string body;
    QString retriedPath;
    TransferOutcome last;

    void send(const std::string& names) {
        body = "files=" + percentEncode(compressList(names));
        curl_easy_setopt(transferHandle, CURLOPT_POSTFIELDS, body.c_str());
        pass.writer.beginRequest();
        last = pass.transfers.perform(transferHandle);
    }

    // After a failed or short reply: whether the series may start again at the current entry,
    // which it may once per entry: after a server's text, a reply that ended early, or a cut.
    bool mayRetry() {
        const ObjectWriter& writer = pass.writer;
        const bool retryable = last.ok() || writer.replyWasText() || wasCut(last);
        if (!retryable || last.statusRefused || retriedPath == pass.currentFile->path) {
            return false;
        }
        retriedPath = pass.currentFile->path;
        return true;
    }

    SeriesEnd run() {
        const std::size_t terminator = fileList.size() - 1;
        std::size_t i = indexOf(fileList, pass.currentFile);
        std::int64_t sum = 0;
        std::string names;
        while (i < terminator) {
            sum += fileList[i].size;
            names += pathToUtf8(fileList[i].path) + ".bz2*";
            if (sum <= kBatchLimit && i + 1 != terminator) {
                ++i;
                continue;
            }
            names.pop_back();
            send(names);
            sum = 0;
            names.clear();
            const std::size_t reached = indexOf(fileList, pass.currentFile);
            if (last.stopped) {
                return SeriesEnd::Stopped;
            }
            if (pass.writer.failed()) {
                return SeriesEnd::WriterFailed;
            }
            // Every object of the batch arrived whole: what the connection did after the last
            // one does not matter.
            if (reached == i + 1) {
                ++i;
                continue;
            }
            if (pass.writer.refusedOversized()) {
                i = reached;  // the refused object's entry is passed; the rest is asked again
                continue;
            }
            if (mayRetry()) {
                if (!pass.writer.replyWasText()) {
                    pass.writer.restartCurrentEntry(pass);
                }
                i = reached;
                continue;
            }
            return SeriesEnd::Failed;
        }
        return SeriesEnd::Done;
    }

    // The failure box's text: a server's text as the server sent it (a "Missing" text names the
    // object), otherwise the entry being received and the reason.
    QString failureText() const {
        if (pass.writer.replyWasText()) {
            return missingText(serverMessage()) + QLatin1Char('\n') + pass.languageText(17);
        }
        const QString reason =
            last.ok() ? QStringLiteral("The reply ended before the object did") : last.reason;
        return transferFailureText(pass.currentFile->path, reason);
    }
};

int fetchBatches(TDownloaderThread& pass, FileList& fileList) {
    pass.currentUrl =
        (pass.passSettings.baseAddress + QStringLiteral("download.php")).toStdString();
    curl_easy_reset(transferHandle);
    pass.transfers.prepare(transferHandle);
    curl_easy_setopt(transferHandle, CURLOPT_WRITEDATA, &pass);
    curl_easy_setopt(transferHandle, CURLOPT_WRITEFUNCTION, &onObjectData);
    curl_easy_setopt(transferHandle, CURLOPT_POST, 1L);
    curl_easy_setopt(transferHandle, CURLOPT_URL, pass.currentUrl.c_str());
    BatchSeries series{pass, fileList, {}, {}, {}};
    switch (series.run()) {
        case SeriesEnd::Done:
            return -1;
        case SeriesEnd::Stopped:
            return stopPhase(pass);
        case SeriesEnd::WriterFailed:
            pass.setStatus(18);  // the writer failed and said why
            return kDownloadStopped;
        case SeriesEnd::Failed:
            break;
    }
    failTransfer(pass, series.failureText());
    return kDownloadFailed;
}

}  // namespace

std::string urlFormOfPath(const QString& path) {
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    std::string encoded = percentEncode(pathToUtf8(slashed));
    for (std::size_t at = encoded.find("%2F"); at != std::string::npos;
         at = encoded.find("%2F", at + 1)) {
        encoded.replace(at, 3, "/");
    }
    return encoded;
}

std::string compressList(const std::string& text) {
    unsigned int destLen = static_cast<unsigned int>(text.size() * 1.01 + 1) + 600;
    std::string dest(destLen, '\0');
    std::string source = text;  // the library takes a mutable buffer
    const unsigned int sourceLen = static_cast<unsigned int>(source.size());
    const int blockSize100k = 9, verbosity = 0, workFactor = 0;
    VALMORA_ASSERT(BZ2_bzBuffToBuffCompress(dest.data(), &destLen, source.data(), sourceLen,
                                            blockSize100k, verbosity, workFactor) == BZ_OK);
    dest.resize(destLen);
    return dest;
}

void createTargetFolders(TDownloaderThread& pass, const FileList& fileList) {
    for (const QString& folder : targetFolders(fileList)) {
        const std::filesystem::path local = pass.localPath(folder);
        std::error_code error;
        if (std::filesystem::is_directory(local, error)) {
            continue;
        }
        if (std::filesystem::create_directory(local, error)) {
            pass.clientFolder.noteCreated(local);
        } else if (error) {
            pass.showMessage(folder, QString::number(error.value()), MessageIcon::None);
        }
    }
}

void flushClientFolder(TDownloaderThread& pass) {
    const int fd = ::open(pass.passSettings.launcherFolder.toLocal8Bit().constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

int downloadFiles(TDownloaderThread& pass, FileList& fileList) {
    createTargetFolders(pass, fileList);
    if (fileList.empty()) {
        pass.setStatus(7);
        return kDownloadDone;
    }
    ensureClientFolder(pass);
    PassView& view = *pass.passSettings.view;
    pass.runOnUi([&] {
        if (view.hasTaskbar()) {
            view.setTaskbarState(TaskbarState::Normal);
        }
    });
    pass.currentFile = &fileList.front();
    pass.bytesReceived = 0;
    pass.report.setTotalPosition(0).setTotalMax(static_cast<std::uint64_t>(pass.pendingBytes));
    pass.applyReport();
    pass.transferStart = std::chrono::steady_clock::now();

    int result = fetchLargeObjects(pass);
    if (result < 0) {
        result = fetchBatches(pass, fileList);
    }
    if (result >= 0) {
        return result;
    }
    if (pass.writer.mismatchCount() > 0) {
        pass.setStatus(3);
        return kDownloadMismatch;
    }
    pass.setStatus(6);
    return kDownloadDone;
}

}  // namespace valmora

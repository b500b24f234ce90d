/*
 * Runs the download phase of an update pass. It creates the folders the entries need, plans the
 * HTTP requests, fetches them through fetchObjects and turns the outcome into a status code and a
 * return value. The folders are created before fetching so writers find them, and the progress
 * total is set before the first request. The free helpers give the URL form of a manifest path and
 * bzip2-compress a list of names.
 */
#include "download_phase.h"

#include "assertion.h"
#include "client_paths.h"
#include "downloader_thread.h"
#include "http_transfer.h"
#include "object_fetch.h"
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

// Every folder that a path's folder part names, parents before children.
std::set<QString> targetFolders(const FileList& fileList) {
    // A std::set sorts a prefix before its extensions, so "a" comes before "a\\b".
    // createTargetFolders relies on that, as it creates one level at a time.
    std::set<QString> folders;
    for (const File& entry : fileList) {
        QString path = entry.path;
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Each backslash ends one folder prefix: "data\\sub\\x.bmd" adds "data" and "data\\sub";
        // the file name is never added.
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
    // The failure is only reported; the phase goes on.
    if (error) {
        pass.showMessage(QStringLiteral("Nie utworzono dla run_custom"), QString(),
                         MessageIcon::Error);
    }
}

// Bytes an entry adds to a batch's list of names: its object's name and a separator.
std::int64_t listedNameBytes(const File& entry) {
    return static_cast<std::int64_t>(pathToUtf8(entry.path).size()) + 5;  // ".bz2" and "*"
}

// The requests of the phase: each large object singly, then batches of consecutive entries,
// each closed by the entry that lifts its summed sizes above the batch limit, or by the last;
// an entry whose name would lift the list of names above its limit opens the next batch.
std::vector<ObjectRequest> planRequests(TDownloaderThread& pass, const FileList& fileList) {
    std::vector<ObjectRequest> requests;
    // The last entry is never requested, since both loops stop before it. An empty list would wrap
    // this, but downloadFiles returns before planning one.
    const std::size_t terminator = fileList.size() - 1;
    const std::string base = pass.passSettings.baseAddress.toStdString();
    std::size_t i = 0;
    // Only a run of large entries at the front gets single requests; later large entries go into
    // batches.
    for (; i < terminator && fileList[i].size > kLargeFileThreshold; ++i) {
        requests.push_back({i, i + 1, false, base + urlFormOfPath(fileList[i].path) + ".bz2"});
    }
    const std::string batchUrl = base + "download.php";
    std::int64_t sum = 0;
    std::int64_t names = 0;
    std::size_t first = i;
    for (; i < terminator; ++i) {
        const std::int64_t nameBytes = listedNameBytes(fileList[i]);
        // i > first lets every batch take at least one entry, even one whose name alone exceeds
        // the limit.
        if (i > first && names + nameBytes > kBatchNamesLimit) {
            requests.push_back({first, i, true, batchUrl});
            first = i;
            sum = 0;
            names = 0;
        }
        sum += fileList[i].size;
        names += nameBytes;
        // The entry that lifts the sum above the limit stays in the batch. Example: limit 100 and
        // sizes 60, 50, 10 before the last entry give batches [0, 2) and [2, 3).
        if (sum > kBatchLimit || i + 1 == terminator) {
            requests.push_back({first, i + 1, true, batchUrl});
            first = i + 1;
            sum = 0;
            names = 0;
        }
    }
    return requests;
}

int fetchRequestWorkers(const TDownloaderThread& pass) {
    // Zero or a negative value means the default worker count.
    const int configured = pass.passSettings.parallelRequests;
    return configured > 0 ? configured : defaultFetchWorkers();
}

}  // namespace

std::string urlFormOfPath(const QString& path) {
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    std::string encoded = percentEncode(pathToUtf8(slashed));
    // percentEncode escapes the slashes as well, so each "%2F" is turned back to keep the
    // separators.
    for (std::size_t at = encoded.find("%2F"); at != std::string::npos;
         at = encoded.find("%2F", at + 1)) {
        encoded.replace(at, 3, "/");
    }
    return encoded;
}

std::string compressList(const std::string& text) {
    // Room for the input plus 1% and 600 bytes. On return destLen holds the compressed size, and
    // dest is cut to it.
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
        // Folders that already exist are skipped, so repeated passes create nothing.
        if (std::filesystem::is_directory(local, error)) {
            continue;
        }
        // Only newly created folders are noted, so resolving finds them without reading their
        // parent again. A false result with no error is skipped. Errors are shown with their
        // number and the loop goes on.
        if (std::filesystem::create_directory(local, error)) {
            pass.clientFolder.noteCreated(local);
        } else if (error) {
            pass.showMessage(folder, QString::number(error.value()), MessageIcon::None);
        }
    }
}

void flushClientFolder(TDownloaderThread& pass) {
    // syncfs flushes the whole file system that holds the launcher folder. If the folder cannot be
    // opened, nothing is flushed.
    const int fd = ::open(pass.passSettings.launcherFolder.toLocal8Bit().constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

int downloadFiles(TDownloaderThread& pass, FileList& fileList) {
    // Folders are created even for an empty list.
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
    pass.report.setTotalPosition(0).setTotalMax(static_cast<std::uint64_t>(pass.pendingBytes));
    pass.applyReport();

    FetchOptions options;
    options.workers = fetchRequestWorkers(pass);
    const FetchOutcome fetched =
        fetchObjects(pass, fileList, planRequests(pass, fileList), options);
    // firstFailure is an index; one past the results means no request failed.
    if (fetched.firstFailure < fetched.results.size()) {
        const RequestResult& failure = fetched.results[fetched.firstFailure];
        if (failure.end == RequestEnd::WriterFailed) {
            // The writer has already reported its failure, so no further message is shown.
            pass.setStatus(18);  // the writer failed and said why
            return kDownloadStopped;
        }
        pass.showMessage(failure.failureText, kUnableToDownloadCaption, MessageIcon::Error);
        pass.setStatus(3);
        return kDownloadFailed;
    }
    // A stop asked for after all requests went through still ends the phase as stopped.
    if (pass.stopRequested()) {
        pass.setStatus(18);
        return kDownloadStopped;
    }
    // Every request went through to its end: the total bar stands at its maximum.
    pass.report.setTotalPosition(static_cast<std::uint64_t>(pass.pendingBytes));
    // Every request finished, but some received objects did not match.
    if (fetched.mismatches() > 0) {
        pass.setStatus(3);
        return kDownloadMismatch;
    }
    pass.setStatus(6);
    return kDownloadDone;
}

}  // namespace valmora

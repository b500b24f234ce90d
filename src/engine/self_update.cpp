/*
 * Replaces the running launcher with the manifest's "self" entry when their MD5 digests differ.
 * updateSelf hashes the running executable and downloads the entry through fetchObjects into
 * "<executable>.new". It then gives the new file the running file's permission bits and renames it
 * over the running file. Every failure path removes the fetched file, so nothing partial is
 * installed. execReplacedLauncher then turns the process into the new program.
 */
#include "self_update.h"

#include "downloader_thread.h"
#include "http_transfer.h"
#include "object_fetch.h"
#include "pass_error.h"
#include "pass_view.h"
#include "text_conversion.h"
#include "transfer_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace valmora {
namespace {

// Shows `path` in an error box after setting status 3, and yields the -1 that updateSelf returns
// for a refused update.
int refuse(TDownloaderThread& pass, const QString& path) {
    pass.setStatus(3);
    pass.showMessage(path, kUnableToDownloadCaption, MessageIcon::Error);
    return -1;
}

// Keeps the running executable's permission bits on its replacement.
void copyMode(const std::string& from, const std::string& to) {
    // If the running file cannot be stat'ed, the replacement keeps the mode it was created with.
    struct stat info;
    if (::stat(from.c_str(), &info) == 0) {
        ::chmod(to.c_str(), info.st_mode & 07777);
    }
}

}  // namespace

int updateSelf(TDownloaderThread& pass, const File& selfEntry) {
    const std::string running = pass.passSettings.selfExecutable.toStdString();
    const std::optional<Md5Digest> digest = md5OfFile(running);
    if (!digest) {
        throw PassError(QStringLiteral("Cannot read the launcher \"") +
                        pass.passSettings.selfExecutable + QLatin1Char('"'));
    }
    if (*digest == selfEntry.hash) {
        return 0;
    }
    // The status tag and text are set before the transfer, so the window names the file while it
    // downloads.
    pass.runOnUi([&] { pass.passSettings.view->setStatusTag(-4); });
    pass.report.setStatusText(pass.languageText(4) + selfEntry.path);
    pass.applyReport();

    FileList list{selfEntry, File()};
    pass.pendingBytes = selfEntry.size;
    const std::string replacement = running + ".new";
    QString slashed = selfEntry.path;
    // The address is built from the manifest path with forward slashes, in UTF-8, with ".bz2"
    // appended and percent-encoded. For example, "bin\launcher" becomes the base address followed
    // by the encoded "bin/launcher.bz2".
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const std::vector<ObjectRequest> request = {{0, 1, false,
                                                 pass.passSettings.baseAddress.toStdString() +
                                                     percentEncode(pathToUtf8(slashed) + ".bz2")}};
    FetchOptions options;
    options.firstTarget = replacement;
    const FetchOutcome fetched = fetchObjects(pass, list, request, options);
    const RequestResult& result = fetched.results.front();
    // Nothing is installed unless the whole object arrived and matched its digest.
    if (result.end == RequestEnd::Stopped) {
        std::remove(replacement.c_str());
        pass.setStatus(18);
        return -1;
    }
    if (result.end != RequestEnd::Done || result.mismatches > 0) {
        std::remove(replacement.c_str());
        // A mismatch has had its own box; a failed transfer says why.
        const bool failedTransfer = result.end == RequestEnd::Failed;
        return refuse(pass, transferFailureText(selfEntry.path,
                                                failedTransfer ? result.last.reason : QString()));
    }
    // The mode is copied before the rename, so the executable never appears under the running name
    // without its permission bits.
    copyMode(running, replacement);
    if (::rename(replacement.c_str(), running.c_str()) != 0) {
        std::remove(replacement.c_str());
        return refuse(pass, selfEntry.path);
    }
    return 1;
}

void execReplacedLauncher(const QString& executable, const QStringList& arguments) {
    const std::string program = executable.toStdString();
    std::vector<std::string> storage;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    // argv points into `storage`, which is not changed after the loop above, so every pointer
    // stays valid until execv. The list ends with the null entry that execv requires.
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
}

}  // namespace valmora

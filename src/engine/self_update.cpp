#include "self_update.h"

#include "downloader_thread.h"
#include "http_transfer.h"
#include "pass_error.h"
#include "pass_view.h"
#include "text_conversion.h"
#include "transfer_driver.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace valmora {
namespace {

int refuse(TDownloaderThread& pass, const QString& path) {
    pass.writer.abandon();
    pass.setStatus(3);
    pass.showMessage(path, kUnableToDownloadCaption, MessageIcon::Error);
    return -1;
}

// Keeps the running executable's permission bits on its replacement.
void copyMode(const std::string& from, const std::string& to) {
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
    pass.runOnUi([&] { pass.passSettings.view->setStatusTag(-4); });
    pass.report.setStatusText(pass.languageText(4) + selfEntry.path);
    pass.applyReport();

    FileList list{selfEntry, File()};
    pass.currentFile = &list.front();
    pass.pendingBytes = selfEntry.size;
    pass.bytesReceived = 0;
    const std::string replacement = running + ".new";
    pass.writer.setFirstTarget(replacement);

    QString slashed = selfEntry.path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    pass.currentUrl =
        pass.passSettings.baseAddress.toStdString() + percentEncode(pathToUtf8(slashed) + ".bz2");
    pass.transfers.prepare(transferHandle);
    curl_easy_setopt(transferHandle, CURLOPT_URL, pass.currentUrl.c_str());
    curl_easy_setopt(transferHandle, CURLOPT_WRITEDATA, &pass);
    curl_easy_setopt(transferHandle, CURLOPT_WRITEFUNCTION, &onObjectData);
    pass.transferStart = std::chrono::steady_clock::now();
    pass.writer.beginRequest();
    const TransferOutcome outcome = pass.transfers.perform(transferHandle);
    pass.writer.setFirstTarget({});
    const bool received = outcome.ok() && pass.currentFile != &list.front();
    pass.currentFile = nullptr;
    // Nothing is installed unless the whole object arrived and matched its digest.
    if (outcome.stopped) {
        pass.writer.abandon();
        std::remove(replacement.c_str());
        pass.setStatus(18);
        return -1;
    }
    if (!received || pass.writer.digestMismatch()) {
        std::remove(replacement.c_str());
        // A mismatch has had its own box; a failed transfer says why.
        const bool failedTransfer = !outcome.ok() && !pass.writer.digestMismatch();
        return refuse(
            pass, transferFailureText(selfEntry.path, failedTransfer ? outcome.reason : QString()));
    }
    copyMode(running, replacement);
    if (::rename(replacement.c_str(), running.c_str()) != 0) {
        std::remove(replacement.c_str());
        return refuse(pass, selfEntry.path);
    }
    curl_easy_cleanup(transferHandle);
    transferHandle = nullptr;
    return 1;
}

void execReplacedLauncher(const QString& executable, const QStringList& arguments) {
    const std::string program = executable.toStdString();
    std::vector<std::string> storage;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
}

}  // namespace valmora

#include "integrity_check.h"

#include "downloader_thread.h"
#include "md5_digest.h"
#include "pass_error.h"
#include "pass_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace valmora {
namespace {

// Drops the entries marked as needing nothing and sums the sizes of the others.
std::int64_t keepEntriesToFetch(FileList& fileList) {
    fileList.erase(std::remove_if(fileList.begin(), fileList.end(),
                                  [](const File& entry) { return entry.size == 0; }),
                   fileList.end());
    std::int64_t pending = 0;
    for (const File& entry : fileList) {
        pending += entry.size;
    }
    return pending;
}

bool isExistingFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

int checkerCount() {
    return std::max(1, QThread::idealThreadCount());
}

void checkFiles(TDownloaderThread& pass, FileList& fileList, bool quickCheck,
                double savedTimestamp) {
    if (pass.stopRequested()) {
        return;
    }
    moveToFront(fileList, [](const File& entry) { return entry.critical; });
    pass.runOnUi([&] { pass.passSettings.view->setStatusTag(1); });
    pass.report.setStatusText(pass.languageText(1))
        .setTotalMax(fileList.size())
        .setTotalPosition(0);
    pass.applyReport();

    fileList.push_back(File());
    QMutex mutex;
    int nextIndex = 0;
    const TCheckerThread::ProgressCall showCheckProgress = [&pass](std::uint64_t position) {
        pass.runOnUi([&] { pass.passSettings.view->setTotalPosition(position); });
    };
    const TCheckerThread::PathResolver localPath = [&pass](const QString& manifestPath) {
        return pass.localPath(manifestPath).string();
    };
    std::vector<std::unique_ptr<TCheckerThread>> pool;
    for (int n = checkerCount(); n > 0; --n) {
        pool.push_back(std::make_unique<TCheckerThread>(
            showCheckProgress, mutex, nextIndex, fileList, quickCheck, savedTimestamp, localPath));
        pool.back()->start();
    }
    while (!pool.empty()) {
        pool.back()->wait();
        pool.pop_back();
    }

    pass.pendingBytes = keepEntriesToFetch(fileList);
    if (!fileList.empty()) {
        fileList.push_back(File());
    }
    pass.report.setStatusText(QString());
    pass.applyReport();
}

TCheckerThread::TCheckerThread(const ProgressCall& showCheckProgress, QMutex& mutex, int& nextIndex,
                               FileList& fileList, bool quickCheck, double storedTimestamp,
                               const PathResolver& localPath)
    : showCheckProgress_(showCheckProgress),
      mutex_(mutex),
      nextIndex_(nextIndex),
      fileList_(fileList),
      quickCheck_(quickCheck),
      storedTimestamp_(storedTimestamp),
      localPath_(localPath) {}

void TCheckerThread::run() {
    try {
        for (;;) {
            File& entry = takeNext();
            if (entry.size == 0) {
                return;
            }
            examine(entry);
        }
    } catch (const std::exception&) {
        // A file that cannot be opened ends this checker only; the entry keeps its size and is
        // fetched. The error is not shown.
    }
}

File& TCheckerThread::takeNext() {
    QMutexLocker lock(&mutex_);
    const int k = nextIndex_;
    File& entry = fileList_[static_cast<std::size_t>(k)];
    // An entry of size 0 stays in place, so that every checker ends on it.
    if (entry.size != 0) {
        nextIndex_ = k + 1;
    }
    // Reported under the lock, so the positions reach the bar in increasing order.
    showCheckProgress_(static_cast<std::uint64_t>(k));
    return entry;
}

void TCheckerThread::examine(File& entry) {
    const std::string path = localPath_(entry.path);
    if (!isExistingFile(path)) {
        return;
    }
    if (entry.once) {
        entry.size = 0;
        return;
    }
    if (entry.critical || !quickCheck_) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
        if (!file) {
            throw PassError(QStringLiteral("Cannot open ") + entry.path);
        }
        const std::optional<Md5Digest> digest = md5OfStream(file.get());
        if (digest && *digest == entry.hash) {
            entry.size = 0;
        }
        return;
    }
    if (entry.timestampValue() <= storedTimestamp_) {
        entry.size = 0;
    }
}

}  // namespace valmora

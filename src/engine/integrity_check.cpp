#include "integrity_check.h"

#include "downloader_thread.h"
#include "md5_digest.h"
#include "pass_view.h"

#include <QDeadlineTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace valmora {
namespace {

// How often the check's progress reaches the window.
constexpr std::chrono::milliseconds kCheckReportInterval(50);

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

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One box for every file the check could not examine, sorted by path, at most a screenful.
QString failureSummary(std::vector<std::pair<QString, QString>> failures) {
    constexpr std::size_t kLongestList = 20;
    std::sort(failures.begin(), failures.end());
    QString text = QStringLiteral("These files could not be checked and will be fetched again:");
    for (std::size_t i = 0; i < failures.size() && i < kLongestList; ++i) {
        text += QLatin1Char('\n') + failures[i].first + QStringLiteral(": ") + failures[i].second;
    }
    if (failures.size() > kLongestList) {
        text += QStringLiteral("\n... and %1 more").arg(failures.size() - kLongestList);
    }
    return text;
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
    const int entryCount = static_cast<int>(fileList.size()) - 1;
    QMutex mutex;
    int nextIndex = 0;
    const TCheckerThread::PathResolver localPath = [&pass](const QString& manifestPath) {
        return pass.localPath(manifestPath).string();
    };
    const TCheckerThread::StopCheck stopRequested = [&pass] { return pass.stopRequested(); };
    std::vector<std::pair<QString, QString>> failures;
    const TCheckerThread::FailureSink reportFailure = [&](const QString& path,
                                                          const QString& reason) {
        QMutexLocker lock(&mutex);
        failures.emplace_back(path, reason);
    };
    std::vector<std::unique_ptr<TCheckerThread>> pool;
    for (int n = checkerCount(); n > 0; --n) {
        pool.push_back(std::make_unique<TCheckerThread>(mutex, nextIndex, fileList, quickCheck,
                                                        savedTimestamp, localPath, stopRequested,
                                                        reportFailure));
        pool.back()->start();
    }
    // The checkers never wait for the window: this thread shows how far they got, a few times a
    // second, and the whole list once they are done.
    int shownTaken = 0;
    while (!pool.empty()) {
        if (!pool.back()->wait(QDeadlineTimer(kCheckReportInterval))) {
            int taken = 0;
            {
                QMutexLocker lock(&mutex);
                taken = nextIndex;
            }
            if (taken != shownTaken) {
                // The entry last taken, as the bar has always shown it.
                shownTaken = taken;
                pass.report.setTotalPosition(static_cast<std::uint64_t>(taken - 1));
                pass.applyReport();
            }
            continue;
        }
        pool.pop_back();
    }
    if (!pass.stopRequested()) {
        pass.report.setTotalPosition(static_cast<std::uint64_t>(entryCount));
        pass.applyReport();
    }
    if (!failures.empty() && !pass.stopRequested()) {
        pass.showMessage(failureSummary(std::move(failures)), QStringLiteral("Warning"),
                         MessageIcon::Warning);
    }

    pass.pendingBytes = keepEntriesToFetch(fileList);
    if (!fileList.empty()) {
        fileList.push_back(File());
    }
    pass.report.setStatusText(QString());
    pass.applyReport();
}

TCheckerThread::TCheckerThread(QMutex& mutex, int& nextIndex, FileList& fileList, bool quickCheck,
                               double storedTimestamp, const PathResolver& localPath,
                               const StopCheck& stopRequested, const FailureSink& reportFailure)
    : mutex_(mutex),
      nextIndex_(nextIndex),
      fileList_(fileList),
      quickCheck_(quickCheck),
      storedTimestamp_(storedTimestamp),
      localPath_(localPath),
      stopRequested_(stopRequested),
      reportFailure_(reportFailure) {}

void TCheckerThread::run() {
    try {
        while (!stopRequested_()) {
            File& entry = takeNext();
            if (entry.size == 0) {
                return;
            }
            examine(entry);
        }
    } catch (const std::exception& error) {
        // Unexpected: this checker ends; the entries it did not take are examined by the others.
        reportFailure_(QString(), QString::fromLocal8Bit(error.what()));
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
    return entry;
}

void TCheckerThread::examine(File& entry) {
    const std::string path = localPath_(entry.path);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            reportFailure_(entry.path, systemText(error));
        }
        return;  // missing or out of reach: fetched
    }
    if (S_ISDIR(info.st_mode)) {
        return;
    }
    if (entry.once) {
        entry.size = 0;
        return;
    }
    if (entry.critical || !quickCheck_) {
        if (!S_ISREG(info.st_mode)) {
            reportFailure_(entry.path, QStringLiteral("not a regular file"));
            return;
        }
        compareDigest(entry, path);
        return;
    }
    if (entry.timestampValue() <= storedTimestamp_) {
        entry.size = 0;
    }
}

// Marks the entry when the file's digest equals its hash. A file that cannot be opened or read
// is reported and fetched.
void TCheckerThread::compareDigest(File& entry, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        reportFailure_(entry.path, systemText(errno));
        return;
    }
    const CheckedDigest checked = digestClientFile(file.get(), stopRequested_);
    if (checked.readError != 0) {
        reportFailure_(entry.path, systemText(checked.readError));
    } else if (checked.digest && *checked.digest == entry.hash) {
        entry.size = 0;
    }
}

}  // namespace valmora

#pragma once

#include "file_entry.h"

#include <QMutex>
#include <QThread>

#include <cstdint>
#include <functional>

namespace valmora {

class TDownloaderThread;

// Decides for every entry whether the file on disk can stay. Afterwards `fileList` holds only
// the entries to fetch (critical ones first), followed by one terminating entry if any remain,
// and the pass's pendingBytes holds the sum of their sizes. Files that could not be opened or
// read are among those to fetch and are named in one box at the end. Returns at once, changing
// nothing, when the pass has been asked to stop; a stop during the check ends it within a
// digest piece.
void checkFiles(TDownloaderThread& pass, FileList& fileList, bool quickCheck,
                double savedTimestamp);

// Number of checkers: one per hardware thread, since the check is bound by MD5 and the disk.
int checkerCount();

// One checker of the pool. The checkers share the list and the index of the next entry under
// one lock; an entry that needs nothing is marked by size 0. A checker stops at the first entry
// of size 0 that it takes, or when the pass is asked to stop. A file it cannot open or read
// costs only that file: it keeps its size (so it is fetched), its error is handed to
// `reportFailure`, and the checker goes on with the next entry.
class TCheckerThread : public QThread {
  public:
    using PathResolver = std::function<std::string(const QString& manifestPath)>;
    using StopCheck = std::function<bool()>;
    using FailureSink = std::function<void(const QString& manifestPath, const QString& reason)>;

    TCheckerThread(QMutex& mutex, int& nextIndex, FileList& fileList, bool quickCheck,
                   double storedTimestamp, const PathResolver& localPath,
                   const StopCheck& stopRequested, const FailureSink& reportFailure);

  protected:
    void run() override;

  private:
    File& takeNext();
    void examine(File& entry);
    void compareDigest(File& entry, const std::string& path);

    QMutex& mutex_;
    int& nextIndex_;
    FileList& fileList_;
    bool quickCheck_;
    double storedTimestamp_;
    PathResolver localPath_;
    StopCheck stopRequested_;
    FailureSink reportFailure_;
};

}  // namespace valmora

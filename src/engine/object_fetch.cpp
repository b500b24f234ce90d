#include "object_fetch.h"

#include "download_phase.h"
#include "downloader_thread.h"
#include "http_transfer.h"
#include "object_transfer.h"
#include "pass_view.h"
#include "text_conversion.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace valmora {
namespace {

using Clock = std::chrono::steady_clock;

// How often the progress of the running requests reaches the window.
constexpr std::chrono::milliseconds kReportInterval(50);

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

// The batch's list of names from the transfer's current entry to its end.
std::string batchBody(const ObjectTransfer& transfer) {
    std::string names;
    for (const File* entry = transfer.current(); entry != transfer.end; ++entry) {
        if (!names.empty()) {
            names += '*';
        }
        names += pathToUtf8(entry->path) + ".bz2";
    }
    return "files=" + percentEncode(compressList(names));
}

// Sends one request, and a batch again where that may succeed, until it has ended.
RequestResult runRequest(ObjectTransfer& transfer, const ObjectRequest& request) {
    RequestResult result;
    QString retriedPath;
    for (;;) {
        result.last =
            transfer.perform(request.url, request.batch ? batchBody(transfer) : std::string());
        const TransferOutcome& last = result.last;
        ObjectWriter& writer = transfer.writer;
        result.mismatches = writer.mismatchCount();
        if (last.stopped) {
            result.end = RequestEnd::Stopped;
            break;
        }
        if (writer.failed()) {
            result.end = RequestEnd::WriterFailed;
            break;
        }
        // Every object arrived whole: what the connection did after the last one does not matter.
        if (transfer.finished()) {
            result.end = RequestEnd::Done;
            break;
        }
        if (!request.batch) {
            // Failed, or a reply that ended before the object did: asking again would loop.
            result.end = RequestEnd::Failed;
            result.failureText = transferFailureText(transfer.first->path, last.reason);
            break;
        }
        if (writer.refusedOversized()) {
            continue;  // the refused object's entry is passed; the rest is asked again
        }
        // After a server's text, a reply that ended early, or a cut, the batch may start again at
        // the entry being received, once per entry.
        const bool retryable = last.ok() || writer.replyWasText() || wasCut(last);
        if (retryable && !last.statusRefused && retriedPath != transfer.current()->path) {
            retriedPath = transfer.current()->path;
            if (!writer.replyWasText()) {
                writer.restartCurrentEntry(transfer);
            }
            continue;
        }
        result.end = RequestEnd::Failed;
        if (writer.replyWasText()) {
            // A server's text as the server sent it: a "Missing" text names the object.
            result.failureText = missingText(transfer.serverMessage) + QLatin1Char('\n') +
                                 transfer.pass.languageText(17);
        } else {
            const QString reason =
                last.ok() ? QStringLiteral("The reply ended before the object did") : last.reason;
            result.failureText = transferFailureText(transfer.current()->path, reason);
        }
        break;
    }
    transfer.close();
    return result;
}

// The requests of one fetch, the workers that send them and the progress shown meanwhile.
class ObjectFetch {
  public:
    ObjectFetch(TDownloaderThread& pass, FileList& fileList,
                const std::vector<ObjectRequest>& requests, const FetchOptions& options)
        : pass_(pass),
          fileList_(fileList),
          requests_(requests),
          options_(options),
          transfers_(requests.size()),
          results_(requests.size()),
          finished_(requests.size(), false),
          firstFailure_(requests.size()),
          speedStart_(Clock::now()) {}

    FetchOutcome run() {
        const int workers =
            std::max(1, std::min<int>(options_.workers, static_cast<int>(requests_.size())));
        running_ = workers;
        std::vector<std::thread> crew;
        for (int n = 0; n < workers; ++n) {
            crew.emplace_back([this] { work(); });
        }
        for (bool done = false; !done;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                done = changed_.wait_for(lock, kReportInterval, [this] { return running_ == 0; });
            }
            report(done);
        }
        for (std::thread& worker : crew) {
            worker.join();
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
        return FetchOutcome{std::move(results_), firstFailure_.load()};
    }

  private:
    // True when request k must not go on: the pass was asked to stop, or an earlier request
    // failed. The requests before a failed one run to their end, so the failure the player is
    // told of is the first in the list's order, whichever happened first in time.
    bool givenUp(std::size_t k) const {
        return pass_.stopRequested() || raised_.load() || firstFailure_.load() < k;
    }

    // One worker: takes the next request in order until none is left or the fetch gave up.
    void work() {
        std::atomic<std::size_t> mine{requests_.size()};
        TransferDriver driver([this, &mine] { return givenUp(mine.load()); },
                              std::chrono::seconds(pass_.passSettings.stallTimeoutSeconds));
        for (;;) {
            std::size_t k = 0;
            ObjectTransfer* transfer = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ == requests_.size() || givenUp(next_)) {
                    break;
                }
                k = next_++;
                mine = k;
                transfers_[k] = makeTransfer(driver, requests_[k], k == 0);
                transfer = transfers_[k].get();
            }
            RequestResult result;
            try {
                result = runRequest(*transfer, requests_[k]);
            } catch (...) {
                transfer->close();
                std::lock_guard<std::mutex> lock(mutex_);
                if (!error_) {
                    error_ = std::current_exception();
                }
                raised_ = true;  // an error ends every request
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if ((result.end == RequestEnd::Failed || result.end == RequestEnd::WriterFailed) &&
                k < firstFailure_.load()) {
                firstFailure_ = k;
            }
            results_[k] = result;
            finished_[k] = true;
        }
        driver.closeConnections();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        changed_.notify_all();
    }

    std::unique_ptr<ObjectTransfer> makeTransfer(TransferDriver& driver,
                                                 const ObjectRequest& request, bool firstOfFetch) {
        auto transfer = std::make_unique<ObjectTransfer>(pass_, driver, &fileList_[request.first],
                                                         fileList_.data() + request.end);
        if (firstOfFetch) {
            transfer->firstTarget = options_.firstTarget;
            transfer->guardsLauncherName = true;
        }
        return transfer;
    }

    // The amount and speed of all requests together; the status line and the file bar follow
    // the earliest unfinished request. The total bar only moves forward.
    void report(bool done) {
        std::int64_t received = 0;
        const ObjectTransfer* earliest = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t k = 0; k < transfers_.size(); ++k) {
                if (!transfers_[k]) {
                    continue;
                }
                received += transfers_[k]->received();
                if (!earliest && !finished_[k]) {
                    earliest = transfers_[k].get();
                }
            }
        }
        ProgressReport& report = pass_.report;
        const File* entry = earliest && !earliest->finished() ? earliest->current() : nullptr;
        if (entry) {
            report.setFilePosition(earliest->entryConsumed());
        } else if (done && !shownEntry_) {
            // Everything ended before the first report: the first file still names the fetch.
            entry = &fileList_[requests_.front().first];
            report.setFilePosition(static_cast<std::uint64_t>(entry->size));
        }
        const bool newEntry = entry && entry != shownEntry_;
        if (newEntry) {
            shownEntry_ = entry;
            report.setStatusText(pass_.languageText(4) + entry->path)
                .setFileMax(static_cast<std::uint64_t>(entry->size));
        }
        const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(received, 0));
        if (total > shownTotal_) {
            shownTotal_ = total;
        }
        report.setTotalPosition(shownTotal_)
            .setDownloadText(sizeText(static_cast<std::int64_t>(shownTotal_), pass_.pendingBytes));
        const auto now = Clock::now();
        const double seconds = secondsBetween(speedStart_, now);
        if (seconds > 1.0) {
            report.setSpeedText(formatSpeed((received - speedSampleBytes_) / seconds));
            speedStart_ = now;
            speedSampleBytes_ = received;
        }
        if (newEntry && !labelsShown_) {
            // The first file of the fetch: its tag and the amounts come with the same call.
            labelsShown_ = true;
            PassView& view = *pass_.passSettings.view;
            pass_.runOnUi([&] {
                view.setStatusTag(-4);
                view.setAmountLabelsVisible(true);
                applyReport(view, report);
            });
            return;
        }
        pass_.applyReport();
    }

    TDownloaderThread& pass_;
    FileList& fileList_;
    const std::vector<ObjectRequest>& requests_;
    const FetchOptions& options_;

    std::mutex mutex_;  // guards everything below up to error_ (firstFailure_ changes under it)
    std::condition_variable changed_;
    std::size_t next_ = 0;
    int running_ = 0;
    std::vector<std::unique_ptr<ObjectTransfer>> transfers_;
    std::vector<RequestResult> results_;
    std::vector<bool> finished_;
    std::atomic<std::size_t> firstFailure_;  // requests.size() while none failed
    std::exception_ptr error_;
    std::atomic<bool> raised_{false};

    // The progress shown; the pass's thread only.
    const File* shownEntry_ = nullptr;
    std::uint64_t shownTotal_ = 0;
    bool labelsShown_ = false;
    Clock::time_point speedStart_;
    std::int64_t speedSampleBytes_ = 0;
};

}  // namespace

int FetchOutcome::mismatches() const {
    int count = 0;
    for (const RequestResult& result : results) {
        count += result.mismatches;
    }
    return count;
}

int defaultFetchWorkers() {
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

FetchOutcome fetchObjects(TDownloaderThread& pass, FileList& fileList,
                          const std::vector<ObjectRequest>& requests, const FetchOptions& options) {
    if (requests.empty()) {
        return FetchOutcome{{}, 0};
    }
    return ObjectFetch(pass, fileList, requests, options).run();
}

}  // namespace valmora

/*
 * Runs every easy handle of a pass on one multi handle, created on first use, so connections stay
 * open between requests. prepare binds the shared options and the driver's error buffer to a
 * handle. perform adds the handle, lets waitForDone drive it in short slices while watching for
 * stop requests and stalls, removes it, and has describe turn the result into a TransferOutcome.
 * While a request runs, active_ lets body handlers ask replyIsContent about its status.
 */
#include "transfer_driver.h"

#include "assertion.h"

namespace valmora {
namespace {

bool isSuccessStatus(long status) {
    // 0: no HTTP reply line (a protocol without status), nothing to refuse.
    return status == 0 || (status >= 200 && status < 300);
}

}  // namespace

TransferDriver::TransferDriver(StopCheck stopRequested, std::chrono::seconds stallTimeout)
    : stopRequested_(std::move(stopRequested)), stallTimeout_(stallTimeout) {}

TransferDriver::~TransferDriver() {
    closeConnections();
}

void TransferDriver::closeConnections() {
    if (multi_) {
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
}

void TransferDriver::prepare(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
    // The error buffer belongs to the driver, so a handle must be prepared by the driver that
    // performs it.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText_);
}

bool TransferDriver::replyIsContent() {
    if (!active_) {
        return true;
    }
    long status = 0;
    curl_easy_getinfo(active_, CURLINFO_RESPONSE_CODE, &status);
    if (isSuccessStatus(status)) {
        return true;
    }
    // refused_ lets describe report "HTTP <status>", even though the handler's refusal ends the
    // request with a write error.
    refused_ = true;
    return false;
}

TransferOutcome TransferDriver::perform(CURL* handle) {
    if (!multi_) {
        multi_ = curl_multi_init();
        VALMORA_ASSERT(multi_ != nullptr);
    }
    // Both are cleared per request, so an earlier request's error text or refusal is never
    // reported for this one.
    errorText_[0] = '\0';
    refused_ = false;
    active_ = handle;
    TransferOutcome outcome;
    if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
        outcome.code = CURLE_FAILED_INIT;
    } else {
        if (!waitForDone(handle, outcome)) {
            outcome.stopped = true;
            outcome.code = CURLE_ABORTED_BY_CALLBACK;
        }
        curl_multi_remove_handle(multi_, handle);
    }
    active_ = nullptr;
    describe(handle, outcome);
    return outcome;
}

// Bytes moved so far in either direction, headers included.
curl_off_t TransferDriver::bytesMoved(CURL* handle) {
    curl_off_t received = 0, sent = 0;
    long headers = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(handle, CURLINFO_HEADER_SIZE, &headers);
    return received + sent + headers;
}

// Runs the request until it is done (true) or a stop request comes first (false). The wait for
// the network is cut into short slices, so a stop is seen even when nothing arrives, and a
// request whose bytes have not moved for the stall time fails.
bool TransferDriver::waitForDone(CURL* handle, TransferOutcome& outcome) {
    const int sliceMs = static_cast<int>(kStopCheckInterval.count());
    // -1 never equals a real count, so the first round always records movement and starts the
    // stall clock.
    curl_off_t moved = -1;
    auto lastMove = std::chrono::steady_clock::now();
    for (;;) {
        if (stopRequested_()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const curl_off_t movedNow = bytesMoved(handle);
        if (movedNow != moved) {
            moved = movedNow;
            lastMove = now;
        } else if (now - lastMove >= stallTimeout_) {
            outcome.code = CURLE_OPERATION_TIMEDOUT;
            outcome.reason = QStringLiteral("No data moved for %1 s").arg(stallTimeout_.count());
            return true;
        }
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            outcome.code = CURLE_FAILED_INIT;
            return true;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            // Only this handle's completion ends the wait; any other message is read and
            // discarded.
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                outcome.code = message->data.result;
                return true;
            }
        }
        // Waits at most one slice for socket activity, so the stop check at the top runs about
        // every 100 ms.
        curl_multi_poll(multi_, nullptr, 0, sliceMs, nullptr);
    }
}

void TransferDriver::describe(CURL* handle, TransferOutcome& outcome) const {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
    // A body handler may have stopped the request because of a stop request, too.
    outcome.stopped = outcome.stopped || (outcome.code != CURLE_OK && stopRequested_());
    if (outcome.stopped) {
        return;
    }
    outcome.statusRefused =
        refused_ || (outcome.code == CURLE_OK && !isSuccessStatus(outcome.httpStatus));
    if (outcome.statusRefused) {
        outcome.reason = QStringLiteral("HTTP %1").arg(outcome.httpStatus);
    } else if (outcome.code != CURLE_OK && outcome.reason.isEmpty()) {
        outcome.reason =
            QString::fromUtf8(errorText_[0] ? errorText_ : curl_easy_strerror(outcome.code));
    }
}

QString transferFailureText(const QString& path, const QString& reason) {
    // For example, "data/a.pak" with "HTTP 503" gives two lines. When either part is empty, the
    // other is returned alone.
    if (path.isEmpty() || reason.isEmpty()) {
        return path + reason;
    }
    return path + QLatin1Char('\n') + reason;
}

}  // namespace valmora

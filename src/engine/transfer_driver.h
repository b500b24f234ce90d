#pragma once

#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <functional>

namespace valmora {

// How one request ended.
struct TransferOutcome {
    CURLcode code = CURLE_OK;
    long httpStatus = 0;
    bool stopped = false;        // a stop request ended it
    bool statusRefused = false;  // the server answered with a status other than 2xx
    QString reason;              // for the failure box: the library's text, or "HTTP 503"

    bool ok() const { return code == CURLE_OK && !stopped && !statusRefused; }
};

// Drives the requests of one pass, so that every request ends: a connection must be made within
// the connect time-out, a reply that moves no byte for the stall time-out fails, and a stop
// request ends any request within about 100 ms, also while the server sends nothing. A slow
// reply that keeps moving has no time limit. Connections are kept between requests for reuse.
class TransferDriver {
  public:
    using StopCheck = std::function<bool()>;

    static constexpr std::chrono::seconds kConnectTimeout{30};
    static constexpr std::chrono::milliseconds kStopCheckInterval{100};

    TransferDriver(StopCheck stopRequested, std::chrono::seconds stallTimeout);
    ~TransferDriver();
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    bool stopRequested() const { return stopRequested_(); }
    // Sets the options every request shares on `handle`; call it after each reset.
    void prepare(CURL* handle);
    // Performs the request set up on `handle` and returns when it has ended.
    TransferOutcome perform(CURL* handle);
    // For body handlers: false when the reply being received has a status other than 2xx, whose
    // body is then refused rather than read as content.
    bool replyIsContent();
    // Closes the connections kept for reuse.
    void closeConnections();

  private:
    bool waitForDone(CURL* handle, TransferOutcome& outcome);
    static curl_off_t bytesMoved(CURL* handle);
    void describe(CURL* handle, TransferOutcome& outcome) const;

    StopCheck stopRequested_;
    std::chrono::seconds stallTimeout_;
    CURLM* multi_ = nullptr;
    CURL* active_ = nullptr;
    bool refused_ = false;
    char errorText_[CURL_ERROR_SIZE] = {};
};

// Text of a failure box: the path concerned (when there is one) and the reason on its own line.
QString transferFailureText(const QString& path, const QString& reason);

}  // namespace valmora

/*
 * Sends object requests on a curl handle that each ObjectTransfer keeps and reuses, and routes
 * every reply body through onObjectData into the transfer's ObjectWriter. perform sets up the
 * handle and clears the writer's per-request flags before the request runs. advance moves the
 * current entry forward, which the progress thread reads.
 */
#include "object_transfer.h"

#include <curl/curl.h>

namespace valmora {

ObjectTransfer::ObjectTransfer(TDownloaderThread& pass, TransferDriver& driver, File* first,
                               File* end)
    : pass(pass), first(first), end(end), driver_(driver), current_(first) {}

ObjectTransfer::~ObjectTransfer() {
    close();
}

void ObjectTransfer::close() {
    writer.close();
    if (handle_) {
        curl_easy_cleanup(handle_);
        handle_ = nullptr;
    }
}

void ObjectTransfer::advance() {
    File* next = current_.load();
    // Entries of size 0 need no object and are skipped, stopping at end: with sizes [5,0,0,7] and
    // the first current, the fourth becomes current.
    do {
        ++next;
    } while (next != end && next->size == 0);
    entryConsumed_ = 0;
    current_ = next;
}

TransferOutcome ObjectTransfer::perform(const std::string& url, const std::string& postBody) {
    if (handle_) {
        curl_easy_reset(handle_);
    } else {
        handle_ = curl_easy_init();
    }
    if (!handle_) {
        TransferOutcome outcome;
        outcome.code = CURLE_FAILED_INIT;
        outcome.reason = QString::fromUtf8(curl_easy_strerror(outcome.code));
        return outcome;
    }
    driver_.prepare(handle_);
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &onObjectData);
    if (!postBody.empty()) {
        // libcurl does not copy POSTFIELDS, so the body is kept in a member that outlives the
        // request.
        postBody_ = postBody;
        curl_easy_setopt(handle_, CURLOPT_POST, 1L);
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, postBody_.c_str());
    }
    writer.beginRequest();
    return driver_.perform(handle_);
}

std::size_t onObjectData(char* data, std::size_t size, std::size_t count, void* transfer) {
    auto* receiver = static_cast<ObjectTransfer*>(transfer);
    // Returning 0 makes curl end the request with a write error.
    if (!receiver->replyIsContent()) {
        return 0;  // an error page is never read as objects
    }
    return receiver->writer.handle(*receiver, data, size * count);
}

}  // namespace valmora

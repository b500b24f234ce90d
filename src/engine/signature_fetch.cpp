/*
 * Downloads the small signature file into memory on a fresh easy handle run through the pass's
 * TransferDriver. A receiver on the stack ties the body callback to the driver and to the
 * SignatureFile being filled. It stays valid because perform returns only once the request has
 * ended.
 */
#include "signature_fetch.h"

#include <curl/curl.h>

#include <memory>

namespace valmora {
namespace {

struct SignatureReceiver {
    TransferDriver& transfers;
    SignatureFile& file;
};

std::size_t onSignatureData(char* data, std::size_t size, std::size_t count, void* receiverData) {
    auto* receiver = static_cast<SignatureReceiver*>(receiverData);
    const std::size_t length = size * count;
    // Returning 0 makes libcurl end the request with a write error. The driver has already marked
    // the reply refused, so the outcome reports the HTTP status.
    if (!receiver->transfers.replyIsContent()) {
        return 0;
    }
    // Exactly 4096 bytes are accepted. With 4000 bytes held, a 200-byte chunk makes 4200, which
    // sets tooLarge and stops the request.
    if (static_cast<std::size_t>(receiver->file.bytes.size()) + length >
        static_cast<std::size_t>(kSignatureFileSizeLimit)) {
        receiver->file.tooLarge = true;
        return 0;
    }
    receiver->file.bytes.append(data, static_cast<qsizetype>(length));
    return length;
}

}  // namespace

SignatureFile fetchSignatureFile(TransferDriver& transfers, const std::string& url) {
    SignatureFile file;
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        file.outcome.code = CURLE_FAILED_INIT;
        file.outcome.reason = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return file;
    }
    SignatureReceiver receiver{transfers, file};
    transfers.prepare(handle.get());
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &onSignatureData);
    file.outcome = transfers.perform(handle.get());
    return file;
}

}  // namespace valmora

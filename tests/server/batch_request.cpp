/*
 * Sends test HTTP requests with libcurl and builds the batch form body. postForm and getUrl both
 * go through perform and differ only in whether a body is posted. batchForm joins the names with
 * "*", compresses the list with compressStream and percent-encodes the result.
 */
#include "batch_request.h"

#include "bzip2_streams.h"
#include "temp_dir.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace valmora::test {
namespace {

// libcurl write callback: returning size * count, the whole chunk, accepts it, and the body grows
// across calls in arrival order.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

HttpReply perform(const std::string& url, const std::string* formBody) {
    // The unique_ptr with curl_easy_cleanup as deleter releases the handle on both the return and
    // the throw paths.
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        throw std::runtime_error("curl_easy_init failed");
    }
    HttpReply reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply.body);
    if (formBody != nullptr) {
        // The explicit size makes libcurl send exactly size() bytes, so a body holding zero bytes
        // is not cut at the first one.
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, formBody->data());
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(formBody->size()));
    }
    const CURLcode result = curl_easy_perform(handle.get());
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("request failed: ") + curl_easy_strerror(result));
    }
    // Reached only when the transfer itself succeeded; a 4xx or 5xx status is returned rather than
    // thrown, so tests can assert on it.
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace

HttpReply postForm(const std::string& url, const std::string& formBody) {
    return perform(url, &formBody);
}

HttpReply getUrl(const std::string& url) {
    return perform(url, nullptr);
}

std::string percentEncode(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded.push_back(static_cast<char>(c));
        } else {
            // An escaped byte becomes "%" and two uppercase hex digits: a space (0x20) gives
            // "%20", byte 0xC3 gives "%C3".
            encoded += {'%', kDigits[c >> 4], kDigits[c & 0x0f]};
        }
    }
    return encoded;
}

std::string batchForm(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names {"a.bz2", "b.bz2"} give "a.bz2*b.bz2", with no separator before the first name or
        // after the last.
        list += (i == 0 ? "" : "*") + names[i];
    }
    return "files=" + percentEncode(compressStream(list));
}

}  // namespace valmora::test

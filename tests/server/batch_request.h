#pragma once

#include <string>
#include <vector>

namespace valmora::test {

struct HttpReply {
    long status = 0;
    std::string body;
};

// POSTs `formBody` (already encoded) to `url` as application/x-www-form-urlencoded.
HttpReply postForm(const std::string& url, const std::string& formBody);
// GETs `url`.
HttpReply getUrl(const std::string& url);

// The form body the launcher sends for a batch: "files=" and the percent-encoded bzip2
// compression of the names joined by "*".
std::string batchForm(const std::vector<std::string>& names);
// Percent-encodes every byte other than letters, digits and "-", ".", "_", "~".
std::string percentEncode(const std::string& bytes);

}  // namespace valmora::test

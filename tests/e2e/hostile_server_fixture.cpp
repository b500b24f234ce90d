/*
 * Serves an update area over a scripted test server the way a sound server would, and gives tests
 * helpers to take requests over. serve installs one request handler: the test's script runs first,
 * and when it returns false, GET requests get the area file named by the URL path while POST
 * requests get the decoded batch list's objects back to back. Each such reply announces its exact
 * length in the head. batchNames and zeroBomb help scripts inspect batch requests and build
 * oversize objects.
 */
#include "hostile_server_fixture.h"

#include <bzlib.h>

#include <algorithm>
#include <stdexcept>

namespace valmora::test {
namespace {

// Decodes %XX escapes and turns '+' into a space, as in form bodies; a '%' within the last two
// characters is kept as is, and a non-hex pair makes std::stoi throw. Example: "Item%20Pack+x"
// gives "Item Pack x".
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

std::string bunzip2(std::string compressed) {
    // Output is capped at 1 MiB; a list that decompresses to more gives a non-OK code and throws.
    std::string plain(1 << 20, '\0');
    unsigned int length = static_cast<unsigned int>(plain.size());
    if (BZ2_bzBuffToBuffDecompress(plain.data(), &length, compressed.data(),
                                   static_cast<unsigned int>(compressed.size()), 0, 0) != BZ_OK) {
        throw std::runtime_error("batch list is not bzip2");
    }
    plain.resize(length);
    return plain;
}

}  // namespace

std::vector<std::string> batchNames(const std::string& formBody) {
    // The value after the first '=' is percent-decoded, bunzipped, then split on '*':
    // "a.bin.bz2*b.bin.bz2" gives two names, and an empty list gives one empty name.
    const std::string list = bunzip2(percentDecoded(formBody.substr(formBody.find('=') + 1)));
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t star = list.find('*'); star != std::string::npos;
         star = list.find('*', start)) {
        names.push_back(list.substr(start, star - start));
        start = star + 1;
    }
    names.push_back(list.substr(start));
    return names;
}

std::string zeroBomb(std::size_t bytes) {
    return bzip2(std::string(bytes, '\0'));
}

HostileServerFixture::HostileServerFixture()
    : area(root.path() / "area"), harness(root.path() / "client") {
    std::filesystem::create_directories(client());
}

std::string HostileServerFixture::areaFile(const std::string& urlPath) const {
    // The leading '/' is dropped before decoding, so "/Data/Item%20Pack/c.bmd.bz2" reads Data/Item
    // Pack/c.bmd.bz2 from the area.
    return readFile(areaFolder() / percentDecoded(urlPath.substr(1)));
}

std::string HostileServerFixture::batchReply(const std::vector<std::string>& names) const {
    std::string reply;
    for (std::string name : names) {
        // Names arrive with backslashes and their .bz2 suffix, as in "Data\Item Pack\c.bmd.bz2";
        // the area stores them under '/'.
        std::replace(name.begin(), name.end(), '\\', '/');
        reply += readFile(areaFolder() / name);
    }
    return reply;
}

void HostileServerFixture::serve(Script script) {
    server = std::make_unique<ScriptedServer>([this, script](const Request& request, Reply& reply) {
        // A script that returns true has answered; the sound handling is skipped.
        if (script && script(request, reply)) {
            return;
        }
        const std::string body = request.method == "POST" ? batchReply(batchNames(request.body))
                                                          : areaFile(request.path);
        reply.sendHead(200, static_cast<long long>(body.size()));
        reply.send(body);
    });
}

DownloadSettings HostileServerFixture::settings() const {
    DownloadSettings settings = harness.settings(base());
    settings.fullCheck = true;
    return settings;
}

bool HostileServerFixture::hasTemporaryFiles() const {
    for (const auto& item : std::filesystem::recursive_directory_iterator(client())) {
        // Only .part files count here.
        if (item.path().extension() == ".part") {
            return true;
        }
    }
    return false;
}

}  // namespace valmora::test

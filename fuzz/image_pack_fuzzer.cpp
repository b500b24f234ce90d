// Arbitrary bytes as an image pack. The first byte chooses the form: a raw resource (which
// mostly fails the digest check), or a plain payload that is scrambled with its own digest
// first, so that the index walk and the PNG streams behind it are reached.
#include "image_pack_format.h"
#include "png_image.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

QByteArray withTrailer(QByteArray payload) {
    const valmora::Sha1Digest key = valmora::sha1Of(payload);
    valmora::scramblePayload(payload, key);
    payload.append(reinterpret_cast<const char*>(key.data()), valmora::kPackTrailerSize);
    return payload;
}

void ignoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

// The decoder's complaints about damaged streams would drown the fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(ignoreMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace valmora;
    if (size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1,
                           static_cast<qsizetype>(size - 1));
    const QByteArray resource = (data[0] & 1) ? bytes : withTrailer(bytes);
    QByteArray payload;
    std::vector<PackEntry> entries;
    if (unscrambleImagePack(resource, payload) != PackOpenResult::ok ||
        readPackIndex(payload, entries) != PackOpenResult::ok) {
        return 0;
    }
    // What GetImage does for each number.
    constexpr std::size_t kMostImages = 8;
    for (std::size_t i = 0; i < entries.size() && i < kMostImages; ++i) {
        PngImage image;
        try {
            image.loadFromBuffer(payload, entries[i].offset);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}

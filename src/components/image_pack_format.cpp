/*
 * Builds and opens image pack containers. buildImagePack concatenates the PNG streams and appends
 * a 12-byte record per image. It then takes the SHA-1 of that plain payload as the key, XORs the
 * payload with it and appends the key. unscrambleImagePack reverses the XOR with the trailing key
 * and compares digests, and readPackIndex walks the index back from the payload's end.
 */
#include "image_pack_format.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace valmora {

namespace {

void appendLittleEndian32(QByteArray& out, std::uint32_t value) {
    // Writes the lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.append(static_cast<char>((value >> shift) & 0xff));
    }
}

std::uint32_t readLittleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

}  // namespace

Sha1Digest sha1Of(const QByteArray& bytes) {
    Sha1Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest.data(),
                   &length, EVP_sha1(), nullptr) != 1 ||
        length != digest.size()) {
        throw std::runtime_error("SHA-1 digest failed");
    }
    return digest;
}

void scramblePayload(QByteArray& payload, const Sha1Digest& key) {
    char* bytes = payload.data();
    const qsizetype size = payload.size();
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] =
            static_cast<char>(bytes[i] ^ key[static_cast<std::size_t>(i % kPackTrailerSize)]);
    }
}

QByteArray buildImagePack(const std::vector<std::pair<std::int32_t, QByteArray>>& images) {
    QByteArray payload;
    std::vector<PackEntry> index;
    for (const auto& [number, png] : images) {
        // Offsets and lengths are stored in 32 bits, so the images together must fit under 2^32
        // bytes.
        if (static_cast<quint64>(payload.size()) + static_cast<quint64>(png.size()) > UINT32_MAX) {
            throw std::runtime_error("The images do not fit into one pack");
        }
        // The first image gets offset 0. Its record is written first and so is met last by
        // readPackIndex, which stops there.
        index.push_back({number, static_cast<std::uint32_t>(png.size()),
                         static_cast<std::uint32_t>(payload.size())});
        payload.append(png);
    }
    for (const PackEntry& entry : index) {
        appendLittleEndian32(payload, static_cast<std::uint32_t>(entry.id));
        appendLittleEndian32(payload, entry.aux);
        appendLittleEndian32(payload, entry.offset);
    }
    // The digest covers the streams and the index before scrambling; the key is appended
    // unscrambled.
    const Sha1Digest key = sha1Of(payload);
    scramblePayload(payload, key);
    payload.append(reinterpret_cast<const char*>(key.data()), kPackTrailerSize);
    return payload;
}

PackOpenResult unscrambleImagePack(const QByteArray& resource, QByteArray& payload) {
    // Exactly 20 bytes gives an empty payload, whose digest is checked and whose index
    // readPackIndex then reports missing.
    if (resource.size() < kPackTrailerSize) {
        return PackOpenResult::tooShort;
    }
    const qsizetype n = resource.size() - kPackTrailerSize;
    Sha1Digest trailer{};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(resource.constData()) + n, kPackTrailerSize,
                trailer.begin());
    payload = resource.left(n);
    scramblePayload(payload, trailer);
    return sha1Of(payload) == trailer ? PackOpenResult::ok : PackOpenResult::digestMismatch;
}

PackOpenResult readPackIndex(const QByteArray& payload, std::vector<PackEntry>& entries) {
    entries.clear();
    // Starts at the last whole record: a 100-byte payload is read at 88, then 76, 64 and so on. A
    // payload under 12 bytes is never read.
    for (qsizetype at = payload.size() - kPackEntrySize; at >= 0; at -= kPackEntrySize) {
        const char* record = payload.constData() + at;
        PackEntry entry;
        entry.id = static_cast<std::int32_t>(readLittleEndian32(record));
        entry.aux = readLittleEndian32(record + 4);
        entry.offset = readLittleEndian32(record + 8);
        entries.push_back(entry);
        if (entry.offset == 0) {
            return PackOpenResult::ok;
        }
    }
    // Records already read are dropped so that a failed walk leaves no partial index.
    entries.clear();
    return PackOpenResult::noIndex;
}

}  // namespace valmora

#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace valmora {

// One record of the pack's index: 12 bytes, three little-endian 32-bit fields.
struct PackEntry {
    std::int32_t id = 0;       // image number
    std::uint32_t aux = 0;     // free for the builder (ours stores the PNG stream's length)
    std::uint32_t offset = 0;  // where the image's PNG stream starts in the plain payload
};

constexpr int kPackTrailerSize = 20;
constexpr int kPackEntrySize = 12;

using Sha1Digest = std::array<std::uint8_t, kPackTrailerSize>;
Sha1Digest sha1Of(const QByteArray& bytes);

// The pack container: the plain payload (the PNG streams one after the other, then the index
// ending at the payload's end with the record of offset 0 first) scrambled with a repeating
// 20-byte key, followed by that key. The key is the SHA-1 digest of the plain payload, so it also
// detects any change to the pack.
//
// Builds a pack of `images` (number, complete PNG stream), laid out in the given order.
QByteArray buildImagePack(const std::vector<std::pair<std::int32_t, QByteArray>>& images);

// XORs `payload` with the repeating `key` in place; scrambling and unscrambling are the same.
void scramblePayload(QByteArray& payload, const Sha1Digest& key);

enum class PackOpenResult { ok, tooShort, digestMismatch, noIndex };
// Unscrambles `resource` into `payload` (without the trailer) and checks the digest.
PackOpenResult unscrambleImagePack(const QByteArray& resource, QByteArray& payload);
// Reads the index backwards from the end of `payload`: the record ending at the payload's end
// first, up to and including the first record met whose offset is 0. Returns noIndex when the
// walk reaches the start of the payload without meeting one.
PackOpenResult readPackIndex(const QByteArray& payload, std::vector<PackEntry>& entries);

}  // namespace valmora

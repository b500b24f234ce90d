/*
 * Builds manifest entries and the helpers around them. The digest text is read as 16 hexadecimal
 * pairs, and any character that is not a hex digit raises PassError with the text. Paths are
 * ordered case-folded and locale-aware. A timestamp is stored as the raw bits of a double and
 * converted back.
 */
#include "file_entry.h"

#include "pass_error.h"

#include <cstring>

namespace valmora {
namespace {

// Returns -1 for any character that is not a hexadecimal digit, so the caller can reject it.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

[[noreturn]] void invalidHash(const std::string& text) {
    throw PassError(QStringLiteral("Invalid hash: ") + QString::fromUtf8(text.c_str()));
}

// Reads the digest pair by pair from the first 32 characters of `text`.
Md5Digest readDigest(const std::string& text) {
    // Text longer than 32 characters is accepted here and only its first 32 are read.
    // parseHashText additionally requires the length to be exactly 32.
    if (text.size() < 32) {
        invalidHash(text);
    }
    Md5Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            invalidHash(text);
        }
        // Each pair makes one byte: "a7" gives 10 * 16 + 7 = 167.
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

}  // namespace

File::File(bool critical, bool once, const QString& path, const std::string& hashText,
           std::int64_t size, std::uint64_t timestamp)
    : critical(critical),
      once(once),
      path(path),
      hash(readDigest(hashText)),
      size(size),
      timestamp(timestamp) {}

double File::timestampValue() const {
    return timestampToDouble(timestamp);
}

bool lessByPath(const File& a, const File& b) {
    // An empty path sorts before any non-empty one, and two empty paths compare equal.
    if (a.path.isEmpty() || b.path.isEmpty()) {
        return a.path.isEmpty() && !b.path.isEmpty();
    }
    // Letter case is folded first, so that paths differing only in case are one key
    // whatever the locale's collation does with case.
    return QString::localeAwareCompare(a.path.toCaseFolded(), b.path.toCaseFolded()) < 0;
}

void parseHashText(File& entry, const std::string& hashText) {
    if (hashText.size() != 32) {
        invalidHash(hashText);
    }
    entry.hash = readDigest(hashText);
}

double timestampToDouble(std::uint64_t bits) {
    double value = 0;
    // memcpy copies the bits without the aliasing problems a pointer cast would have. The round
    // trip through doubleToTimestamp is exact.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t doubleToTimestamp(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace valmora

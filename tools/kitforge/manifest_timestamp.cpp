/*
 * Keeps a timestamp as the 64 bits of a double, copied with memcpy so that no numeric conversion
 * happens, and prints or parses those bits as hex. nextTimestamp returns the largest of now and
 * one step past each finite published value.
 */
#include "manifest_timestamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace valmora::kitforge {

TimestampBits timestampFromSeconds(double seconds) {
    TimestampBits bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    return bits;
}

double timestampSeconds(TimestampBits bits) {
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

std::string timestampToHex(TimestampBits bits) {
    // Sixteen hex digits plus the terminator fit exactly.
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(bits));
    return text;
}

std::optional<TimestampBits> timestampFromHex(const std::string& text) {
    // More than 16 digits would not fit in 64 bits.
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    TimestampBits bits = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        bits = bits << 4 | static_cast<TimestampBits>(digit);
    }
    return bits;
}

TimestampBits nextTimestamp(const std::vector<TimestampBits>& published, double nowSeconds) {
    double next = nowSeconds;
    for (TimestampBits bits : published) {
        const double seconds = timestampSeconds(bits);
        // A value that is not a number has no place in the order; it cannot be outgrown.
        if (!std::isfinite(seconds)) {
            continue;
        }
        // Far from zero, adding a second can round back to the same double.
        const double newer = std::max(seconds + 1, std::nextafter(seconds, HUGE_VAL));
        next = std::max(next, newer);
    }
    return timestampFromSeconds(next);
}

}  // namespace valmora::kitforge

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

// A manifest timestamp: the bit pattern of a double, compared as that double (greater is newer).
using TimestampBits = std::uint64_t;

TimestampBits timestampFromSeconds(double seconds);
double timestampSeconds(TimestampBits bits);

// Lower-case hexadecimal form without prefix, as files.xml holds it.
std::string timestampToHex(TimestampBits bits);
// Reads 1 to 16 hexadecimal digits (either case); nothing for any other text.
std::optional<TimestampBits> timestampFromHex(const std::string& text);

// The timestamp for files that are new or changed in this publish: `nowSeconds`, but at least
// one second newer than every timestamp already published, so that a launcher that recorded
// the previous manifest never trusts a changed file without checking it.
TimestampBits nextTimestamp(const std::vector<TimestampBits>& published, double nowSeconds);

}  // namespace valmora::kitforge

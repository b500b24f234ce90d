#pragma once

#include <QString>

#include <functional>
#include <string>

namespace valmora {

// Longest text the conversions return, in UTF-16 units or UTF-8 bytes.
constexpr int kMaxConvertedLength = 4095;

// Shown when a text reaches the limit: receives "Too long: \"<text>\"".
using TooLongWarning = std::function<void(const QString& message)>;

// UTF-8 (a manifest path) to UTF-16. A result of 4095 units or more is reported through
// `warn` and cut to 4095 units.
QString utf8ToPath(const std::string& utf8, const TooLongWarning& warn = {});

// UTF-16 to UTF-8 for request addresses and bodies. A result of 4095 bytes or more is reported
// through `warn` and cut to the longest whole-character prefix of at most 4095 bytes.
std::string pathToUtf8(const QString& path, const TooLongWarning& warn = {});

}  // namespace valmora

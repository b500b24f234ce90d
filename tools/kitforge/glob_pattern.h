#pragma once

#include <string>

namespace valmora::kitforge {

// Whether `path` (relative to the client folder, "/" separators) matches the shell-style
// `pattern`: "*" matches any run of characters inside one folder, "**" any run that may cross
// folders ("**/" also matches no folder at all), "?" one character other than "/". Every other
// character matches itself, letter case included.
bool globMatches(const std::string& pattern, const std::string& path);

}  // namespace valmora::kitforge

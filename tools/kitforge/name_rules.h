#pragma once

#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

// Longest manifest path, in UTF-8 bytes, that the launcher takes over whole.
constexpr std::size_t kMaxPathBytes = 4094;

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(const std::string& text);

// Why the launcher could not get the relative path `path` ("/" separators) back from a manifest
// unchanged, or nothing when it can: backslashes are its folder separator, "*" separates the
// names of a batch request, manifests are UTF-8, and control characters have no place in XML
// 1.0 text (nor in the names of the clients' own Windows file systems).
std::optional<std::string> nameProblem(const std::string& path);

// Groups of paths that differ only in letter case. The launcher keeps only one path of each
// such group, so a client folder holding any of them cannot be published faithfully.
std::vector<std::vector<std::string>> caseCollisions(const std::vector<std::string>& paths);

}  // namespace valmora::kitforge

/*
 * Matching works by recursive backtracking. matchFrom walks the pattern and the path together, and
 * at each star it tries every possible end for the starred run, matching the rest of the pattern
 * from there.
 */
#include "glob_pattern.h"

#include <cstddef>

namespace valmora::kitforge {
namespace {

bool matchFrom(const std::string& pattern, std::size_t p, const std::string& path, std::size_t s) {
    while (p < pattern.size()) {
        const char token = pattern[p];
        if (token == '*') {
            const bool crossesFolders = p + 1 < pattern.size() && pattern[p + 1] == '*';
            const std::size_t rest = p + (crossesFolders ? 2 : 1);
            // "**/" may also stand for no folder, so that "**/x" matches "x" too.
            if (crossesFolders && rest < pattern.size() && pattern[rest] == '/' &&
                matchFrom(pattern, rest + 1, path, s)) {
                return true;
            }
            // The shortest run is tried first. A single star stops at the next slash, so "a*"
            // fails on "ab/c", while "**" may run on to the path's end.
            for (std::size_t end = s;; ++end) {
                if (matchFrom(pattern, rest, path, end)) {
                    return true;
                }
                if (end == path.size() || (!crossesFolders && path[end] == '/')) {
                    return false;
                }
            }
        }
        if (s == path.size()) {
            return false;
        }
        // A "?" fails only on a slash, and any other token must equal the path byte.
        if (token == '?' ? path[s] == '/' : token != path[s]) {
            return false;
        }
        ++p;
        ++s;
    }
    return s == path.size();
}

}  // namespace

bool globMatches(const std::string& pattern, const std::string& path) {
    return matchFrom(pattern, 0, path, 0);
}

}  // namespace valmora::kitforge

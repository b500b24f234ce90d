/*
 * Table-driven checks of globMatches against client-relative paths with "/" separators. Each case
 * states whether one pattern matches one path; the cases pin down that "*" and "?" never cross a
 * "/", that "**" spans any number of folders including none, and that letter case and the whole
 * path must match.
 */
#include "glob_pattern.h"

#include <gtest/gtest.h>

namespace valmora::kitforge {
namespace {

struct GlobCase {
    const char* pattern;
    const char* path;
    bool matches;
};

// An expectation of false matters as much as true: a pattern that matches too much would mark the
// wrong files.
TEST(KitforgeGlob, MatchesClientPaths) {
    const GlobCase cases[] = {
        {"*.exe", "l2.exe", true},
        {"*.exe", "system/l2.exe", false},  // "*" stays inside one folder
        {"system/*.exe", "system/l2.exe", true},
        {"system/*", "system/sub/l2.exe", false},
        {"system/**", "system/sub/l2.exe", true},
        {"**/*.exe", "system/sub/l2.exe", true},
        {"**/*.exe", "l2.exe", true},  // "**/" also stands for no folder
        {"data/**/item.bmd", "data/item.bmd", true},
        {"data/**/item.bmd", "data/a/b/item.bmd", true},
        {"data/**/item.bmd", "data/a/b/xitem.bmd", false},
        {"**", "any/thing/at/all", true},
        {"*", "", true},
        {"Data/*", "data/x", false},  // letter case counts
        {"l?.exe", "l2.exe", true},
        {"l?.exe", "l22.exe", false},
        {"a?b", "a/b", false},  // "?" never matches a separator
        {"*.ini", "option.ini.bak", false},
        {"*name*", "my name is", true},
        {"Item Pack/a&b.bmd", "Item Pack/a&b.bmd", true},
        {"system/l2.exe", "system/l2.exe2", false},
    };
    // On a mismatch the message shows both strings, because the table row itself is not named in
    // the failure.
    for (const GlobCase& c : cases) {
        EXPECT_EQ(globMatches(c.pattern, c.path), c.matches)
            << "pattern \"" << c.pattern << "\", path \"" << c.path << "\"";
    }
}

}  // namespace
}  // namespace valmora::kitforge

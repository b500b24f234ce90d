/*
 * Table tests for the name rules a client path must pass before it is published: well-formed UTF-8
 * only, refusal of characters and lengths that cannot round-trip through the manifest, and
 * detection of paths that differ only in letter case.
 */
#include "name_rules.h"

#include <gtest/gtest.h>

namespace valmora::kitforge {
namespace {

// Overlong forms, surrogates, code points past the Unicode range and truncated sequences must all
// be rejected, not only stray bytes.
TEST(KitforgeNameRules, AcceptsOnlyWellFormedUtf8) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain/ascii.txt", true},
        {"Syst\xC3\xA8me/\xE6\x97\xA5\xE6\x9C\xAC.bmd", true},  // è, two CJK letters
        {"\xF0\x9F\x8E\xAE.png", true},                         // U+1F3AE
        {"latin1-\xE9.txt", false},                             // a lone Latin-1 byte
        {"\xC0\xAF", false},                                    // overlong "/"
        {"\xE0\x80\xAF", false},                                // overlong, three bytes
        {"\xED\xA0\x80", false},                                // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},                            // past U+10FFFF
        {"cut-\xE6\x97", false},                                // sequence cut short
        {"\x80", false},                                        // a lone continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
    }
}

TEST(KitforgeNameRules, RefusesNamesThatCannotRoundTrip) {
    // XML-special characters and spaces are allowed: only names that cannot round-trip are
    // refused, and the manifest writer must escape these ones.
    EXPECT_FALSE(nameProblem("Data/Item Pack/a&b \"q\" 'x' <y>.bmd"));
    EXPECT_TRUE(nameProblem("Data/back\\slash.bmd"));
    EXPECT_TRUE(nameProblem("Data/star*.bmd"));
    EXPECT_TRUE(nameProblem("Data/\xE9t\xE9.bmd"));
    EXPECT_TRUE(nameProblem("Data/line\nbreak.bmd"));
    EXPECT_TRUE(nameProblem("Data/bell\x07.bmd"));
    // kMaxPathBytes is an inclusive limit: exactly that many bytes passes, and one more is
    // refused.
    EXPECT_FALSE(nameProblem(std::string(kMaxPathBytes, 'a')));
    EXPECT_TRUE(nameProblem(std::string(kMaxPathBytes + 1, 'a')));
}

TEST(KitforgeNameRules, FindsPathsThatDifferOnlyInCase) {
    // "Data/a.bmd" and "data/A.bmd" form one group, and "data/b.bmd" stands alone. The other group
    // of two can only be the two names that differ in their first two bytes, so case folding must
    // reach beyond ASCII.
    const auto groups = caseCollisions({"Data/a.bmd", "data/A.bmd", "data/b.bmd",
                                        "\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[1].size(), 2u);
    // "a/b.txt" and "ab.txt" do not collide: the separator counts as a character.
    EXPECT_TRUE(caseCollisions({"a/b.txt", "a/c.txt", "ab.txt"}).empty());
}

}  // namespace
}  // namespace valmora::kitforge

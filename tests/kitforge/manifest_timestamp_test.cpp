#include "manifest_timestamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace valmora::kitforge {
namespace {

TEST(KitforgeTimestamp, HexFormIsTheBitPatternOfADouble) {
    EXPECT_EQ(timestampToHex(timestampFromSeconds(1.0)), "3ff0000000000000");
    EXPECT_EQ(timestampToHex(0), "0");
    EXPECT_EQ(timestampFromHex("3FF0000000000000"), timestampFromSeconds(1.0));
    EXPECT_EQ(timestampFromHex("0"), 0u);
    for (const char* invalid : {"", "0x3ff0", "3ff0000000000000f", "12g4", " 1"}) {
        EXPECT_FALSE(timestampFromHex(invalid)) << invalid;
    }
}

TEST(KitforgeTimestamp, NewTimestampIsNewerThanEveryPublishedOne) {
    const auto seconds = [](TimestampBits bits) { return timestampSeconds(bits); };
    EXPECT_EQ(seconds(nextTimestamp({}, 1000.0)), 1000.0);
    EXPECT_EQ(seconds(nextTimestamp({timestampFromSeconds(10.0)}, 1000.0)), 1000.0);
    // A clock that runs behind what was published already.
    EXPECT_EQ(
        seconds(nextTimestamp({timestampFromSeconds(900.0), timestampFromSeconds(2000.0)}, 1000.0)),
        2001.0);
    // Values that have no place in the order are passed over.
    EXPECT_EQ(seconds(nextTimestamp({timestampFromSeconds(std::nan(""))}, 5.0)), 5.0);
    // Far from zero one second is below the resolution of a double; it still gets newer.
    const double huge = 1e300;
    EXPECT_GT(seconds(nextTimestamp({timestampFromSeconds(huge)}, 1.0)), huge);
}

}  // namespace
}  // namespace valmora::kitforge

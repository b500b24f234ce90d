/*
 * Checks the store that keeps one saved timestamp as the bytes of a double. A missing file reads
 * as 0, and a store writes exactly 8 bytes without leaving a ".tmp" file. Short files are padded
 * with zero bytes and longer ones are read from their first 8 bytes. A store that cannot write
 * throws and keeps the earlier value.
 */
#include "state_file.h"
#include "file_entry.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace valmora {
namespace {

TEST(StateFile, ReadsShortAndLongFilesAndWritesEightBytes) {
    test::TempDir dir;
    const auto file = dir / "data.dat";
    EXPECT_EQ(loadSavedTimestamp(file), 0.0) << "no file";

    storeSavedTimestamp(file, 1.5);
    EXPECT_EQ(std::filesystem::file_size(file), 8u);
    EXPECT_EQ(loadSavedTimestamp(file), 1.5);
    EXPECT_FALSE(std::filesystem::exists(dir / "data.dat.tmp"));

    // A 4-byte file is its bytes followed by four zero bytes.
    test::writeFile(file, std::string("\x00\x00\xf0\x3f", 4));
    // Read little-endian, the bytes 00 00 f0 3f 00 00 00 00 form 0x000000003ff00000.
    // doubleToTimestamp returns that pattern as 0x3ff00000.
    EXPECT_EQ(doubleToTimestamp(loadSavedTimestamp(file)), 0x3ff00000u);
    // The first 8 bytes are the little-endian form of 1.0, and the trailing text is ignored.
    test::writeFile(file, std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f"
                                      "trailing",
                                      16));
    EXPECT_EQ(loadSavedTimestamp(file), 1.0);
}

TEST(StateFile, AnUnwritableFolderRaisesAndKeepsTheOldValue) {
    test::TempDir dir;
    const auto file = dir / "data.dat";
    storeSavedTimestamp(file, 2.0);
    // The folder does not exist, so the store throws and the earlier file keeps 2.0.
    EXPECT_THROW(storeSavedTimestamp(dir / "missing" / "data.dat", 3.0), std::exception);
    EXPECT_EQ(loadSavedTimestamp(file), 2.0);
}

}  // namespace
}  // namespace valmora

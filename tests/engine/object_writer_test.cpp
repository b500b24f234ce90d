/*
 * Drives an ObjectTransfer's writer with reply bodies made of concatenated bzip2 streams, one per
 * FileList entry, fed through onObjectData in chunks. Each stream's decompressed bytes are checked
 * against its entry's MD5 before the file under the real name is replaced. Temporary ".part" files
 * must not be left behind. The last test covers the size and speed texts.
 */
#include "object_writer.h"
#include "http_transfer.h"
#include "object_transfer.h"
#include "pass_harness.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <openssl/md5.h>

namespace valmora {
namespace {

// The size is the compressed object's length, while the hash is the MD5 of the uncompressed
// content. The writer compares digests after decompressing.
File entryFor(const QString& path, const std::string& content, std::int64_t objectSize) {
    File entry;
    entry.path = path;
    entry.size = objectSize;
    MD5(reinterpret_cast<const unsigned char*>(content.data()), content.size(), entry.hash.data());
    return entry;
}

// A pass that is not started: the test feeds reply bodies to one transfer's object writer
// directly.
class ObjectWriterTest : public ::testing::Test {
  protected:
    // The pass is built but never started. Only its settings, view and queue serve the writer.
    ObjectWriterTest()
        : harness(dir.path()), driver([] { return false; }, std::chrono::seconds(30)) {
        pass = std::make_unique<TDownloaderThread>(harness.settings("http://127.0.0.1:9/"),
                                                   &harness.savedTimestamp, harness.queue);
    }

    // The transfer is reset first because it points into fileList, which is cleared and rebuilt.
    // An empty File is appended as the end marker. The pointers are taken only after every
    // push_back, since a push can reallocate. Two files therefore give three list items.
    void expectObjects(const std::vector<std::pair<QString, std::string>>& files) {
        transfer.reset();
        fileList.clear();
        body.clear();
        for (const auto& [path, content] : files) {
            const std::string object = test::bzip2(content);
            fileList.push_back(entryFor(path, content, object.size()));
            body += object;
        }
        fileList.push_back(File());
        transfer =
            std::make_unique<ObjectTransfer>(*pass, driver, &fileList.front(), &fileList.back());
    }

    // Feeds `bytes` in pieces of `piece` bytes; returns false when the writer stopped.
    bool feed(const std::string& bytes, std::size_t piece) {
        // onObjectData has the write-callback shape (data, size 1, count, user pointer). Returning
        // fewer bytes than it was given stops the request.
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            std::string part = bytes.substr(at, piece);
            if (onObjectData(part.data(), 1, part.size(), transfer.get()) != part.size()) {
                return false;
            }
        }
        return true;
    }

    bool noTemporaryFiles() const {
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (item.path().extension() == ".part") {
                return false;
            }
        }
        return true;
    }

    test::TempDir dir;
    test::PassHarness harness;
    std::unique_ptr<TDownloaderThread> pass;
    TransferDriver driver;
    FileList fileList;
    std::unique_ptr<ObjectTransfer> transfer;
    std::string body;
};

// A piece of 1 byte splits every stream header, while 1 << 20 exceeds the body and arrives in one
// call. The second content cycles through 37 symbols, so it does not compress like the first.
TEST_F(ObjectWriterTest, StreamsMayBeSplitAnywhereAcrossPieces) {
    const std::string first(70000, 'a');
    std::string second;
    for (int i = 0; i < 50000; ++i) {
        second += static_cast<char>('0' + i % 37);
    }
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        expectObjects({{"one.bin", first}, {"two.bin", second}});
        ASSERT_TRUE(feed(body, piece));
        EXPECT_EQ(test::readFile(dir / "one.bin"), first);
        EXPECT_EQ(test::readFile(dir / "two.bin"), second);
        EXPECT_TRUE(transfer->finished());
        // received() counts compressed bytes of the reply, not decompressed ones.
        EXPECT_EQ(transfer->received(), static_cast<std::int64_t>(body.size()));
        EXPECT_TRUE(noTemporaryFiles());
    }
    // The writer never waits for the window: the pass shows its progress from its own thread.
    EXPECT_TRUE(harness.view.statusHistory.isEmpty());
    EXPECT_TRUE(harness.view.messages.empty());
}

// The body is plain text rather than bzip2, so the writer records a bzip2 error, keeps the text
// and still accepts the bytes (feed returns true).
TEST_F(ObjectWriterTest, AMissingReplyIsKeptAsServerMessage) {
    test::writeFile(dir / "a.bmd", "old");
    expectObjects({{"a.bmd", "new content"}});
    // The text may arrive in several pieces; the whole of it is kept.
    transfer->writer.beginRequest();
    EXPECT_TRUE(feed("Missing:", 8));
    EXPECT_TRUE(feed("a.bmd.bz2", 9));
    // -5 is bzlib's BZ_DATA_ERROR_MAGIC: the bytes do not start a bzip2 stream.
    EXPECT_EQ(transfer->writer.lastBzResult(), -5);
    EXPECT_EQ(transfer->serverMessage, QStringLiteral("Missing:a.bmd.bz2"));
    EXPECT_EQ(transfer->current(), transfer->first) << "no object arrived";
    EXPECT_EQ(transfer->received(), 0) << "the next request starts the entry anew";
    EXPECT_TRUE(noTemporaryFiles());
    EXPECT_EQ(test::readFile(dir / "a.bmd"), "old");

    // The same entry fetched again by the next request.
    transfer->writer.beginRequest();
    ASSERT_TRUE(feed(body, 100));
    EXPECT_EQ(test::readFile(dir / "a.bmd"), "new content");
    EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ObjectWriterTest, BytesAfterTheLastStreamStopTheRequest) {
    expectObjects({{"a.bin", "content"}});
    // The whole body plus trailing bytes arrives in one call. The completed file is still written,
    // but the call is refused and a box reports the bzip2 code.
    EXPECT_FALSE(feed(body + "extra", body.size() + 5));
    EXPECT_EQ(test::readFile(dir / "a.bin"), "content");
    ASSERT_EQ(harness.view.messages.size(), 1u);
    EXPECT_EQ(harness.view.messages[0].caption, QStringLiteral("BZ_Error: -2"));
    EXPECT_EQ(transfer->writer.outputState(), ObjectWriter::OutputState::Closed);
}

TEST_F(ObjectWriterTest, AMismatchedObjectLeavesTheOldFileAndGoesOn) {
    test::writeFile(dir / "a.bin", "old a");
    expectObjects({{"a.bin", "new a"}, {"b.bin", "new b"}});
    // Flipping the first digest byte makes a.bin fail its check while b.bin still passes. The
    // request carries on (feed returns true) and records one mismatch.
    fileList[0].hash[0] ^= 0xff;
    ASSERT_TRUE(feed(body, 3));
    EXPECT_EQ(test::readFile(dir / "a.bin"), "old a");
    EXPECT_EQ(test::readFile(dir / "b.bin"), "new b");
    EXPECT_EQ(harness.view.messageLines(), QStringList{"a.bin: Hashes mismatch!"});
    EXPECT_EQ(transfer->writer.mismatchCount(), 1);
    EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ObjectWriterTest, ADamagedStreamNeverReachesTheRealName) {
    test::writeFile(dir / "a.bin", "old a");
    expectObjects({{"a.bin", std::string(200000, 'x')}});
    std::string damaged = body;
    // A byte in the middle of the compressed stream is altered. Decompression fails, the request
    // stops, and the old a.bin stays in place.
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_FALSE(feed(damaged, 1000));
    EXPECT_EQ(test::readFile(dir / "a.bin"), "old a");
    EXPECT_TRUE(noTemporaryFiles());
    ASSERT_EQ(harness.view.messages.size(), 1u);
    EXPECT_TRUE(harness.view.messages[0].caption.startsWith("BZ_Error: "));
}

// Sizes are shown in MB up to 1000 MB and in GB with one decimal above that. A pending total of 0
// or below drops the "of" and percent part. Speeds are whole bytes below 1000 (999.6 rounds to
// 1000 B/s), KB from 1000 and MB with one decimal from 1000000.
TEST(AmountTexts, SizesPercentagesAndSpeeds) {
    const std::vector<std::tuple<std::int64_t, std::int64_t, const char*>> sizes = {
        {25000000, 100000000, "25 MB of 100 MB (25%)"},
        {1000000000, 2000000000, "1000 MB of 2.0 GB (50%)"},
        {1000000001, 2000000000, "1.0 GB of 2.0 GB (50%)"},
        {5, 0, "0 MB"},
        {3000000, -1, "3 MB"},
    };
    for (const auto& [received, pending, text] : sizes) {
        EXPECT_EQ(sizeText(received, pending), QString::fromUtf8(text));
    }
    const std::vector<std::pair<double, const char*>> speeds = {
        {0, "0 B/s"},          {999.4, "999 B/s"},    {999.6, "1000 B/s"},   {1000, "1 KB/s"},
        {999999, "1000 KB/s"}, {1000000, "1.0 MB/s"}, {2500000, "2.5 MB/s"},
    };
    for (const auto& [speed, text] : speeds) {
        EXPECT_EQ(formatSpeed(speed), QString::fromUtf8(text));
    }
}

}  // namespace
}  // namespace valmora

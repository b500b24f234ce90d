/*
 * Checks TPngPack against packs built by the imagepack tool and by buildImagePack: that each
 * numbered PNG is found again, what the error text says for unknown numbers, which record wins on
 * duplicates, and the embedded pack's contents. Damaged or malformed packs end the process with
 * code 1, so those cases run as gtest death tests. The fixture creates the Qt application and
 * selects the threadsafe death-test style, which re-runs the test binary in a child process.
 */
#include "image_pack.h"
#include "image_resources.h"
#include "png_bytes.h"
#include "qt_test_app.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace valmora {
namespace {

using test::encodePng;

QByteArray pngOf(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    // One differently coloured pixel, with its own alpha, keeps the image from being a single
    // fill.
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    return encodePng(image);
}

// Returns the text of the runtime_error thrown by GetImage, or an empty string when the image is
// found.
std::string errorOf(const TPngPack& pack, std::int32_t number) {
    PngImage image;
    try {
        pack.GetImage(number, image);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

class ImagePackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
};

// The pack the imagepack tool builds from `images`. Its scratch folder is gone when this
// returns, so death tests (which run the test again in a child process) leave nothing behind.
QByteArray packBuiltByTheTool(const std::vector<std::pair<std::int32_t, QByteArray>>& images) {
    test::TempDir dir;
    for (const auto& [number, png] : images) {
        test::writeFile(dir / (std::to_string(number) + ".png"), png.toStdString());
    }
    // A file not named after a number must be skipped; the round trip expects exactly as many
    // entries as numbered PNGs.
    test::writeFile(dir / "notes.txt", "not an image");
    const QString out = QString::fromStdString((dir / "pack.bin").string());
    QProcess builder;
    // The tool is called as "build <folder> <output>", and the test reads the output back before
    // the scratch folder is removed.
    builder.start(IMAGEPACK_EXE, {"build", QString::fromStdString(dir.path().string()), out});
    EXPECT_TRUE(builder.waitForFinished(30000));
    EXPECT_EQ(builder.exitCode(), 0) << builder.readAllStandardError().toStdString();
    return QByteArray::fromStdString(test::readFile(dir / "pack.bin"));
}

TEST_F(ImagePackTest, RoundTripThroughTheBuilder) {
    const std::vector<std::pair<std::int32_t, QByteArray>> images = {
        {-4, pngOf(30, 20, qRgba(200, 10, 10, 255))},
        {-1, pngOf(3, 5, qRgba(10, 200, 10, 128))},
        {7, pngOf(1, 1, qRgba(10, 10, 200, 255))},
        {150, pngOf(16, 17, qRgba(90, 90, 90, 0))},
    };
    const QByteArray packed = packBuiltByTheTool(images);
    ASSERT_FALSE(packed.isEmpty());
    TPngPack pack;
    pack.LoadFromBytes(packed);
    ASSERT_EQ(pack.entries().size(), images.size());
    // 150 was the last image given to the tool, yet it is the first entry, while the record at
    // offset 0 comes last.
    EXPECT_EQ(pack.entries().front().id, 150);  // the index is read from its end
    EXPECT_EQ(pack.entries().back().offset, 0u);
    for (const auto& [number, png] : images) {
        PngImage decoded;
        pack.GetImage(number, decoded);
        // The comparison is on decoded pixels, not on PNG bytes, so negative numbers and partial
        // alpha must survive the round trip.
        EXPECT_EQ(decoded, PngImage::fromPngData(png)) << "image " << number;
    }
    // 163 and -5 are numbers near the stored ones but not stored themselves.
    EXPECT_EQ(errorOf(pack, 163), "No such image (163)!");
    EXPECT_EQ(errorOf(pack, -5), "No such image (-5)!");

    // Any changed byte, in the payload, the index or the trailer, ends the process with code 1.
    for (const qsizetype at : {qsizetype{0}, packed.size() / 2, packed.size() - 25,
                               packed.size() - 20, packed.size() - 1}) {
        QByteArray damaged = packed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        EXPECT_EXIT(TPngPack().LoadFromBytes(damaged), testing::ExitedWithCode(1), "")
            << "byte " << at;
    }
}

TEST_F(ImagePackTest, BuilderRefusesAFolderWithoutImagesOrWithABrokenOne) {
    test::TempDir dir;
    QProcess builder;
    const QString folder = QString::fromStdString(dir.path().string());
    // An empty folder has no images, so the build exits with code 1.
    builder.start(IMAGEPACK_EXE, {"build", folder, folder + "/out.bin"});
    ASSERT_TRUE(builder.waitForFinished(30000));
    EXPECT_EQ(builder.exitCode(), 1);

    test::writeFile(dir / "bad.png", "not a png at all");
    // 5.png has a PNG-like start but is cut short; together with bad.png, the build must fail
    // without leaving an output file.
    test::writeFile(dir / "5.png", "\x89PNG\r\n\x1a\n truncated");
    builder.start(IMAGEPACK_EXE, {"build", folder, folder + "/out.bin"});
    ASSERT_TRUE(builder.waitForFinished(30000));
    EXPECT_EQ(builder.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(folder + "/out.bin"));
}

TEST_F(ImagePackTest, TheRecordNearerTheEndWinsAndASingleRecordIsOneEntry) {
    TPngPack pack;
    pack.LoadFromBytes(buildImagePack({{9, pngOf(2, 2, qRgb(1, 1, 1))}}));
    EXPECT_EQ(pack.entries().size(), 1u);

    pack.LoadFromBytes(
        buildImagePack({{9, pngOf(2, 2, qRgb(1, 1, 1))}, {9, pngOf(4, 4, qRgb(2, 2, 2))}}));
    ASSERT_EQ(pack.entries().size(), 2u);
    PngImage image = PngImage::fromPngData(pngOf(8, 8, qRgb(3, 3, 3)));
    pack.GetImage(9, image);
    // The 8x8 image passed in is overwritten completely, not merged with the found one.
    EXPECT_EQ(image.width(), 4);  // replaced entirely by the later record's image
    EXPECT_EQ(errorOf(pack, 10), "No such image (10)!");
}

TEST_F(ImagePackTest, MalformedPacksEndTheProcess) {
    // Five bytes are too few to hold a pack, so loading them ends the process.
    EXPECT_EXIT(TPngPack().LoadFromBytes("short"), testing::ExitedWithCode(1), "");
    // A correctly scrambled payload whose index has no record with offset 0.
    QByteArray payload = pngOf(2, 2, qRgb(1, 1, 1));
    payload.append(QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00", 12));
    // The key is the SHA-1 of the unscrambled payload and is appended as the trailer. The
    // integrity check therefore passes, and the process ends only because of the index.
    const Sha1Digest key = sha1Of(payload);
    scramblePayload(payload, key);
    payload.append(reinterpret_cast<const char*>(key.data()), kPackTrailerSize);
    EXPECT_EXIT(TPngPack().LoadFromBytes(payload), testing::ExitedWithCode(1), "");
    // Loading a pack by the name "999" also ends the process with code 1.
    EXPECT_EXIT(TPngPack().Load("999"), testing::ExitedWithCode(1), "");
}

TEST_F(ImagePackTest, TheEmbeddedPackHoldsEveryImageTheLauncherAsksFor) {
    initImageResources();
    TPngPack pack("1");
    const std::size_t count = pack.entries().size();
    pack.Load("");  // no name: keeps what it holds
    EXPECT_EQ(pack.entries().size(), count);
    pack.Load("1");  // again: the same entries, not twice as many
    EXPECT_EQ(pack.entries().size(), count);

    // The launcher's images are -4 to -1, 50 to 63 and 150 to 163: 4 + 14 + 14 = 32 numbers.
    std::set<std::int32_t> wanted = {-4, -3, -2, -1};
    for (int base : {0, 100}) {
        for (int offset = 50; offset <= 63; ++offset) {
            wanted.insert(base + offset);
        }
    }
    for (const std::int32_t number : wanted) {
        PngImage image;
        ASSERT_NO_THROW(pack.GetImage(number, image)) << "image " << number;
        if (number < 0) {
            // Every negative image is a 1050 by 660 background with partly transparent pixels.
            EXPECT_EQ(image.width(), 1050);
            EXPECT_EQ(image.height(), 660);
            EXPECT_TRUE(image.hasPartialTransparency());
        }
    }
    PngImage start;
    pack.GetImage(54, start);
    EXPECT_EQ(start.width(), 255);
    // Image 54 is 255 by 6360, which is the 106 * 60 strip the start button cuts into 60 frames.
    EXPECT_EQ(start.height(), 6360);
    PngImage server;
    pack.GetImage(156, server);
    EXPECT_EQ(server.width(), 181);
    EXPECT_EQ(server.height(), 55);
    EXPECT_TRUE(server.hasPartialTransparency());
    // 164 lies just past the highest number the launcher asks for.
    EXPECT_EQ(errorOf(pack, 164), "No such image (164)!");
}

}  // namespace
}  // namespace valmora

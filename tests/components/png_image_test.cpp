/*
 * Tests PngImage against images built in memory. It decodes a PNG that sits at an offset inside a
 * larger buffer into colour rows of blue, green and red bytes plus a separate alpha plane. It
 * refuses data that is not a complete PNG and keeps its old contents, crops, drops alpha and draws
 * through a QPainter. sampleImage feeds the decode, crop and alpha tests, and encodePng turns it
 * into PNG bytes. The drawing test calls qtApp before painting.
 */
#include "png_image.h"
#include "png_bytes.h"
#include "qt_test_app.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

namespace valmora {
namespace {

using test::encodePng;

// A 4 × 3 image whose pixel (x, y) has red 10x, green 20y, blue 7, alpha 255 except (3, 2).
QImage sampleImage() {
    QImage image(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.setPixel(x, y, qRgba(10 * x, 20 * y, 7, 255));
        }
    }
    // The loop already gave (3, 2) the colour 30, 40, 7, so only its alpha changes. It becomes the
    // single not-opaque pixel, which the crop and removeAlpha checks rely on.
    image.setPixel(3, 2, qRgba(30, 40, 7, 0));
    return image;
}

TEST(PngImage, DecodesFromAPositionInsideABufferIntoColourRowsAndAnAlphaPlane) {
    const QByteArray png = encodePng(sampleImage());
    const QByteArray buffer = QByteArray("junk before") + png + QByteArray("junk after");
    PngImage image;
    // 11 is the length of "junk before", so decoding starts at the PNG signature.
    image.loadFromBuffer(buffer, 11);
    ASSERT_EQ(image.width(), 4);
    ASSERT_EQ(image.height(), 3);
    ASSERT_TRUE(image.hasAlpha());
    // Row 1, pixel x = 2 sits at byte 2 × 3 and holds blue 7, green 20 × 1 and red 10 × 2.
    const std::uint8_t* row = image.colorRow(1);
    EXPECT_EQ(row[2 * 3 + 0], 7);   // blue
    EXPECT_EQ(row[2 * 3 + 1], 20);  // green
    EXPECT_EQ(row[2 * 3 + 2], 20);  // red
    EXPECT_EQ(image.alphaRow(2)[3], 0);
    EXPECT_EQ(image.alphaRow(2)[2], 255);
    // The PNG's length stops at its own end, so the trailing junk is not counted.
    EXPECT_EQ(pngStreamLength(buffer, 11), static_cast<std::size_t>(png.size()));
}

TEST(PngImage, RejectsBytesThatAreNoCompletePngAndKeepsItsContents) {
    const QByteArray png = encodePng(sampleImage());
    PngImage image = PngImage::fromPngData(png);
    const PngImage before = image;
    // Offset 1 misses the signature by one byte.
    EXPECT_THROW(image.loadFromBuffer(png, 1), std::runtime_error);
    // The last 5 bytes are cut off, so the stream ends early.
    EXPECT_THROW(image.loadFromBuffer(png.left(png.size() - 5), 0), std::runtime_error);
    // The offset lies past the buffer's end.
    EXPECT_THROW(image.loadFromBuffer(png, static_cast<std::size_t>(png.size()) + 3),
                 std::runtime_error);
    // Each failed load left the earlier image untouched, as the comparison with the saved copy
    // shows.
    EXPECT_EQ(image, before);
}

TEST(PngImage, CutsToTheTopLeftPartRemovesAlphaAndTellsPartialTransparency) {
    PngImage image = PngImage::fromQImage(sampleImage());
    EXPECT_TRUE(image.hasPartialTransparency());
    PngImage copy = image;  // copies are independent
    // Cropping to 2 × 2 drops column 3 and row 2, which takes the transparent pixel (3, 2) with
    // them.
    copy.cropTopLeft(2, 2);
    EXPECT_EQ(image.width(), 4);
    ASSERT_EQ(copy.width(), 2);
    ASSERT_EQ(copy.height(), 2);
    // Row 1, pixel x = 1 has red 10 × 1.
    EXPECT_EQ(copy.colorRow(1)[1 * 3 + 2], 10);
    EXPECT_FALSE(copy.hasPartialTransparency());  // the transparent pixel was cut off
    EXPECT_TRUE(copy.hasAlpha());

    image.removeAlpha();
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.hasPartialTransparency());
    // Pixel (3, 2) keeps its red of 30 after removeAlpha.
    EXPECT_EQ(image.colorRow(2)[3 * 3 + 2], 30);  // colours unchanged
    EXPECT_EQ(qAlpha(image.toQImage().pixel(3, 2)), 255);
}

TEST(PngImage, DrawsBlendedByAlphaAndStretchedIntoARectangle) {
    test::qtApp();
    QImage half(2, 2, QImage::Format_ARGB32);
    // Alpha 128 is about half, so the red should mix evenly with the blue canvas.
    half.fill(qRgba(255, 0, 0, 128));
    const PngImage red = PngImage::fromQImage(half);

    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(qRgb(0, 0, 255));
    QPainter painter(&canvas);
    red.draw(painter, QRect(2, 2, 4, 4));
    painter.end();
    const QRgb inside = canvas.pixel(3, 3);
    // 255 × 128 / 255 gives 128 red and 255 × 127 / 255 gives 127 blue. The tolerance of 2 absorbs
    // rounding in blending.
    EXPECT_NEAR(qRed(inside), 128, 2);
    EXPECT_NEAR(qBlue(inside), 127, 2);
    // QRect(2, 2, 4, 4) covers pixels 2 to 5, so (5, 5) is its last pixel.
    EXPECT_EQ(canvas.pixel(5, 5), inside);           // stretched to fill the whole rectangle
    // (6, 6) lies just past the rectangle's bottom-right corner.
    EXPECT_EQ(canvas.pixel(6, 6), qRgb(0, 0, 255));  // nothing outside it
}

}  // namespace
}  // namespace valmora

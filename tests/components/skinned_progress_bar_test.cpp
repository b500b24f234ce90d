#include "skinned_progress_bar.h"
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace valmora {
namespace {

// Right and bottom exclusive, as the bar's rectangles are given.
QRect edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

TEST(ProgressFillLength, IsTruncatedHeldToTheAxisAnd64BitWide) {
    struct Case {
        std::int64_t position, min, max;
        int axis, expected;
    } const cases[] = {
        {50, 0, 100, 488, 244},
        {1, 0, 3, 100, 33},
        {0, 0, 100, 488, 0},
        {-5, 0, 100, 488, 0},
        {100, 0, 100, 488, 488},
        {250, 0, 100, 488, 488},
        {50, 100, 100, 488, 0},                           // max equal to min
        {50, 100, 10, 488, 0},                            // max below min
        {1, 0, 1000, 488, 0},                             // filled, but less than a pixel
        {3'000'000'000LL, 0, 6'000'000'000LL, 488, 244},  // byte counts above 2^32
        {(1LL << 33) + 1, 1LL << 32, 1LL << 34, 553, 184},
        {INT64_MAX, INT64_MIN, INT64_MAX, 488, 488},  // no overflow at the extremes
        {0, INT64_MIN, INT64_MAX, 488, 244},
        {INT64_MAX - 1, 0, INT64_MAX, 24, 23},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressFillLength(c.position, c.min, c.max, c.axis), c.expected)
            << c.position << " in " << c.min << ".." << c.max << " over " << c.axis;
    }
}

TEST(ProgressGeometry, FillAndPeakInAllFourDirections) {
    // W 100, H 24, position 30 of 100, Peak 27 × 9 shifted by (−3, 2): L = 30 along x, 7 along y.
    const QSize size(100, 24);
    const QSize peak(27, 9);
    const QPoint offset(-3, 2);
    struct Case {
        TProgressDirection direction;
        QRect fill, peakRect;
    } const cases[] = {
        {pdLeftToRight, edges(0, 0, 30, 24), edges(30 - 13 - 3, 7 + 2, 30 + 13 - 3, 16 + 2)},
        {pdRightToLeft, edges(70, 0, 100, 24), edges(70 - 13 - 3, 7 + 2, 70 + 13 - 3, 16 + 2)},
        {pdBottomToTop, edges(0, 17, 100, 24), edges(36 - 3, 17 - 4 + 2, 63 - 3, 17 + 4 + 2)},
        {pdTopToBottom, edges(0, 0, 100, 7), edges(36 - 3, 7 - 4 + 2, 63 - 3, 7 + 4 + 2)},
    };
    for (const Case& c : cases) {
        const ProgressGeometry g = progressGeometry(c.direction, size, 30, 0, 100, peak, offset);
        EXPECT_TRUE(g.filled);
        EXPECT_TRUE(g.peak);
        EXPECT_EQ(g.fill, c.fill) << "direction " << c.direction;
        EXPECT_EQ(g.peakRect, c.peakRect) << "direction " << c.direction;
    }
    // A 27-pixel Peak is drawn into 26 pixels along the axis.
    EXPECT_EQ(progressGeometry(pdLeftToRight, size, 30, 0, 100, peak, {}).peakRect.width(), 26);
    // At Max the bar is full and has no peak; at a length of 0 the peak sits on the start edge.
    const ProgressGeometry full = progressGeometry(pdLeftToRight, size, 100, 0, 100, peak, {});
    EXPECT_EQ(full.fill, edges(0, 0, 100, 24));
    EXPECT_FALSE(full.peak);
    const ProgressGeometry start = progressGeometry(pdBottomToTop, size, 1, 0, 1000, peak, {});
    EXPECT_TRUE(start.fill.isEmpty());
    EXPECT_TRUE(start.peak);
    EXPECT_EQ(start.peakRect, edges(36, 24 - 4, 63, 24 + 4));
}

PngImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return PngImage::fromQImage(image);
}

class SkinnedBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        bar_.SetBackground(solid(488, 24, qRgba(10, 20, 30, 0)));  // alpha is dropped
        bar_.SetBar(solid(488, 24, qRgba(200, 150, 50, 0)));
    }
    QRgb at(int x, int y) const { return bar_.offscreen().pixel(x, y) | 0xff000000u; }

    QApplication& app_ = test::qtApp();  // before any widget
    TALProgressBar bar_;
};

TEST_F(SkinnedBarTest, ComposesBackgroundBarPeakAndDecoration) {
    EXPECT_EQ(bar_.size(), QSize(488, 24));  // the Background gives the size
    bar_.SetMax(6'000'000'000LL);
    bar_.SetPosition(3'000'000'000LL);
    EXPECT_EQ(at(243, 12), qRgb(200, 150, 50));
    EXPECT_EQ(at(244, 12), qRgb(10, 20, 30));

    bar_.SetPeak(solid(10, 24, qRgba(255, 255, 255, 255)));
    bar_.SetPeakX(-20);
    EXPECT_EQ(at(244 - 20, 12), qRgb(255, 255, 255));
    EXPECT_EQ(at(243, 12), qRgb(200, 150, 50));

    bar_.SetDecoration(solid(4, 4, qRgba(0, 255, 0, 255)));
    bar_.SetDecorX(480);
    bar_.SetDecorY(2);
    EXPECT_EQ(at(481, 3), qRgb(0, 255, 0));
    EXPECT_EQ(at(481, 12), qRgb(10, 20, 30));

    bar_.SetPosition(6'000'000'000LL);  // full: no peak
    EXPECT_EQ(at(224, 12), qRgb(200, 150, 50));
    EXPECT_EQ(at(487, 12), qRgb(200, 150, 50));
    bar_.SetPosition(0);  // empty: background and decoration only
    EXPECT_EQ(at(224, 12), qRgb(10, 20, 30));
    EXPECT_EQ(at(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(at(481, 3), qRgb(0, 255, 0));
}

TEST_F(SkinnedBarTest, VerticalFillCopiesTheBarFromTheBottom) {
    bar_.SetProgressDirection(pdBottomToTop);
    bar_.SetPosition(50);
    EXPECT_EQ(at(100, 11), qRgb(10, 20, 30));
    EXPECT_EQ(at(100, 12), qRgb(200, 150, 50));
    EXPECT_EQ(at(100, 23), qRgb(200, 150, 50));
}

}  // namespace
}  // namespace valmora

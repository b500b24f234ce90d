// The two layers: the skin's pixels, the foreground's shape, and what a press does.

#include "skin_layers.h"
#include "image_button.h"
#include "launcher_fixture.h"
#include "png_image.h"
#include "settings_form.h"
#include "skinned_progress_bar.h"

#include <QLabel>
#include <QTest>

namespace valmora::test {
namespace {

// Each channel becomes channel × alpha / 255, rounded to the nearest value: 200 × 128 / 255 ≈
// 100.4 gives 100, and 127 × 1 / 255 ≈ 0.5 gives 0, while alpha 0 clears every channel.
TEST(SkinPixelsTest, ColoursArePremultipliedByTheirAlphaAndRounded) {
    struct Case {
        QRgb pixel;   // straight ARGB
        QRgb handed;  // premultiplied ARGB
    } const cases[] = {
        {qRgba(200, 100, 50, 128), qRgba(100, 50, 25, 128)},
        {qRgba(200, 100, 50, 255), qRgba(200, 100, 50, 255)},
        {qRgba(200, 100, 50, 0), qRgba(0, 0, 0, 0)},
        {qRgba(255, 1, 127, 1), qRgba(1, 0, 0, 1)},
    };
    // A single row with one pixel per case, so column x holds case x.
    QImage source(static_cast<int>(std::size(cases)), 1, QImage::Format_ARGB32);
    for (int x = 0; x < source.width(); ++x) {
        source.setPixel(x, 0, cases[x].pixel);
    }
    const QImage skin = premultipliedSkin(PngImage::fromQImage(source));
    ASSERT_EQ(skin.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < skin.width(); ++x) {
        SCOPED_TRACE(x);
        // Reads the stored 32-bit word straight from the scan line to compare the exact
        // premultiplied value.
        EXPECT_EQ(reinterpret_cast<const QRgb*>(skin.constScanLine(0))[x], cases[x].handed);
    }
}

class LayersTest : public LauncherFixture {};

TEST_F(LayersTest, TheShapeLeavesOutFullyTransparentPixelsOfServerButtons) {
    start();
    const QRegion shape = form().mask();
    const TImgBtn& server = *controls().ServerBtn_1;
    const PngImage* picture = server.picture().png();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->hasPartialTransparency());
    int transparent = 0;
    for (int y = 0; y < picture->height(); ++y) {
        for (int x = 0; x < picture->width(); ++x) {
            const QPoint at = server.pos() + QPoint(x, y);
            // A pixel with alpha 0 must fall outside the shape, and every other pixel of the
            // button inside it.
            if (picture->alphaRow(y)[x] == 0) {
                ++transparent;
                EXPECT_FALSE(shape.contains(at)) << x << "," << y;
            } else {
                EXPECT_TRUE(shape.contains(at)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(transparent, 0);
    // Bare skin is no part of the foreground; the news panel's place and the labels are.
    EXPECT_FALSE(shape.contains(QPoint(600, 250)));
    EXPECT_TRUE(shape.contains(controls().Panel1->geometry().center()));
    EXPECT_TRUE(shape.contains(controls().lblStatus->geometry().center()));
    EXPECT_TRUE(shape.contains(controls().StartBtn->geometry().center()));
}

TEST_F(LayersTest, APressDragsOnLabelsAndBareSkinClicksButtonsAndDoesNothingWhileDisabled) {
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    const QPoint status = controls().lblStatus->geometry().center();
    const QPoint startButton = controls().StartBtn->geometry().center();
    // Labels and the progress bar answer Caption, so a press drags the window; buttons answer
    // Client, so they take the click.
    EXPECT_EQ(form().hitTest(status), HitArea::Caption);
    EXPECT_EQ(form().hitTest(controls().total_progress->geometry().center()), HitArea::Caption);
    EXPECT_EQ(form().hitTest(startButton), HitArea::Client);
    EXPECT_EQ(background().hitTest(QPoint(600, 250)), HitArea::Caption);

    // Real presses: the status line moves the window, Start takes its click.
    QTest::mousePress(&form(), Qt::LeftButton, {}, status);
    QTest::mouseRelease(&form(), Qt::LeftButton, {}, status);
    // A press and release on a caption area calls startSystemMove once.
    EXPECT_EQ(systemMoves, 1);
    QTest::mousePress(&background(), Qt::LeftButton, {}, QPoint(600, 250));
    QTest::mouseRelease(&background(), Qt::LeftButton, {}, QPoint(600, 250));
    EXPECT_EQ(systemMoves, 2);
    click(controls().StartBtn);
    EXPECT_EQ(systemMoves, 2);
    // Start's click launches the client with its path relative to the launcher folder and moves
    // nothing.
    EXPECT_EQ(clientStarts, QStringList{QStringLiteral("MU Valmora\\Main.exe")});

    // The settings window freezes both layers of the main window.
    controller().SettingsBtnClick();
    // While the settings window is open, both layers answer Nowhere, so a press neither drags nor
    // clicks.
    EXPECT_EQ(form().hitTest(status), HitArea::Nowhere);
    EXPECT_EQ(background().hitTest(QPoint(600, 250)), HitArea::Nowhere);
    QTest::mousePress(&background(), Qt::LeftButton, {}, QPoint(600, 250));
    EXPECT_EQ(systemMoves, 2);
    context.SettingsFormFG->CloseBtnClick();
    // Closing the settings window restores the hit areas.
    EXPECT_EQ(form().hitTest(status), HitArea::Caption);
}

}  // namespace
}  // namespace valmora::test

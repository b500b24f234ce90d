/*
 * Checks how TImgBtn shows its four state pictures: a tall PNG strip is cut into animation frames
 * on a timer tick, and later frames are rebuilt by XOR-ing colour bands onto frame 0. Each test
 * drives the animation by calling OnTimer itself, because the fixture stops the button's own
 * timer. Size mismatches are reported through the button message hook, which the fixture points at
 * messages_ and restores afterwards. Mouse and enable tests read the button's visual state and the
 * colour of its top-left pixel. The last test plays the start-button strips from the embedded
 * image pack.
 */
#include "image_button.h"
#include "image_pack.h"
#include "image_resources.h"
#include "qt_test_app.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace valmora {
namespace {

// One frame is 255 by 106, so a strip of kFrames frames is 255 by 106 * 60 = 6360.
constexpr int kW = 255;
constexpr int kH = 106;
constexpr int kFrames = 60;

PngImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return PngImage::fromQImage(image);
}

// Every solid picture has a single colour, so the top-left pixel is enough to tell which picture
// is shown.
QRgb shownColour(const TImgBtn& button) {
    return button.picture().toQImage().pixel(0, 0);
}

// A strip in delta form: band 0 is frame 0 (colour and a varying alpha), every later band holds
// sparse random colour changes and an alpha that must never be read.
struct Strip {
    PngImage image;
    std::vector<PngImage> expectedFrames;
};

// The fixed seed gives the same strip on every run, so a failing frame number can be reproduced.
Strip makeStrip() {
    QRandomGenerator random(20261216);
    QImage strip(kW, kH * kFrames, QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool firstBand = y < kH;
            // Only about one pixel in eight (bounded(8) == 0) of a later band changes; the others
            // hold colour 0, which XOR leaves unchanged.
            const bool changes = firstBand || random.bounded(8) == 0;
            const QRgb colour = changes ? random.generate() & 0xffffff : 0;
            // Frame 0's alpha runs from 0 at x = 0 to 255 at x = 254. Later bands always carry 77,
            // so a cutter that copied their alpha would produce frames unequal to expectedFrames.
            const int alpha = firstBand ? (x * 255) / (kW - 1) : 77;
            strip.setPixel(x, y, (colour & 0xffffff) | (unsigned(alpha) << 24));
        }
    }
    Strip result{PngImage::fromQImage(strip), {}};
    PngImage frame = result.image;
    // Frame 0 is the top band with its own colours and alpha.
    frame.cropTopLeft(kW, kH);
    result.expectedFrames.push_back(frame);
    for (int k = 1; k < kFrames; ++k) {
        for (int y = 0; y < kH; ++y) {
            // colorRow gives three bytes per pixel, so only the colour bytes are XOR-ed and every
            // frame keeps frame 0's alpha.
            for (int i = 0; i < kW * 3; ++i) {
                frame.colorRow(y)[i] ^= result.image.colorRow(k * kH + y)[i];
            }
        }
        result.expectedFrames.push_back(frame);
    }
    return result;
}

class ImageButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        // The previous hook is kept so TearDown can put it back and later tests do not write into
        // this fixture's messages_.
        previousHook_ = setButtonMessageHook([this](const QString& caption, const QString& text) {
            messages_.push_back({caption, text});
        });
        button_.setObjectName("StartBtn");
        button_.SetAutoSize(true);
        button_.resize(kW, kH);
        button_.animationTimer()->stop();  // ticks are driven by hand
    }
    void TearDown() override { setButtonMessageHook(previousHook_); }

    // Up red, over green, down blue, disabled grey, all of the button's size.
    void giveSolidPictures() {
        button_.UpPict() = solid(kW, kH, qRgb(255, 0, 0));
        button_.OverPict() = solid(kW, kH, qRgb(0, 255, 0));
        button_.DownPict() = solid(kW, kH, qRgb(0, 0, 255));
        button_.DisPict() = solid(kW, kH, qRgb(128, 128, 128));
    }
    void send(QEvent::Type type, Qt::MouseButton which) {
        // Only a press reports `which` as held; a release reports no held buttons, because the
        // button has been let go.
        QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), which,
                          type == QEvent::MouseButtonPress ? which : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button_, &event);
    }
    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button_, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&button_, &event);
    }

    struct Message {
        QString caption;
        QString text;
    };
    std::vector<Message> messages_;
    ButtonMessageHook previousHook_;
    // Members are built in declaration order, so the QApplication exists before button_ is
    // constructed as a widget.
    QApplication& app_ = test::qtApp();  // before any widget
    TImgBtn button_;
};

TEST_F(ImageButtonTest, CutsAStripIntoFramesOfXoredBandsWithTheAlphaOfFrameZero) {
    const Strip strip = makeStrip();
    button_.SetFramesCount(kFrames);
    button_.SetInterval(30);
    button_.animationTimer()->stop();
    button_.UpPict() = strip.image;  // a plain copy cuts nothing yet
    EXPECT_TRUE(button_.upFrames().empty());

    // This single tick must cut the whole strip; the loop then checks each of the 60 frames byte
    // for byte against the XOR build.
    button_.OnTimer();  // the first tick cuts every state
    ASSERT_EQ(button_.upFrames().size(), static_cast<std::size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k) {
        const PngImage* frame = button_.upFrames()[k].png();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(*frame, strip.expectedFrames[k]) << "frame " << k;
    }
    EXPECT_TRUE(messages_.empty());
    // Ticks walk through the frames of the current state and wrap around.
    EXPECT_EQ(button_.picture().png() ? *button_.picture().png() : PngImage(),
              strip.expectedFrames[0]);
    // Ticks 1 to 62 follow the first one, and 62 wraps to frame 62 mod 60 = 2.
    for (int tick = 1; tick < kFrames + 3; ++tick) {
        button_.OnTimer();
    }
    EXPECT_EQ(*button_.picture().png(), strip.expectedFrames[2]);
    // Auto-size keeps the button at one frame's size rather than the strip's 6360 rows.
    EXPECT_EQ(button_.size(), QSize(kW, kH));

    button_.SetOverPict(strip.image);  // the setter cuts its own state at once
    EXPECT_EQ(button_.overFrames().size(), static_cast<std::size_t>(kFrames));
}

TEST_F(ImageButtonTest, AStripThatDoesNotFitShowsTheSizeMessageOnceAndCutsNothing) {
    button_.SetFramesCount(kFrames);
    // 6000 rows are not 106 * 60 = 6360, so the strip cannot be cut into 60 frames.
    button_.UpPict() = solid(kW, 6000, qRgba(9, 9, 9, 255));
    button_.OnTimer();
    // The second tick checks that the same mismatch is not reported again.
    button_.OnTimer();
    ASSERT_EQ(messages_.size(), 1u);
    // The caption gives the picture's size first and then the size a 60-frame strip would need.
    EXPECT_EQ(messages_[0].caption, "255x6000; 255x6360");
    EXPECT_EQ(messages_[0].text,
              QString::fromUtf8("Wymiarowości się nie zgadzają w \"StartBtn\"."));
    EXPECT_TRUE(button_.upFrames().empty());
    EXPECT_EQ(button_.picture().height(), 6000);  // the plain picture is shown
}

TEST_F(ImageButtonTest, PicturesOfTheButtonsSizeOrOfAnotherKindHaveNoFrames) {
    button_.SetFramesCount(kFrames);
    giveSolidPictures();
    QImage bitmap(kW, kH * kFrames, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    button_.DisPict() = Picture(bitmap);  // not a PNG: never cut, never a message
    // 61 ticks bring the frame counter to 61 mod 60 = 1, even though no state has frames.
    for (int tick = 0; tick < kFrames + 1; ++tick) {
        button_.OnTimer();
    }
    EXPECT_TRUE(button_.upFrames().empty());
    EXPECT_TRUE(button_.disFrames().empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(button_.currentFrame(), 1u);  // still cycles through 60
    EXPECT_EQ(shownColour(button_), qRgb(255, 0, 0));
}

TEST_F(ImageButtonTest, FramesCountZeroKeepsTheCutFrames) {
    const Strip strip = makeStrip();
    button_.SetFramesCount(kFrames);
    button_.SetUpPict(strip.image);
    button_.OnTimer();
    button_.OnTimer();
    ASSERT_EQ(button_.currentFrame(), 2u);
    // A count of 0 is stored as 1, and the current frame is reset, while the 60 frames already cut
    // stay in place.
    button_.SetFramesCount(0);
    EXPECT_EQ(button_.FramesCount(), 1u);
    EXPECT_EQ(button_.currentFrame(), 0u);
    EXPECT_TRUE(button_.framesBuilt());
    EXPECT_EQ(button_.upFrames().size(), static_cast<std::size_t>(kFrames));
    // With one frame the tick wraps 0 + 1 mod 1 back to 0, so frame 0 of the cut strip stays on
    // screen.
    button_.OnTimer();
    EXPECT_EQ(*button_.picture().png(), strip.expectedFrames[0]);
    EXPECT_EQ(button_.currentFrame(), 0u);
}

TEST_F(ImageButtonTest, FollowsTheLeftButtonAndTheMouse) {
    giveSolidPictures();
    int clicks = 0;
    QObject::connect(&button_, &TImgBtn::clicked, [&clicks] { ++clicks; });

    enter();
    EXPECT_EQ(button_.visualState(), TImgBtn::vsOver);
    EXPECT_EQ(shownColour(button_), qRgb(0, 255, 0));

    send(QEvent::MouseButtonPress, Qt::RightButton);  // a right press changes nothing
    EXPECT_EQ(button_.visualState(), TImgBtn::vsOver);
    EXPECT_FALSE(button_.pressed());

    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(button_.visualState(), TImgBtn::vsDown);
    EXPECT_TRUE(button_.pressed());
    EXPECT_EQ(shownColour(button_), qRgb(0, 0, 255));
    // Leave and enter events arriving while the left button is held leave the down picture
    // showing.
    leave();  // moving while held changes nothing
    enter();
    EXPECT_EQ(button_.visualState(), TImgBtn::vsDown);
    EXPECT_EQ(shownColour(button_), qRgb(0, 0, 255));

    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(button_.visualState(), TImgBtn::vsUp);  // up, though the mouse is still over it
    EXPECT_EQ(shownColour(button_), qRgb(255, 0, 0));
    EXPECT_FALSE(button_.pressed());
    EXPECT_EQ(clicks, 1);

    send(QEvent::MouseButtonPress, Qt::LeftButton);
    // A right release only clears the pressed flag; the button keeps its down state and picture.
    send(QEvent::MouseButtonRelease, Qt::RightButton);  // clears pressed, picture unchanged
    EXPECT_FALSE(button_.pressed());
    EXPECT_EQ(button_.visualState(), TImgBtn::vsDown);
    EXPECT_EQ(shownColour(button_), qRgb(0, 0, 255));
}

TEST_F(ImageButtonTest, SetEnabledShowsThePlainPicturesAndADisabledButtonIgnoresTheMouse) {
    const Strip strip = makeStrip();
    button_.SetFramesCount(kFrames);
    giveSolidPictures();
    button_.UpPict() = strip.image;
    button_.OnTimer();
    button_.OnTimer();
    ASSERT_EQ(button_.upFrames().size(), static_cast<std::size_t>(kFrames));

    // Disabling shows the plain grey picture even though the up strip was already cut into frames.
    button_.SetEnabled(false);
    EXPECT_EQ(button_.visualState(), TImgBtn::vsDisabled);
    EXPECT_FALSE(button_.isEnabled());
    EXPECT_EQ(shownColour(button_), qRgb(128, 128, 128));
    enter();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(button_.visualState(), TImgBtn::vsDisabled);
    EXPECT_FALSE(button_.pressed());
    // A tick while disabled must not replace the grey picture with an animation frame.
    button_.OnTimer();
    EXPECT_EQ(shownColour(button_), qRgb(128, 128, 128));

    button_.SetEnabled(true);  // the plain strip, not a frame
    EXPECT_EQ(button_.visualState(), TImgBtn::vsUp);
    // Re-enabling shows the whole up strip, 106 * 60 rows high, rather than one cut frame.
    EXPECT_EQ(button_.picture().height(), kH * kFrames);
    EXPECT_TRUE(button_.Enabled());
}

TEST_F(ImageButtonTest, TheShippedStartStripsPlayAsSixtyFrames) {
    initImageResources();
    const TPngPack pack(QStringLiteral("1"));
    button_.SetFramesCount(kFrames);
    // Pack images 53, 54 and 55 are the disabled, up and over pictures, checked both for base 0
    // and for base 100. The up picture also serves as the down picture.
    for (const int base : {0, 100}) {
        PngImage disabled;
        PngImage up;
        PngImage over;
        pack.GetImage(base + 53, disabled);
        pack.GetImage(base + 54, up);
        pack.GetImage(base + 55, over);
        button_.DisPict() = disabled;
        button_.UpPict() = up;
        button_.DownPict() = up;
        button_.OverPict() = over;
        button_.SetFramesCount(kFrames);  // cut again on the next tick
        button_.OnTimer();
        EXPECT_EQ(button_.upFrames().size(), static_cast<std::size_t>(kFrames));
        EXPECT_EQ(button_.overFrames().size(), static_cast<std::size_t>(kFrames));
        EXPECT_TRUE(button_.disFrames().empty());
        EXPECT_TRUE(messages_.empty());
        // The light sweep changes the colours from frame to frame.
        EXPECT_NE(*button_.upFrames()[10].png(), *button_.upFrames()[0].png());
        EXPECT_EQ(button_.size(), QSize(kW, kH));
    }
}

}  // namespace
}  // namespace valmora

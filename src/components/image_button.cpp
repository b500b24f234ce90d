/*
 * Implements a button drawn from four state pictures and animated on its own timer. On the first
 * tick after construction or after SetFramesCount, preprocess cuts each state's picture into a
 * list of ready frames. Every tick then shows the frame at currentFrame_ for visualState_ and
 * advances that index, which all four states share. Mouse handlers change visualState_ and
 * pressed_ and show the new state at once, without waiting for the next tick. A strip whose size
 * does not fit the control is reported through the replaceable message hook.
 */
#include "image_button.h"

#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace valmora {

namespace {

void showPlainMessageBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

// A function-local static, so the default hook exists on first use and setButtonMessageHook
// replaces it in place.
ButtonMessageHook& messageHook() {
    static ButtonMessageHook hook = showPlainMessageBox;
    return hook;
}

}  // namespace

ButtonMessageHook setButtonMessageHook(ButtonMessageHook hook) {
    ButtonMessageHook previous = std::move(messageHook());
    // An empty hook would throw when called, so it is replaced by the plain message box instead of
    // being stored.
    messageHook() = hook ? std::move(hook) : ButtonMessageHook(showPlainMessageBox);
    return previous;
}

// The timer is parented to the button and starts at the default 1000 ms; its first tick cuts the
// frames.
TImgBtn::TImgBtn(QWidget* owner) : QWidget(owner), animationTimer_(new QTimer(this)) {
    animationTimer_->setInterval(static_cast<int>(interval_));
    connect(animationTimer_, &QTimer::timeout, this, &TImgBtn::OnTimer);
    animationTimer_->start();
}

TImgBtn::~TImgBtn() {
    animationTimer_->stop();
}

void TImgBtn::SetAutoSize(bool value) {
    autoSize_ = value;
    // Resizes only when a picture is shown; turning AutoSize off leaves the current size.
    if (autoSize_ && !displayed_.isEmpty()) {
        resize(displayed_.size());
    }
}

void TImgBtn::showPicture(const Picture& picture) {
    // The timer shows the state's picture again on every tick; a picture that is already shown
    // costs no repaint (Start ticks every 30 ms, also while it shows its single disabled look).
    const bool changed = displayed_ != picture;
    if (changed) {
        displayed_ = picture;
    }
    if (autoSize_ && !displayed_.isEmpty()) {
        resize(displayed_.size());
    }
    if (changed) {
        update();
    }
}

void TImgBtn::SetEnabled(bool value) {
    if (value) {
        // The plain picture shows until the next tick replaces it with the state's current frame.
        showPicture(upPict_);
        visualState_ = vsUp;
    } else {
        showPicture(disPict_);
        visualState_ = vsDisabled;
    }
    update();
    // MouseDown tests enabledStorage_, while the other handlers test isEnabled(); setting both
    // here keeps them in step.
    setEnabled(value);
    enabledStorage_ = value;
}

void TImgBtn::SetFramesCount(std::uint32_t count) {
    // Resets the index so it stays below the new count. A count of 0 keeps framesBuilt_, so lists
    // cut for the old count remain; statePicture still finds frame 0 in them.
    currentFrame_ = 0;
    if (count != 0) {
        framesCount_ = count;
        framesBuilt_ = false;
    } else {
        framesCount_ = 1;
    }
}

void TImgBtn::SetInterval(std::uint32_t milliseconds) {
    interval_ = milliseconds;
    if (milliseconds == 0) {
        // A zero period would fire on every pass of the event loop; the button then rests.
        animationTimer_->stop();
        return;
    }
    // QTimer takes an int, so the period is clamped: 3000000000 ms becomes 2147483647. start()
    // also restarts a timer that a zero period stopped.
    animationTimer_->start(static_cast<int>(std::min<std::uint32_t>(milliseconds, INT32_MAX)));
}

void TImgBtn::SetOverPict(const Picture& picture) {
    overPict_ = picture;
    preprocess(picture, overFrames_);
}

void TImgBtn::SetDownPict(const Picture& picture) {
    downPict_ = picture;
    preprocess(picture, downFrames_);
}

void TImgBtn::SetUpPict(const Picture& picture) {
    upPict_ = picture;
    preprocess(picture, upFrames_);
}

void TImgBtn::SetDisPict(const Picture& picture) {
    disPict_ = picture;
    preprocess(picture, disFrames_);
}

void TImgBtn::preprocess(const Picture& source, std::vector<Picture>& frames) {
    // Clearing first means any early return leaves the state with no frames, and statePicture then
    // falls back to the plain picture.
    frames.clear();
    if (source.isEmpty()) {
        return;
    }
    // The cut uses the control's size at the time of the call, so resizing the button afterwards
    // does not cut again.
    const int w = width();
    const int h = height();
    if (source.width() == w && source.height() == h) {
        return;  // a single picture of the button's size is shown as it is
    }
    // Only PNG pictures are cut; a picture of another kind stays plain.
    const PngImage* strip = source.png();
    if (strip == nullptr) {
        return;
    }
    // Widened to 64 bits so that the frame count times the height cannot overflow. For example, a
    // 40x20 button with 3 frames needs a 40x60 strip.
    const std::uint64_t stripHeight = std::uint64_t{framesCount_} * static_cast<std::uint64_t>(h);
    if (strip->width() != w || static_cast<std::uint64_t>(strip->height()) != stripHeight) {
        const QString caption = QStringLiteral("%1x%2; %3x%4")
                                    .arg(strip->width())
                                    .arg(strip->height())
                                    .arg(w)
                                    .arg(stripHeight);
        // The dimensions do not match in the named button.
        const QString text =
            QString::fromUtf8("Wymiarowości się nie zgadzają w \"%1\".").arg(objectName());
        messageHook()(caption, text);
        return;
    }

    // Cropping a copy of the strip keeps the top band with its alpha plane as frame 0.
    PngImage frame = *strip;
    frame.cropTopLeft(w, h);
    frames.reserve(framesCount_);
    frames.emplace_back(frame);
    // Three colour bytes per pixel; the alpha plane is not touched by the deltas.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    for (std::uint32_t k = 1; k < framesCount_; ++k) {
        // Each later band holds the change from the frame before; the alpha stays frame 0's.
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = frame.colorRow(y);
            const std::uint8_t* delta = strip->colorRow(static_cast<int>(k) * h + y);
            for (std::size_t i = 0; i < rowBytes; ++i) {
                // Frame k is frame k-1 XOR band k. The running frame is copied into the list after
                // each band, so the deltas accumulate.
                row[i] ^= delta[i];
            }
        }
        frames.emplace_back(frame);
    }
}

const Picture* TImgBtn::statePicture(std::int32_t state) const {
    const std::vector<Picture>* frames = nullptr;
    const Picture* plain = nullptr;
    switch (state) {
        case vsDisabled:
            frames = &disFrames_;
            plain = &disPict_;
            break;
        case vsDown:
            frames = &downFrames_;
            plain = &downPict_;
            break;
        case vsOver:
            frames = &overFrames_;
            plain = &overPict_;
            break;
        case vsUp:
            frames = &upFrames_;
            plain = &upPict_;
            break;
        default:
            return nullptr;
    }
    // A list cut for a larger count than the current one still has the frame; a shorter one
    // (never produced by the cutting rules) falls back to the plain picture.
    if (currentFrame_ < frames->size()) {
        return &(*frames)[currentFrame_];
    }
    return plain;
}

void TImgBtn::showState(std::int32_t state) {
    if (const Picture* shown = statePicture(state)) {
        showPicture(*shown);
    }
}

void TImgBtn::OnTimer() {
    if (!framesBuilt_) {
        // Set first: ticks that arrive while a size message is open must not cut again.
        framesBuilt_ = true;
        preprocess(overPict_, overFrames_);
        preprocess(downPict_, downFrames_);
        preprocess(upPict_, upFrames_);
        preprocess(disPict_, disFrames_);
    }
    showState(visualState_);
    // framesCount_ is never 0, since SetFramesCount turns 0 into 1; with 3 frames the index runs
    // 0, 1, 2, 0.
    currentFrame_ = (currentFrame_ + 1) % framesCount_;
}

void TImgBtn::OnMouseEnter() {
    // While the button is held, crossing its edge does not replace the down look.
    if (!isEnabled() || pressed_) {
        return;
    }
    showState(vsOver);
    visualState_ = vsOver;
}

void TImgBtn::OnMouseLeave() {
    if (!isEnabled() || pressed_) {
        return;
    }
    showState(vsUp);
    visualState_ = vsUp;
}

void TImgBtn::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // mouseDown is emitted for every button and in every state; only the left button changes the
    // look.
    if (button == Qt::LeftButton && enabledStorage_) {
        showState(vsDown);
        pressed_ = true;
        visualState_ = vsDown;
    }
    emit mouseDown(button, shift, x, y);
}

void TImgBtn::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (button == Qt::LeftButton && isEnabled()) {
        showState(vsUp);
        visualState_ = vsUp;
    }
    // Cleared for any button, so the over and up handling resumes after any release.
    pressed_ = false;
    emit mouseUp(button, shift, x, y);
}

void TImgBtn::paintEvent(QPaintEvent*) {
    if (displayed_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // Drawn at the picture's own size from the top-left corner, not stretched to the control.
    displayed_.draw(painter, QRect(QPoint(0, 0), displayed_.size()));
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Qt delivers the release to the widget that got the press, so this flag records where a
        // left press began.
        leftDownInside_ = true;
    }
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
    event->accept();
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A click needs a left press here and a release inside the rectangle: pressing at (5,5) and
    // releasing at (-3,5) emits no click.
    const bool click = event->button() == Qt::LeftButton && leftDownInside_ && rect().contains(at);
    if (event->button() == Qt::LeftButton) {
        leftDownInside_ = false;
    }
    MouseUp(event->button(), event->modifiers(), at.x(), at.y());
    event->accept();
    // Emitted after MouseUp, so handlers of clicked already see the up look.
    if (click && isEnabled()) {
        emit clicked();
    }
}

void TImgBtn::enterEvent(QEnterEvent* event) {
    OnMouseEnter();
    QWidget::enterEvent(event);
}

void TImgBtn::leaveEvent(QEvent* event) {
    OnMouseLeave();
    QWidget::leaveEvent(event);
}

}  // namespace valmora

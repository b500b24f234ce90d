#pragma once

#include "picture.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace valmora {

// Shows a message box with `caption` and `text`, no owner window, no icon and an OK button
// only. Replaceable so that a program without a screen (or a test) can take the message.
using ButtonMessageHook = std::function<void(const QString& caption, const QString& text)>;
// Installs `hook` (an empty one restores the message box) and returns the previous hook.
ButtonMessageHook setButtonMessageHook(ButtonMessageHook hook);

// A button drawn entirely from pictures: one for each of the states normal (up), under the
// mouse (over), held down and disabled. A state picture may be a vertical strip of equally sized
// frames stored in delta form: the first band is the first frame, every later band holds the
// XOR of a frame's colour bytes with those of the frame before it. The button cuts such a strip
// into ready frames once and plays the frames of its current state on its own timer.
class TImgBtn : public QWidget {
    Q_OBJECT

  public:
    enum VisualState : std::int32_t { vsDisabled = 0, vsDown = 1, vsOver = 2, vsUp = 3 };

    explicit TImgBtn(QWidget* owner = nullptr);
    ~TImgBtn() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    bool Enabled() const { return enabledStorage_; }
    // Shows the plain up picture (enabled) or the plain disabled picture and enables or disables
    // the control. Use this rather than QWidget::setEnabled.
    void SetEnabled(bool value);

    std::uint32_t FramesCount() const { return framesCount_; }
    // 0 keeps one frame and the frames already cut; any other count has every state cut again on
    // the next tick.
    void SetFramesCount(std::uint32_t count);

    std::uint32_t Interval() const { return interval_; }
    // Timer period in milliseconds; 0 holds the timer still.
    void SetInterval(std::uint32_t milliseconds);

    // The button's own picture objects. Copying into them changes that state's plain picture at
    // once without cutting frames; the next cut happens on the first tick after construction or
    // after SetFramesCount.
    Picture& OverPict() { return overPict_; }
    Picture& DownPict() { return downPict_; }
    Picture& UpPict() { return upPict_; }
    Picture& DisPict() { return disPict_; }
    const Picture& OverPict() const { return overPict_; }
    const Picture& DownPict() const { return downPict_; }
    const Picture& UpPict() const { return upPict_; }
    const Picture& DisPict() const { return disPict_; }

    // Copy the picture into the state's picture object and cut that state's frames at once.
    void SetOverPict(const Picture& picture);
    void SetDownPict(const Picture& picture);
    void SetUpPict(const Picture& picture);
    void SetDisPict(const Picture& picture);

    // The displayed picture. Showing one makes the control take its size when AutoSize is on.
    const Picture& picture() const { return displayed_; }
    void showPicture(const Picture& picture);

    VisualState visualState() const { return visualState_; }
    std::uint32_t currentFrame() const { return currentFrame_; }
    bool pressed() const { return pressed_; }
    bool framesBuilt() const { return framesBuilt_; }
    const std::vector<Picture>& overFrames() const { return overFrames_; }
    const std::vector<Picture>& downFrames() const { return downFrames_; }
    const std::vector<Picture>& upFrames() const { return upFrames_; }
    const std::vector<Picture>& disFrames() const { return disFrames_; }
    QTimer* animationTimer() const { return animationTimer_; }

    // Handlers; the Qt events of the control call them, and they may be called directly.
    void OnTimer();
    void OnMouseEnter();
    void OnMouseLeave();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  signals:
    // Left button pressed and released over the control.
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void preprocess(const Picture& source, std::vector<Picture>& frames);
    // The frame at currentFrame of the state's frames, else the state's plain picture; null for
    // a value that is no state.
    const Picture* statePicture(std::int32_t state) const;
    void showState(std::int32_t state);

    Picture overPict_;
    Picture downPict_;
    Picture upPict_;
    Picture disPict_;
    bool pressed_ = false;
    bool enabledStorage_ = true;
    bool framesBuilt_ = false;
    QTimer* animationTimer_ = nullptr;
    std::uint32_t framesCount_ = 1;
    std::uint32_t currentFrame_ = 0;
    std::uint32_t interval_ = 1000;
    std::vector<Picture> overFrames_;
    std::vector<Picture> downFrames_;
    std::vector<Picture> upFrames_;
    std::vector<Picture> disFrames_;
    VisualState visualState_ = vsUp;

    Picture displayed_;
    bool autoSize_ = false;
    bool leftDownInside_ = false;
};

}  // namespace valmora

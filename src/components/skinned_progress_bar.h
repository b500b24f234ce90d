#pragma once

#include "png_image.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace valmora {

enum TProgressDirection : std::int32_t {
    pdLeftToRight = 0,
    pdRightToLeft = 1,
    pdBottomToTop = 2,
    pdTopToBottom = 3,
};

// What one paint of the bar draws, worked out from its size and properties.
struct ProgressGeometry {
    bool filled = false;  // Position > Min and Max > Min
    int fillLength = 0;   // along the bar's axis, 0 … axis length
    QRect fill;           // part of the Bar copied over the Background
    bool peak = false;    // Peak drawn (also needs a non-empty Peak image)
    QRect peakRect;       // where the Peak is drawn, stretched when its size differs
};

// Fill length L = (position − min) × axis / (max − min), truncated toward zero and held to
// 0 … axis. Exact for every 64-bit value.
int progressFillLength(std::int64_t position, std::int64_t min, std::int64_t max, int axis);
ProgressGeometry progressGeometry(TProgressDirection direction, QSize size, std::int64_t position,
                                  std::int64_t min, std::int64_t max, QSize peakSize,
                                  QPoint peakOffset);

// A windowless progress bar drawn entirely from images: the Background is the empty bar, the
// part of the Bar that matches the position is laid over it, a Peak marks the moving end of the
// fill and a Decoration lies over everything. Every paint is composed off screen and then put
// on the screen in one step, so a half-drawn bar is never seen.
class TALProgressBar : public QWidget {
    Q_OBJECT

  public:
    explicit TALProgressBar(QWidget* owner = nullptr);
    ~TALProgressBar() override;

    TProgressDirection Direction() const { return direction_; }
    const PngImage& Background() const { return background_; }
    const PngImage& Bar() const { return bar_; }
    const PngImage& Decoration() const { return decoration_; }
    const PngImage& Peak() const { return peak_; }
    int DecorationOffsetX() const { return decorationOffsetX_; }
    int DecorationOffsetY() const { return decorationOffsetY_; }
    int PeakOffsetX() const { return peakOffsetX_; }
    int PeakOffsetY() const { return peakOffsetY_; }
    std::int64_t Min() const { return min_; }
    std::int64_t Max() const { return max_; }
    std::int64_t Position() const { return position_; }

    // The Background and the Bar lose their alpha; setting the Background gives the control its
    // size. Every setter repaints at once; none checks or clamps its value.
    void SetBackground(const PngImage& image);
    void SetBar(const PngImage& image);
    void SetDecoration(const PngImage& image);
    void SetPeak(const PngImage& image);
    void SetDecorX(int offset);
    void SetDecorY(int offset);
    void SetPeakX(int offset);
    void SetPeakY(int offset);
    void SetMin(std::int64_t value);
    void SetMax(std::int64_t value);
    void SetPosition(std::int64_t value);
    void SetProgressDirection(TProgressDirection direction);

    // Has the control composed off screen and put on the screen with the window's next paint:
    // a pass moves the bar thousands of times a second, the screen shows one frame of them.
    void Paint();
    // The composition of the present properties.
    const QImage& offscreen() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void compose() const;

    PngImage bar_;
    PngImage background_;
    PngImage peak_;
    PngImage decoration_;
    // The Background, Peak and Decoration as drawable images, converted once when set: a pass
    // moves the bar thousands of times.
    QImage backgroundImage_;
    QImage peakImage_;
    QImage decorationImage_;
    mutable QImage offscreen_;
    mutable bool composed_ = false;  // offscreen_ shows the present properties
    int peakOffsetX_ = 0;
    int peakOffsetY_ = 0;
    int decorationOffsetX_ = 0;
    int decorationOffsetY_ = 0;
    std::int64_t position_ = 0;
    std::int64_t min_ = 0;
    std::int64_t max_ = 100;
    TProgressDirection direction_ = pdLeftToRight;
};

}  // namespace valmora

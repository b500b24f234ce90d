/*
 * Lays out and draws a progress bar made only of images. progressFillLength and progressGeometry
 * are free functions that turn the position, range, size and direction into a fill rectangle and a
 * peak rectangle. Each setter stores its value and calls Paint, which only marks the composition
 * stale and asks Qt for a repaint, so many changes between two paints cost one composition.
 * paintEvent calls offscreen(), which recomposes at most once per stale state: the Background
 * first, then the Bar pixels inside the fill, then the Peak and the Decoration blended on top.
 */
#include "skinned_progress_bar.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace valmora {

namespace {

// Wide enough for the product of any 64-bit difference and an axis length.
__extension__ typedef __int128 WideInt;

// A rectangle given by its edges, right and bottom exclusive.
QRect edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// A position at or below Min, or a Max not above Min, gives 0, which also keeps range from ever
// being zero. Example: position 30, Min 10, Max 110, axis 200 gives 20 × 200 / 100 = 40; position
// 500 gives 980, held to 200.
int progressFillLength(std::int64_t position, std::int64_t min, std::int64_t max, int axis) {
    if (!(position > min && max > min) || axis <= 0) {
        return 0;
    }
    // Both differences can exceed the 64-bit range (Min = INT64_MIN, Max = INT64_MAX), and their
    // product with the axis can exceed it by far more.
    const WideInt done = WideInt{position} - min;
    const WideInt range = WideInt{max} - min;
    const WideInt length = done * axis / range;
    // Held to the axis before narrowing, so a position far beyond Max fills the bar instead of
    // wrapping into a negative length.
    return length > axis ? axis : static_cast<int>(length);
}

// The fill starts at the edge where the direction begins and ends at the fill length. The peak is
// centred on the moving end and across the bar, then shifted by peakOffset. Example: left to
// right, 200 × 20, length 40, a 10 × 30 peak and no offset give fill (0, 0, 40, 20) and peak edges
// 35, -5, 45, 25.
ProgressGeometry progressGeometry(TProgressDirection direction, QSize size, std::int64_t position,
                                  std::int64_t min, std::int64_t max, QSize peakSize,
                                  QPoint peakOffset) {
    ProgressGeometry geometry;
    const int w = size.width();
    const int h = size.height();
    // An unfilled bar keeps fillLength 0 and both rectangles empty.
    geometry.filled = position > min && max > min;
    if (!geometry.filled) {
        return geometry;
    }
    const bool vertical = direction == pdBottomToTop || direction == pdTopToBottom;
    const int length = progressFillLength(position, min, max, vertical ? h : w);
    geometry.fillLength = length;
    // A full bar has no moving end, so no Peak is drawn.
    geometry.peak = position < max;
    const int pw = peakSize.width();
    const int ph = peakSize.height();
    const int px = peakOffset.x();
    const int py = peakOffset.y();
    switch (direction) {
        case pdRightToLeft:
            geometry.fill = edges(w - length, 0, w, h);
            geometry.peakRect = edges(w - length - pw / 2 + px, (h - ph) / 2 + py,
                                      w - length + pw / 2 + px, (ph + h) / 2 + py);
            break;
        case pdBottomToTop:
            geometry.fill = edges(0, h - length, w, h);
            geometry.peakRect = edges((w - pw) / 2 + px, h - length - ph / 2 + py,
                                      (pw + w) / 2 + px, h - length + ph / 2 + py);
            break;
        case pdTopToBottom:
            geometry.fill = edges(0, 0, w, length);
            geometry.peakRect = edges((w - pw) / 2 + px, length - ph / 2 + py, (pw + w) / 2 + px,
                                      length + ph / 2 + py);
            break;
        case pdLeftToRight:
        // Any direction value outside the four named ones is laid out left to right.
        default:
            geometry.fill = edges(0, 0, length, h);
            geometry.peakRect = edges(length - pw / 2 + px, (h - ph) / 2 + py, length + pw / 2 + px,
                                      (ph + h) / 2 + py);
            break;
    }
    return geometry;
}

// The bar owns every pixel it paints, so Qt need not erase it first. The black buffer matches the
// starting size, so the bar can be painted before any Background is set.
TALProgressBar::TALProgressBar(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 20);
    offscreen_ = QImage(200, 20, QImage::Format_RGB32);
    offscreen_.fill(Qt::black);
}

TALProgressBar::~TALProgressBar() = default;

// The Background is drawn at its own size from the origin. Because it also sets the widget's size,
// it normally covers the whole buffer.
void TALProgressBar::SetBackground(const PngImage& image) {
    background_ = image;
    background_.removeAlpha();
    backgroundImage_ = background_.toQImage();
    resize(background_.width(), background_.height());
    Paint();
}

// compose copies only the Bar's colour rows, so it needs no QImage form.
void TALProgressBar::SetBar(const PngImage& image) {
    bar_ = image;
    bar_.removeAlpha();
    Paint();
}

void TALProgressBar::SetDecoration(const PngImage& image) {
    decoration_ = image;
    decorationImage_ = decoration_.toQImage();
    Paint();
}

void TALProgressBar::SetPeak(const PngImage& image) {
    peak_ = image;
    peakImage_ = peak_.toQImage();
    Paint();
}

void TALProgressBar::SetDecorX(int offset) {
    decorationOffsetX_ = offset;
    Paint();
}

void TALProgressBar::SetDecorY(int offset) {
    decorationOffsetY_ = offset;
    Paint();
}

void TALProgressBar::SetPeakX(int offset) {
    peakOffsetX_ = offset;
    Paint();
}

void TALProgressBar::SetPeakY(int offset) {
    peakOffsetY_ = offset;
    Paint();
}

void TALProgressBar::SetMin(std::int64_t value) {
    min_ = value;
    Paint();
}

void TALProgressBar::SetMax(std::int64_t value) {
    max_ = value;
    Paint();
}

void TALProgressBar::SetPosition(std::int64_t value) {
    position_ = value;
    Paint();
}

void TALProgressBar::SetProgressDirection(TProgressDirection direction) {
    direction_ = direction;
    Paint();
}

// const so that offscreen() can call it; the buffer it writes is mutable. A changed widget size
// gives a new black buffer.
void TALProgressBar::compose() const {
    if (offscreen_.size() != size()) {
        offscreen_ = QImage(size(), QImage::Format_RGB32);
        offscreen_.fill(Qt::black);
    }
    // An empty widget size gives a null image, which cannot be painted on.
    if (offscreen_.isNull()) {
        return;
    }
    QPainter painter(&offscreen_);
    drawBlended(painter, backgroundImage_, QRect(0, 0, background_.width(), background_.height()));
    // Ended here and begun again below, so the painter's drawing and the direct pixel writes
    // happen one after the other.
    painter.end();

    const ProgressGeometry geometry =
        progressGeometry(direction_, size(), position_, min_, max_,
                         QSize(peak_.width(), peak_.height()), QPoint(peakOffsetX_, peakOffsetY_));
    if (geometry.filled) {
        // A straight copy of the Bar's pixels inside the filled rectangle.
        const QRect copied =
            geometry.fill & offscreen_.rect() & QRect(0, 0, bar_.width(), bar_.height());
        // QRect's bottom and right are inclusive, hence <=.
        for (int y = copied.top(); y <= copied.bottom() && !copied.isEmpty(); ++y) {
            auto* target = reinterpret_cast<QRgb*>(offscreen_.scanLine(y));
            const std::uint8_t* source = bar_.colorRow(y);
            for (int x = copied.left(); x <= copied.right(); ++x) {
                // The Bar stores blue, green, red, while qRgb takes red, green, blue and sets
                // alpha to 255.
                target[x] = qRgb(source[x * 3 + 2], source[x * 3 + 1], source[x * 3 + 0]);
            }
        }
    }
    painter.begin(&offscreen_);
    // The Peak goes over the Bar's end. The Decoration goes last, at its own size and offset, over
    // everything.
    if (geometry.filled && geometry.peak && !peak_.isEmpty()) {
        drawBlended(painter, peakImage_, geometry.peakRect);
    }
    if (!decoration_.isEmpty()) {
        drawBlended(painter, decorationImage_,
                    QRect(decorationOffsetX_, decorationOffsetY_, decoration_.width(),
                          decoration_.height()));
    }
}

// Qt merges repeated update() calls into one paint event.
void TALProgressBar::Paint() {
    composed_ = false;
    update();
}

const QImage& TALProgressBar::offscreen() const {
    if (!composed_) {
        compose();
        composed_ = true;
    }
    return offscreen_;
}

// Composes only if a property changed since the last composition.
void TALProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, offscreen());
}

}  // namespace valmora

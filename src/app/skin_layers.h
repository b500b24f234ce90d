#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <vector>

class QWidget;

namespace valmora {

class PngImage;
class TImgBtn;
struct MainControls;

// The skin as the background layer hands it to the window system: 32-bit premultiplied
// pixels, each colour channel C·A/255 rounded to the nearest whole number.
QImage premultipliedSkin(const PngImage& skin);

// The pixels of a button's shown picture that are fully transparent, in the button's own
// coordinates and clipped to its rectangle; empty unless the picture is a PNG image with
// partial transparency.
QRegion transparentPixels(const TImgBtn& button);

// The foreground layer's shape: the news panel's rectangle, then the rectangle of every visible
// control in creation order (the skin picture excepted), with the fully transparent pixels of
// each image button's picture toggled out.
QRegion foregroundRegion(const MainControls& controls);

// `region` with the rectangle of every visible control of `controls` added in their order, and the
// fully transparent pixels of each image button's picture toggled out: the shape of a foreground
// layer (`skin`, the control that shows the skin, stays out).
QRegion addControlsToRegion(QRegion region, const std::vector<QWidget*>& controls,
                            const QWidget* skin = nullptr);

// One byte per pixel of a window of `size`: non-zero where a visible control with a non-zero
// tag that is no image button lies (labels and progress bars), where a press drags the window.
QImage buildHitMask(QSize size, const std::vector<QWidget*>& controls);

// What a press at a point of a layer does.
enum class HitArea {
    Nowhere,  // the layer is disabled: presses and drags do nothing
    Caption,  // the press drags the window
    Client,   // the control under the point takes the press
};

HitArea backgroundHitTest(bool enabled);
HitArea foregroundHitTest(bool enabled, const QImage& hitMask, QPoint local);

}  // namespace valmora

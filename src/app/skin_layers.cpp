/*
 * Turns skin pictures and controls into what layered windows use. It gives premultiplied pixels to
 * draw, regions that shape a layer to its controls, and a per-pixel mask with hit tests that
 * decide whether a press drags the window. A region is built from control rectangles in list
 * order, and each image button's fully transparent pixels are then cut out with a symmetric
 * difference.
 */
#include "skin_layers.h"

#include "image_button.h"
#include "main_controls.h"
#include "png_image.h"
#include "skin_picture.h"

#include <cstdint>

namespace valmora {
namespace {

std::uint8_t premultiply(std::uint8_t colour, std::uint8_t alpha) {
    // Rounds C·A/255 to the nearest whole number by adding 127, about half of 255, before
    // dividing. Colour 200 with alpha 128 gives (25600+127)/255 = 100.
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

// The runs of alpha-0 pixels of rows 0 … height−1 as one-row rectangles, which is exactly the
// banded form a region is built from.
QRegion zeroAlphaRuns(const PngImage& image, int width, int height) {
    std::vector<QRect> runs;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* alpha = image.alphaRow(y);
        int x = 0;
        while (x < width) {
            if (alpha[x] != 0) {
                ++x;
                continue;
            }
            const int start = x;
            // Each longest run of zero alpha becomes one rectangle. For example, alphas 0 0 5 0 in
            // row 2 give (0,2,2,1) and (3,2,1,1).
            while (x < width && alpha[x] == 0) {
                ++x;
            }
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    // All runs go into the region in one call, instead of being united one at a time.
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

}  // namespace

QImage premultipliedSkin(const PngImage& skin) {
    QImage bitmap(skin.width(), skin.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < skin.height(); ++y) {
        const std::uint8_t* colour = skin.colorRow(y);
        const std::uint8_t* alpha = skin.alphaRow(y);
        auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < skin.width(); ++x) {
            // A picture without an alpha row counts as fully opaque.
            const std::uint8_t a = alpha ? alpha[x] : 255;
            // Source rows hold three bytes per pixel, blue first, so bgr[2] is red.
            const std::uint8_t* bgr = colour + 3 * x;
            out[x] =
                qRgba(premultiply(bgr[2], a), premultiply(bgr[1], a), premultiply(bgr[0], a), a);
        }
    }
    return bitmap;
}

QRegion transparentPixels(const TImgBtn& button) {
    const PngImage* png = button.picture().png();
    // Only a PNG picture with partial transparency and an alpha channel cuts out pixels. Any other
    // picture keeps the button's full rectangle.
    if (png == nullptr || !png->hasPartialTransparency() || !png->hasAlpha()) {
        return {};
    }
    // Clipped to the smaller of picture and button, so no run falls outside the button.
    return zeroAlphaRuns(*png, std::min(png->width(), button.width()),
                         std::min(png->height(), button.height()));
}

QRegion foregroundRegion(const MainControls& controls) {
    // Panel1's rectangle is the starting region, so the news panel's area belongs to the
    // foreground even where no control covers it.
    return addControlsToRegion(QRegion(controls.Panel1->geometry()), controls.inCreationOrder,
                               controls.background);
}

QRegion addControlsToRegion(QRegion region, const std::vector<QWidget*>& controls,
                            const QWidget* skin) {
    for (const QWidget* control : controls) {
        if (control->isHidden() || control == skin) {
            continue;
        }
        region += control->geometry();
        if (const auto* button = qobject_cast<const TImgBtn*>(control)) {
            // The transparent pixels are moved from button to layer coordinates by the button's
            // position, then toggled out of the rectangle just added.
            region ^= transparentPixels(*button).translated(button->pos());
        }
    }
    return region;
}

QImage buildHitMask(QSize size, const std::vector<QWidget*>& controls) {
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    const QRect window(QPoint(0, 0), size);
    for (const QWidget* control : controls) {
        // Image buttons are skipped even if they have a tag, so a press on one goes to the button.
        if (control->isHidden() || tag(control) == 0 || qobject_cast<const TImgBtn*>(control)) {
            continue;
        }
        // Clipped to the window, so the fill writes only inside the mask's rows and columns.
        const QRect area = control->geometry() & window;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            std::fill_n(mask.scanLine(y) + area.left(), area.width(), std::uint8_t{1});
        }
    }
    return mask;
}

HitArea backgroundHitTest(bool enabled) {
    return enabled ? HitArea::Caption : HitArea::Nowhere;
}

HitArea foregroundHitTest(bool enabled, const QImage& hitMask, QPoint local) {
    if (!enabled) {
        return HitArea::Nowhere;
    }
    // A point outside the mask counts as Client.
    if (hitMask.valid(local) && hitMask.constScanLine(local.y())[local.x()] != 0) {
        return HitArea::Caption;
    }
    return HitArea::Client;
}

}  // namespace valmora

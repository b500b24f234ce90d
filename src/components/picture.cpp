/*
 * Answers each Picture query by which alternative its variant holds: a PngImage, a QImage, or
 * nothing. An empty picture gives a width and height of 0 and a null QImage.
 */
#include "picture.h"

#include <QPainter>

namespace valmora {

int Picture::width() const {
    if (const auto* png = std::get_if<PngImage>(&image_)) {
        return png->width();
    }
    if (const auto* other = std::get_if<QImage>(&image_)) {
        return other->width();
    }
    return 0;
}

int Picture::height() const {
    if (const auto* png = std::get_if<PngImage>(&image_)) {
        return png->height();
    }
    if (const auto* other = std::get_if<QImage>(&image_)) {
        return other->height();
    }
    return 0;
}

QImage Picture::toQImage() const {
    if (const auto* png = std::get_if<PngImage>(&image_)) {
        return png->toQImage();
    }
    if (const auto* other = std::get_if<QImage>(&image_)) {
        // Returns the held QImage itself, whatever its format.
        return *other;
    }
    return {};
}

void Picture::draw(QPainter& painter, const QRect& target) const {
    if (const auto* png = std::get_if<PngImage>(&image_)) {
        png->draw(painter, target);
    } else if (const auto* other = std::get_if<QImage>(&image_); other && !other->isNull()) {
        painter.save();
        // Smooth scaling is used only when the image is stretched, and save/restore returns the
        // painter's hints to the caller.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != other->size());
        painter.drawImage(target, *other);
        painter.restore();
    }
}

}  // namespace valmora

/*
 * Holds a picture and a premultiplied copy, sizes the widget to the picture, and repaints only the
 * damaged part.
 */
#include "skin_picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace valmora {

void SkinPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    image_ = picture_.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An empty picture leaves the widget's size unchanged.
    if (!picture_.isEmpty()) {
        resize(picture_.size());
    }
    update();
}

void SkinPicture::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    // Only where the damaged area overlaps the image is drawn.
    const QRect area = event->rect() & image_.rect();
    painter.drawImage(area, image_, area);
}

}  // namespace valmora

#include "skin_picture.h"

#include <QPainter>

namespace valmora {

void SkinPicture::setPicture(const Picture& picture) {
    picture_ = picture;
    if (!picture_.isEmpty()) {
        resize(picture_.size());
    }
    update();
}

void SkinPicture::paintEvent(QPaintEvent*) {
    if (picture_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    picture_.draw(painter, QRect(QPoint(0, 0), picture_.size()));
}

}  // namespace valmora

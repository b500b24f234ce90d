#pragma once

#include "picture.h"

#include <QImage>
#include <QWidget>

namespace valmora {

// An image control: shows one picture at its top-left corner and takes the picture's size.
// The picture is converted for drawing once, when it is set: the skin lies behind every control
// and is painted again with each change of a label or bar.
class SkinPicture : public QWidget {
  public:
    explicit SkinPicture(QWidget* parent) : QWidget(parent) {}

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Picture picture_;
    QImage image_;  // the picture, premultiplied
};

}  // namespace valmora

#pragma once

#include "picture.h"

#include <QWidget>

namespace valmora {

// An image control: shows one picture at its top-left corner and takes the picture's size.
class SkinPicture : public QWidget {
  public:
    explicit SkinPicture(QWidget* parent) : QWidget(parent) {}

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Picture picture_;
};

}  // namespace valmora

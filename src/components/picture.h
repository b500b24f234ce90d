#pragma once

#include "png_image.h"

#include <QImage>
#include <QRect>

#include <variant>

class QPainter;

namespace valmora {

// An owned holder of one image of any kind: a PNG image (with its separate alpha plane) or any
// other raster image. Assigning or copying a Picture stores a copy of the image, so the giver
// keeps its own.
class Picture {
  public:
    Picture() = default;
    Picture(const PngImage& png) : image_(png) {}    // NOLINT: a picture of a PNG image
    Picture(const QImage& other) : image_(other) {}  // NOLINT: a picture of another kind

    bool isEmpty() const { return width() == 0 || height() == 0; }
    int width() const;
    int height() const;
    QSize size() const { return {width(), height()}; }

    // The PNG image held, or null when the picture holds none or an image of another kind.
    const PngImage* png() const { return std::get_if<PngImage>(&image_); }
    // The picture as a QImage (null when empty).
    QImage toQImage() const;
    // Draws the picture into `target`, blended by its alpha, stretched when the sizes differ.
    void draw(QPainter& painter, const QRect& target) const;
    void clear() { image_ = std::monostate{}; }

    // Same kind of image with the same pixels.
    friend bool operator==(const Picture& a, const Picture& b) { return a.image_ == b.image_; }
    friend bool operator!=(const Picture& a, const Picture& b) { return !(a == b); }

  private:
    std::variant<std::monostate, PngImage, QImage> image_;
};

}  // namespace valmora

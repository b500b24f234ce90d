#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

class QPainter;

namespace valmora {

// A true-colour image with 8 bits per channel: colour rows of three bytes per pixel in the
// order blue, green, red, and an optional 8-bit alpha plane kept apart from the colours.
// Decoding and drawing go through QImage; the planes are what the skinned controls work on.
class PngImage {
  public:
    PngImage() = default;

    // Decodes the PNG stream that starts at `position` in `buffer`, from its signature to its
    // IEND chunk, replacing the previous contents. Throws std::runtime_error when the bytes
    // there are no complete PNG stream or do not decode; the image is then left as it was.
    void loadFromBuffer(const QByteArray& buffer, std::size_t position = 0);
    // Decodes a whole PNG file held in memory (the same rules as loadFromBuffer).
    static PngImage fromPngData(const QByteArray& data);
    // Builds the planes from any QImage; the alpha plane exists when `image` has alpha.
    static PngImage fromQImage(const QImage& image);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    bool hasAlpha() const { return !alpha_.empty(); }

    // Row y of the colour plane: width() × 3 bytes, blue, green, red.
    std::uint8_t* colorRow(int y) { return colors_.data() + rowOffset(y) * 3; }
    const std::uint8_t* colorRow(int y) const { return colors_.data() + rowOffset(y) * 3; }
    // Row y of the alpha plane: width() bytes; null when the image has no alpha.
    std::uint8_t* alphaRow(int y) { return hasAlpha() ? alpha_.data() + rowOffset(y) : nullptr; }
    const std::uint8_t* alphaRow(int y) const {
        return hasAlpha() ? alpha_.data() + rowOffset(y) : nullptr;
    }

    // Cuts the image to `width` × `height`, keeping its top-left part. Sizes larger than the
    // image are clamped to it.
    void cropTopLeft(int width, int height);
    // Drops the alpha plane; the colours stay as they are and the image becomes opaque.
    void removeAlpha() { alpha_.clear(); }
    // True when some pixel is less than fully opaque.
    bool hasPartialTransparency() const;

    // The image as a non-premultiplied ARGB32 QImage (opaque RGB32 without alpha).
    QImage toQImage() const;
    // Draws the image into `target`, blended by its alpha and stretched when the sizes differ.
    void draw(QPainter& painter, const QRect& target) const;

    friend bool operator==(const PngImage& a, const PngImage& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.colors_ == b.colors_ &&
               a.alpha_ == b.alpha_;
    }
    friend bool operator!=(const PngImage& a, const PngImage& b) { return !(a == b); }

  private:
    std::size_t rowOffset(int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> colors_;
    std::vector<std::uint8_t> alpha_;
};

// Draws `image` into `target`, blended by its alpha and stretched when the sizes differ.
void drawBlended(QPainter& painter, const QImage& image, const QRect& target);

// Length of the complete PNG stream (signature to the end of IEND) that starts at `position`
// in `buffer`, or 0 when there is none.
std::size_t pngStreamLength(const QByteArray& buffer, std::size_t position);

}  // namespace valmora

/*
 * Converts between PNG data, QImage and PngImage's own layout: three colour bytes per pixel in
 * blue, green, red order, plus an optional one-byte-per-pixel alpha plane. pngStreamLength finds
 * where one PNG stream ends inside a larger buffer by walking its chunks. This lets loadFromBuffer
 * hand Qt's decoder exactly that stream, and fromQImage and toQImage convert pixel by pixel
 * through ARGB32.
 */
#include "png_image.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace valmora {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t readBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

// Returns 0 when the signature is missing, a chunk runs past the buffer, or no IEND chunk comes
// before the buffer ends.
std::size_t pngStreamLength(const QByteArray& buffer, std::size_t position) {
    const auto size = static_cast<std::size_t>(buffer.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.constData());
    if (position > size || size - position < sizeof kPngSignature ||
        std::memcmp(bytes + position, kPngSignature, sizeof kPngSignature) != 0) {
        return 0;
    }
    std::size_t at = position + sizeof kPngSignature;
    // Each chunk: length, type, data, CRC. The stream ends with the IEND chunk.
    while (size - at >= 12) {
        const std::size_t dataLength = readBigEndian32(bytes + at);
        const bool isEnd = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        // The data length is checked before advancing, so at never passes the buffer's end.
        if (dataLength > size - at - 12) {
            return 0;
        }
        at += 12 + dataLength;
        if (isEnd) {
            // The length runs from the signature through IEND's CRC: a stream at position 100 that
            // ends at 1100 gives 1000.
            return at - position;
        }
    }
    return 0;
}

void PngImage::loadFromBuffer(const QByteArray& buffer, std::size_t position) {
    const std::size_t length = pngStreamLength(buffer, position);
    if (length == 0) {
        throw std::runtime_error("No complete PNG image at offset " + std::to_string(position));
    }
    QImage decoded;
    const auto* start = reinterpret_cast<const uchar*>(buffer.constData()) + position;
    if (!decoded.loadFromData(start, static_cast<int>(length), "PNG")) {
        throw std::runtime_error("Cannot decode the PNG image at offset " +
                                 std::to_string(position));
    }
    *this = fromQImage(decoded);
}

PngImage PngImage::fromPngData(const QByteArray& data) {
    PngImage image;
    image.loadFromBuffer(data, 0);
    return image;
}

PngImage PngImage::fromQImage(const QImage& source) {
    PngImage image;
    if (source.isNull()) {
        return image;
    }
    // Converting first gives every scanline 32-bit QRgb pixels whatever the source format.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    image.width_ = argb.width();
    image.height_ = argb.height();
    const std::size_t pixels = static_cast<std::size_t>(image.width_) * image.height_;
    image.colors_.resize(pixels * 3);
    // The alpha plane is made only for sources with an alpha channel; the loop treats a null alpha
    // row as having no plane.
    if (source.hasAlphaChannel()) {
        image.alpha_.resize(pixels);
    }
    for (int y = 0; y < image.height_; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* colors = image.colorRow(y);
        std::uint8_t* alpha = image.alphaRow(y);
        for (int x = 0; x < image.width_; ++x) {
            colors[x * 3 + 0] = static_cast<std::uint8_t>(qBlue(line[x]));
            colors[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            colors[x * 3 + 2] = static_cast<std::uint8_t>(qRed(line[x]));
            if (alpha != nullptr) {
                alpha[x] = static_cast<std::uint8_t>(qAlpha(line[x]));
            }
        }
    }
    return image;
}

void PngImage::cropTopLeft(int width, int height) {
    // Sizes are clamped to the image, so a crop larger than the image keeps all of it: a 40x60
    // image cropped to 40x20 keeps its first 20 rows.
    width = std::clamp(width, 0, width_);
    height = std::clamp(height, 0, height_);
    // New buffers use the new row length. Rows are read from the old buffers before the sizes and
    // buffers are replaced.
    std::vector<std::uint8_t> colors(static_cast<std::size_t>(width) * height * 3);
    std::vector<std::uint8_t> alpha(hasAlpha() ? static_cast<std::size_t>(width) * height : 0);
    for (int y = 0; y < height; ++y) {
        std::copy_n(colorRow(y), static_cast<std::size_t>(width) * 3,
                    colors.data() + static_cast<std::size_t>(y) * width * 3);
        if (hasAlpha()) {
            std::copy_n(alphaRow(y), width, alpha.data() + static_cast<std::size_t>(y) * width);
        }
    }
    width_ = width;
    height_ = height;
    colors_ = std::move(colors);
    alpha_ = std::move(alpha);
}

bool PngImage::hasPartialTransparency() const {
    // Without an alpha plane the range is empty and the result is false.
    return std::any_of(alpha_.begin(), alpha_.end(), [](std::uint8_t a) { return a != 255; });
}

QImage PngImage::toQImage() const {
    if (isEmpty()) {
        return {};
    }
    // Without an alpha plane the result is RGB32, with alpha written as 255.
    QImage image(width_, height_, hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* colors = colorRow(y);
        const std::uint8_t* alpha = alphaRow(y);
        for (int x = 0; x < width_; ++x) {
            line[x] = qRgba(colors[x * 3 + 2], colors[x * 3 + 1], colors[x * 3 + 0],
                            alpha != nullptr ? alpha[x] : 255);
        }
    }
    return image;
}

void PngImage::draw(QPainter& painter, const QRect& target) const {
    if (!isEmpty()) {
        // Converts to a QImage on every draw.
        drawBlended(painter, toQImage(), target);
    }
}

void drawBlended(QPainter& painter, const QImage& image, const QRect& target) {
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    painter.save();
    // SourceOver blends by alpha over what is already painted; save/restore returns the painter's
    // mode and hints afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image.size());
    painter.drawImage(target, image);
    painter.restore();
}

}  // namespace valmora

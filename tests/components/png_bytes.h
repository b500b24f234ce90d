#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace valmora::test {

// The PNG file of `image`, in memory.
inline QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace valmora::test

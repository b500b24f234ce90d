/*
 * Converts between manifest UTF-8 and UTF-16 paths, capping both at kMaxConvertedLength and
 * cutting only between whole characters.
 */
#include "text_conversion.h"

namespace valmora {
namespace {

QString tooLongMessage(const QString& text) {
    return QStringLiteral("Too long: \"") + text + QLatin1Char('"');
}

}  // namespace

QString utf8ToPath(const std::string& utf8, const TooLongWarning& warn) {
    QString path = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // A result of exactly 4095 units is warned about but not shortened.
    if (path.size() >= kMaxConvertedLength) {
        if (warn) {
            warn(tooLongMessage(path));
        }
        qsizetype keep = kMaxConvertedLength;
        // Never keep half of a surrogate pair.
        if (path.size() > keep && path.at(keep - 1).isHighSurrogate()) {
            --keep;
        }
        path.truncate(keep);
    }
    return path;
}

std::string pathToUtf8(const QString& path, const TooLongWarning& warn) {
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() < kMaxConvertedLength) {
        return bytes.toStdString();
    }
    if (warn) {
        warn(tooLongMessage(path));
    }
    qsizetype keep = kMaxConvertedLength;
    // Back off over continuation bytes so the cut falls between whole characters.
    if (bytes.size() > keep) {
        // Example: with a three-byte character at bytes 4093 to 4095, bytes 4095 and 4094 are
        // continuation bytes. keep falls to 4093, and that whole character is dropped.
        while (keep > 0 && (static_cast<unsigned char>(bytes.at(keep)) & 0xC0) == 0x80) {
            --keep;
        }
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(keep));
}

}  // namespace valmora

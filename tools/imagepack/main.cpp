// imagepack: builds the launcher's image pack from a folder of numbered PNG images.
//
//   imagepack build IMAGE_DIR OUT_FILE   pack every <number>.png of IMAGE_DIR into OUT_FILE
//   imagepack list PACK_FILE             check a pack and print its image numbers and sizes

#include "image_pack.h"
#include "image_pack_format.h"
#include "png_image.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using valmora::PackEntry;

// Exit status 2 marks a wrong command line, apart from the 1 that main and list return for
// failures.
int usage() {
    std::fputs(
        "usage: imagepack build IMAGE_DIR OUT_FILE\n"
        "       imagepack list PACK_FILE\n"
        "IMAGE_DIR holds one <number>.png per image number (negative numbers allowed).\n",
        stderr);
    return 2;
}

// Reads the whole file into memory; a failed open throws, and main turns that into a message and
// exit status 1.
QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

// The images of the folder by number, each checked to be one complete PNG stream and cut after
// its IEND chunk.
std::map<std::int32_t, QByteArray> collectImages(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        throw std::runtime_error("no such folder: " + folder.toStdString());
    }
    // Accepts an optional minus, then 0 or a number without leading zeros: "-12.png" gives −12,
    // while "007.png" is skipped as not matching.
    static const QRegularExpression name(QStringLiteral("^(-?(?:0|[1-9][0-9]*))\\.png$"));
    std::map<std::int32_t, QByteArray> images;
    // The listing order does not matter, since the map keys images by number.
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch()) {
            std::fprintf(stderr, "imagepack: skipping %s (not <number>.png)\n", qPrintable(file));
            continue;
        }
        bool ok = false;
        // A number too long for 64 bits makes toLongLong fail, which lands in the same
        // out-of-range error as a 64-bit value beyond int32.
        const qlonglong number = match.captured(1).toLongLong(&ok);
        // "-0" passes the pattern but would land on the same key as "0.png", so it is rejected
        // rather than silently replacing that image.
        if (!ok || number < INT32_MIN || number > INT32_MAX || match.captured(1) == "-0") {
            throw std::runtime_error("image number out of range: " + file.toStdString());
        }
        const QByteArray bytes = readWhole(dir.filePath(file));
        // A result of 0 means no complete PNG stream starts at byte 0; any bytes after the IEND
        // chunk are dropped by left().
        const std::size_t length = valmora::pngStreamLength(bytes, 0);
        if (length == 0) {
            throw std::runtime_error("not a complete PNG image: " + file.toStdString());
        }
        images[static_cast<std::int32_t>(number)] = bytes.left(static_cast<qsizetype>(length));
    }
    // An empty folder is an error rather than an empty pack.
    if (images.empty()) {
        throw std::runtime_error("no <number>.png images in " + folder.toStdString());
    }
    return images;
}

int build(const QString& folder, const QString& outFile) {
    const std::map<std::int32_t, QByteArray> images = collectImages(folder);
    // The map iterates in ascending key order, so the pack receives its images sorted by number,
    // for example −3, −1, 0, 5.
    std::vector<std::pair<std::int32_t, QByteArray>> ordered(images.begin(), images.end());
    const QByteArray pack = valmora::buildImagePack(ordered);
    // QSaveFile writes to a temporary file and replaces outFile only on commit, so a short write
    // or failed commit leaves any old pack in place.
    QSaveFile out(outFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(pack) != pack.size() || !out.commit()) {
        throw std::runtime_error("cannot write " + outFile.toStdString());
    }
    std::printf("imagepack: %zu images, %lld bytes -> %s\n", ordered.size(),
                static_cast<long long>(pack.size()), qPrintable(outFile));
    return 0;
}

int list(const QString& packFile) {
    QByteArray payload;
    std::vector<PackEntry> entries;
    // The index offsets point into the unscrambled payload, so the pack is unscrambled first; a
    // failure in either step reports damage and returns 1 without throwing.
    if (valmora::unscrambleImagePack(readWhole(packFile), payload) != valmora::PackOpenResult::ok ||
        valmora::readPackIndex(payload, entries) != valmora::PackOpenResult::ok) {
        std::fprintf(stderr, "imagepack: %s is damaged\n", qPrintable(packFile));
        return 1;
    }
    for (const PackEntry& entry : entries) {
        valmora::PngImage image;
        image.loadFromBuffer(payload, entry.offset);
        std::printf("%d\t%dx%d%s\toffset %u\n", entry.id, image.width(), image.height(),
                    image.hasAlpha() ? " alpha" : "", entry.offset);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // argc counts the program name, so build needs four entries and list three; any other
        // shape prints the usage.
        if (argc == 4 && std::string(argv[1]) == "build") {
            return build(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        }
        if (argc == 3 && std::string(argv[1]) == "list") {
            return list(QString::fromLocal8Bit(argv[2]));
        }
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "imagepack: %s\n", error.what());
        return 1;
    }
}

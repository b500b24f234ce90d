/*
 * Holds one image pack loaded from a Qt resource. Load reads the resource and hands its bytes to
 * LoadFromBytes, which unscrambles and verifies them and reads the index. GetImage then decodes
 * images on request, looking them up by number. Any failure to open or verify the pack ends the
 * process.
 */
#include "image_pack.h"

#include <QFile>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace valmora {

namespace {

[[noreturn]] void endProcessForBadPack() {
    // std::_Exit ends the process without running static destructors or atexit handlers.
    std::_Exit(1);
}

}  // namespace

QString imageResourcePath(const QString& name) {
    return QStringLiteral(":/resources/") + name;
}

TPngPack::TPngPack(const QString& resourceName) {
    Load(resourceName);
}

void TPngPack::Load(const QString& resourceName) {
    if (resourceName.isEmpty()) {
        return;
    }
    payload_.clear();
    entries_.clear();
    QFile resource(imageResourcePath(resourceName));
    if (!resource.open(QIODevice::ReadOnly)) {
        endProcessForBadPack();
    }
    const QByteArray bytes = resource.readAll();
    resource.close();
    LoadFromBytes(bytes);
}

void TPngPack::LoadFromBytes(const QByteArray& resource) {
    payload_.clear();
    entries_.clear();
    if (unscrambleImagePack(resource, payload_) != PackOpenResult::ok ||
        readPackIndex(payload_, entries_) != PackOpenResult::ok) {
        endProcessForBadPack();
    }
}

void TPngPack::GetImage(std::int32_t number, PngImage& image) const {
    // readPackIndex stores records from the payload's end backwards, so the first match found is
    // the record nearer the end.
    for (const PackEntry& entry : entries_) {
        if (entry.id == number) {
            image.loadFromBuffer(payload_, entry.offset);
            return;
        }
    }
    throw std::runtime_error("No such image (" + std::to_string(number) + ")!");
}

}  // namespace valmora

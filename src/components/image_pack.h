#pragma once

#include "image_pack_format.h"
#include "png_image.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace valmora {

// The program's image resources are Qt resources under this prefix, named by their number: the
// launcher's image pack is resource 1, ":/resources/1".
QString imageResourcePath(const QString& name);

// One unscrambled image pack held in memory with its index. Images are decoded on request,
// straight from memory, into images that the caller owns.
class TPngPack {
  public:
    TPngPack() = default;
    // Loads the named resource at once.
    explicit TPngPack(const QString& resourceName);

    // Replaces the contents with those of the named image resource (e.g. "1"). Without a name the
    // pack keeps what it holds. A missing, damaged or altered resource ends the process at once
    // with exit code 1: the launcher cannot show itself without its artwork.
    void Load(const QString& resourceName);
    // The same steps for a pack already in memory.
    void LoadFromBytes(const QByteArray& resource);

    // Decodes image `number` into `image`, replacing its contents. Throws std::runtime_error
    // "No such image (N)!" when the pack has no such number; `image` is then left as it was.
    // With two records of one number, the one nearer the end of the pack wins.
    void GetImage(std::int32_t number, PngImage& image) const;

    const std::vector<PackEntry>& entries() const { return entries_; }
    const QByteArray& payload() const { return payload_; }

  private:
    QByteArray payload_;
    std::vector<PackEntry> entries_;
};

}  // namespace valmora

#include "file_digest.h"

#include "md5_digest.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace valmora::kitforge {

std::string fileDigestHex(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                       &std::fclose);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string());
    }
    // The digest stops at a read error as at the end of the file; the error flag tells them apart.
    const std::optional<Md5Digest> digest = md5OfStream(in.get());
    if (!digest || std::ferror(in.get()) != 0) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return digestToHex(*digest);
}

}  // namespace valmora::kitforge

/*
 * Builds an update area on disk with full control over files.xml. Each add() bzip2-compresses the
 * content into an object file at the manifest path plus ".bz2" and buffers one manifest element.
 * writeManifest() then writes every buffered element, in the order added. The constructor creates
 * the folder and copies the download script into it. Entries added after writeManifest() reach
 * files.xml only when it is called again.
 */
#include "update_area.h"

#include "md5_digest.h"
#include "temp_dir.h"

#include <openssl/md5.h>

#include <algorithm>
#include <cstring>

namespace valmora::test {

// The lowercase hex MD5 of the raw, uncompressed bytes, which is the value add() writes into the
// hash attribute.
std::string md5Hex(const std::string& content) {
    Md5Digest digest{};
    MD5(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest.data());
    return digestToHex(digest);
}

// Hex of the double's bit pattern, not of its numeric value, with no leading zeros: 0.0 gives "0".
// Sixteen digits plus the terminator fit in the 17-byte buffer.
std::string timestampHex(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(bits));
    return text;
}

namespace {

// Only &, < and " are replaced, which is enough because every attribute add() writes is quoted
// with double quotes.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

UpdateArea::UpdateArea(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(VALMORA_DOWNLOAD_SCRIPT, folder_ / "download.php",
                               std::filesystem::copy_options::overwrite_existing);
}

// Backslashes become slashes, so "Data\s05.bin" maps to <folder>/Data/s05.bin.bz2.
std::filesystem::path UpdateArea::objectPath(const std::string& manifestPath) const {
    std::string relative = manifestPath + ".bz2";
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return folder_ / relative;
}

UpdateArea& UpdateArea::add(const std::string& manifestPath, const std::string& content,
                            EntryOptions options) {
    const std::string object = bzip2(content);
    writeFile(objectPath(manifestPath), object);
    // When options.size is 0 or negative, the size attribute is the compressed object's length,
    // while the optional length attribute is the uncompressed content's length.
    elements_.push_back(
        std::string("<") + (options.critical ? "critical" : "normal") + " path=\"" +
        xmlEscaped(manifestPath) + "\" hash=\"" + md5Hex(content) + "\" size=\"" +
        std::to_string(options.size > 0 ? options.size : static_cast<std::int64_t>(object.size())) +
        "\" timestamp=\"" + timestampHex(options.timestamp) + "\"" +
        (options.withLength ? " length=\"" + std::to_string(content.size()) + "\""
                            : std::string()) +
        (options.once ? " once=\"\"" : "") + "/>");
    return *this;
}

void UpdateArea::writeManifest() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n";
    for (const std::string& element : elements_) {
        xml += "  " + element + "\n";
    }
    writeFile(folder_ / "files.xml", xml + "</files>\n");
}

}  // namespace valmora::test

/*
 * Converts between files.xml and the Manifest model using pugixml. Reading takes an optional
 * <self> as the root's first child, then turns each later element into a ManifestEntry. Writing
 * emits the declaration, <files>, the optional <self> and one element per entry, in order.
 * Timestamps travel as the hex form of their bits, and length is written only when it is known.
 */
#include "manifest_file.h"

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace valmora::kitforge {
namespace {

std::runtime_error unreadable(const std::filesystem::path& file, const std::string& why) {
    return std::runtime_error("cannot read the published manifest " + file.string() + ": " + why);
}

ManifestEntry readEntry(const pugi::xml_node& node, const std::filesystem::path& file) {
    ManifestEntry entry;
    // Any element name other than "critical" reads as a normal entry.
    entry.critical = std::strcmp(node.name(), "critical") == 0;
    // Only the presence of the attribute marks once; its value is ignored.
    entry.once = static_cast<bool>(node.attribute("once"));
    entry.path = node.attribute("path").value();
    entry.hash = node.attribute("hash").value();
    // as_llong gives 0 when the size attribute is missing.
    entry.objectSize = node.attribute("size").as_llong();
    const pugi::xml_attribute timestamp = node.attribute("timestamp");
    // A missing timestamp leaves the value at 0. A present timestamp that is not 1 to 16 hex
    // digits rejects the whole file.
    if (timestamp) {
        const std::optional<TimestampBits> bits = timestampFromHex(timestamp.value());
        if (!bits) {
            throw unreadable(file, "invalid timestamp \"" + std::string(timestamp.value()) + "\"");
        }
        entry.timestamp = *bits;
    }
    return entry;
}

// The file's own length lets the launcher stop an object that decompresses to more at once.
void appendLength(pugi::xml_node& node, std::int64_t length) {
    // -1 stands for unknown, so the attribute is left out rather than written as -1.
    if (length >= 0) {
        node.append_attribute("length") = static_cast<long long>(length);
    }
}

void appendEntry(pugi::xml_node& root, const ManifestEntry& entry) {
    pugi::xml_node node = root.append_child(entry.critical ? "critical" : "normal");
    node.append_attribute("path") = entry.path.c_str();
    node.append_attribute("hash") = entry.hash.c_str();
    node.append_attribute("size") = static_cast<long long>(entry.objectSize);
    appendLength(node, entry.length);
    node.append_attribute("timestamp") = timestampToHex(entry.timestamp).c_str();
    if (entry.once) {
        // Written with an empty value, since readEntry only checks that the attribute exists.
        node.append_attribute("once") = "";
    }
}

}  // namespace

std::optional<Manifest> readManifestFile(const std::filesystem::path& file) {
    std::error_code error;
    // No file means there was no earlier publish. With the error_code overload, a failed check
    // also returns false here.
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(file.c_str(), pugi::parse_default);
    if (!parsed) {
        throw unreadable(file, parsed.description());
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        throw unreadable(file, "no root element");
    }
    Manifest manifest;
    pugi::xml_node node = root.first_child();
    // <self> is recognised only as the root's very first child.
    if (node && std::strcmp(node.name(), "self") == 0) {
        manifest.self = SelfEntry{node.attribute("path").value(), node.attribute("hash").value(),
                                  node.attribute("size").as_llong()};
        node = node.next_sibling();
    }
    for (; node; node = node.next_sibling()) {
        // Comments, text and other non-element nodes are skipped.
        if (node.type() == pugi::node_element) {
            manifest.entries.push_back(readEntry(node, file));
        }
    }
    return manifest;
}

std::string manifestText(const Manifest& manifest) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("files");
    if (manifest.self) {
        pugi::xml_node self = root.append_child("self");
        self.append_attribute("path") = manifest.self->path.c_str();
        self.append_attribute("hash") = manifest.self->hash.c_str();
        self.append_attribute("size") = static_cast<long long>(manifest.self->objectSize);
        appendLength(self, manifest.self->length);
    }
    for (const ManifestEntry& entry : manifest.entries) {
        appendEntry(root, entry);
    }
    std::ostringstream text;
    // Uses two-space indentation. format_no_declaration stops pugixml from adding a default
    // declaration, so only the hand-made one with its UTF-8 encoding is written.
    document.save(text, "  ", pugi::format_default | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    return text.str();
}

}  // namespace valmora::kitforge

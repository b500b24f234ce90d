#include "manifest.h"

#include "client_paths.h"
#include "pass_error.h"
#include "text_conversion.h"

#include <pugixml.hpp>

#include <cstring>

namespace valmora {
namespace {

const QString kXmlErrorCaption = QStringLiteral("Error in XML file!");

// Lines may end with CR LF, LF or CR; each becomes one LF.
std::string normaliseLineEnds(const QByteArray& manifest) {
    std::string text;
    text.reserve(static_cast<std::size_t>(manifest.size()) + 1);
    for (qsizetype i = 0; i < manifest.size(); ++i) {
        const char c = manifest.at(i);
        if (c == '\r') {
            text.push_back('\n');
            if (i + 1 < manifest.size() && manifest.at(i + 1) == '\n') {
                ++i;
            }
        } else {
            text.push_back(c);
        }
    }
    if (!text.empty() && text.back() != '\n') {
        text.push_back('\n');
    }
    return text;
}

bool containsTimestampElement(const pugi::xml_document& document) {
    return document.find_node([](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && std::strcmp(node.name(), "timestamp") == 0;
    }) != pugi::xml_node();
}

std::uint64_t readTimestamp(const pugi::xml_attribute& attribute) {
    if (!attribute) {
        return 0;
    }
    const QString value = QString::fromUtf8(attribute.value());
    bool ok = false;
    const std::uint64_t bits = value.toULongLong(&ok, 16);
    // The value is the bare hexadecimal digits of the bit pattern, 1 to 16 of them.
    if (!ok || value.isEmpty() || value.size() > 16 ||
        value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
        value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')) ||
        value.trimmed() != value) {
        throw PassError(QStringLiteral("'") + value +
                        QStringLiteral("' is not a valid hexadecimal timestamp"));
    }
    return bits;
}

File readSelfEntry(const pugi::xml_node& node, const TooLongWarning& warn) {
    File self;
    self.path = utf8ToPath(node.attribute("path").value(), warn);
    parseHashText(self, node.attribute("hash").value());
    const pugi::xml_attribute size = node.attribute("size");
    self.size = size ? size.as_llong() : -1;
    return self;
}

File readEntry(const pugi::xml_node& node, const TooLongWarning& warn) {
    return File(std::strcmp(node.name(), "critical") == 0, bool(node.attribute("once")),
                utf8ToPath(node.attribute("path").value(), warn), node.attribute("hash").value(),
                node.attribute("size").as_llong(0), readTimestamp(node.attribute("timestamp")));
}

void refuseUnsafePath(const QString& path, const MessageSink& showMessage) {
    showMessage(QStringLiteral("Invalid path (outside the launcher's folder): \"") + path +
                    QLatin1Char('"'),
                kXmlErrorCaption, MessageIcon::Error);
}

}  // namespace

bool parseManifest(const QByteArray& manifest, ManifestEntries& entries, File& selfEntry,
                   const MessageSink& showMessage) {
    const TooLongWarning warn = [&](const QString& message) {
        showMessage(message, QStringLiteral("Warning"), MessageIcon::Warning);
    };
    const std::string text = normaliseLineEnds(manifest);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(text.c_str(), pugi::parse_default);
    if (!parsed) {
        showMessage(QString::fromUtf8(parsed.description()), kXmlErrorCaption, MessageIcon::Error);
        return false;
    }
    if (containsTimestampElement(document)) {
        showMessage(QStringLiteral("Invalid XML (contains <timestamp />)!"), kXmlErrorCaption,
                    MessageIcon::Error);
        return false;
    }
    pugi::xml_node node = document.document_element().first_child();
    File self;
    if (node && std::strcmp(node.name(), "self") == 0) {
        self = readSelfEntry(node, warn);
        node = node.next_sibling();
    }
    ManifestEntries read = makeManifestEntries();
    for (; node; node = node.next_sibling()) {
        read.insert(readEntry(node, warn));
    }
    // Nothing reaches the file system unless every path stays inside the launcher's folder.
    if (!self.path.isEmpty() && !isSafeManifestPath(self.path)) {
        refuseUnsafePath(self.path, showMessage);
        return false;
    }
    for (const File& entry : read) {
        if (!isSafeManifestPath(entry.path)) {
            refuseUnsafePath(entry.path, showMessage);
            return false;
        }
    }
    entries.swap(read);
    selfEntry = self;
    return true;
}

}  // namespace valmora

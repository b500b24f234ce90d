#include "manifest.h"

#include "client_paths.h"
#include "pass_error.h"
#include "text_conversion.h"

#include <QCollator>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace valmora {
namespace {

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

// The file's own byte count, given by publishers that know it: plain decimal digits. -1 when the
// attribute is absent, -2 when it is not a number.
std::int64_t readLength(const pugi::xml_node& node) {
    const pugi::xml_attribute attribute = node.attribute("length");
    if (!attribute) {
        return -1;
    }
    const std::string value = attribute.value();
    const bool digits = !value.empty() && value.size() <= 18 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    return digits ? std::stoll(value) : -2;
}

File readSelfEntry(const pugi::xml_node& node, const TooLongWarning& warn) {
    File self;
    self.path = utf8ToPath(node.attribute("path").value(), warn);
    parseHashText(self, node.attribute("hash").value());
    const pugi::xml_attribute size = node.attribute("size");
    self.size = size ? size.as_llong() : -1;
    self.length = readLength(node);
    return self;
}

File readEntry(const pugi::xml_node& node, const TooLongWarning& warn) {
    File entry(std::strcmp(node.name(), "critical") == 0, bool(node.attribute("once")),
               utf8ToPath(node.attribute("path").value(), warn), node.attribute("hash").value(),
               node.attribute("size").as_llong(0), readTimestamp(node.attribute("timestamp")));
    entry.length = readLength(node);
    return entry;
}

// The format's rules for an entry's numbers: a size of at least 1 (0 is the check's own mark of
// an entry that needs nothing, so such an entry would never be fetched), and a length, when
// given, of decimal digits. Empty when the entry keeps them.
QString numberFault(const File& entry) {
    if (entry.size < 1) {
        return QStringLiteral("Invalid size (must be at least 1): \"") + entry.path +
               QLatin1Char('"');
    }
    if (entry.length < -1) {
        return QStringLiteral("Invalid length: \"") + entry.path + QLatin1Char('"');
    }
    return QString();
}

void refuseUnsafePath(const QString& path, const MessageSink& showMessage) {
    showMessage(QStringLiteral("Invalid path (outside the launcher's folder): \"") + path +
                    QLatin1Char('"'),
                kXmlErrorCaption, MessageIcon::Error);
}

// The entries in path order, where the first of several entries with the same path counts. A
// client has tens of thousands of entries and the path order is a locale-aware collation of the
// case-folded paths: each path is folded and given its collation key once, and the entries are
// sorted by their keys.
ManifestEntries inPathOrder(std::vector<File> files) {
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(files.size());
    const QCollator collator;
    for (std::size_t i = 0; i < files.size(); ++i) {
        keys.emplace_back(collator.sortKey(files[i].path.toCaseFolded()), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    ManifestEntries entries;
    entries.reserve(files.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == 0 || keys[i - 1].first.compare(keys[i].first) != 0) {
            entries.push_back(std::move(files[keys[i].second]));
        }
    }
    return entries;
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
    std::vector<File> inManifestOrder;
    QString fault;
    for (; node; node = node.next_sibling()) {
        inManifestOrder.push_back(readEntry(node, warn));
        if (fault.isEmpty()) {
            fault = numberFault(inManifestOrder.back());
        }
    }
    ManifestEntries read = inPathOrder(std::move(inManifestOrder));
    if (self.length < -1) {
        fault = QStringLiteral("Invalid length: \"") + self.path + QLatin1Char('"');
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
    if (!fault.isEmpty()) {
        showMessage(fault, kXmlErrorCaption, MessageIcon::Error);
        return false;
    }
    entries.swap(read);
    selfEntry = self;
    return true;
}

}  // namespace valmora

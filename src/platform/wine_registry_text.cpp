/*
 * Reads and edits a Wine text registry file as a list of byte lines, so a change rewrites only the
 * lines of the key it touches. Quoted names and key paths are parsed by readEscaped, value data by
 * readData and readHexBytes, and a value is written back by formatValueLine through escaped.
 * RegistryText finds a key's header line and extent with findSection and lists its values with
 * their line ranges through valueLines. setValues creates the key if needed, replaces or inserts
 * each value in name order, then refreshes the key's time stamps. Each edit shifts line indices,
 * so every step looks the section up again rather than reusing an earlier Section.
 */
#include "wine_registry_text.h"

#include <QStringList>

namespace valmora {
namespace {

// 100-nanosecond ticks between 1601-01-01 (the start of Windows file times) and 1970-01-01.
constexpr qint64 kTicksFrom1601To1970 = 116444736000000000LL;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Valid only for characters isHexDigit accepts: OR-ing 0x20 folds 'A'–'F' to lower case, so 'C'
// and 'c' both give 12.
int hexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Lines keep the '\r' of a CRLF ending because the file is split at '\n' alone; parsing works on
// the line without it.
QByteArray withoutCr(const QByteArray& line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// Reads an escaped text from `line` at `pos` up to the unescaped `terminator` and leaves `pos`
// after it; nullopt when the line ends first. Escapes as Wine reads them: \a \b \e \f \n \r \t \v,
// \x with up to four hex digits, up to three octal digits, and any other character as itself.
// Bytes above ASCII are UTF-8.
std::optional<QString> readEscaped(const QByteArray& line, int& pos, char terminator) {
    QString text;
    QByteArray raw;  // a run of non-ASCII bytes, decoded as one
    // Non-ASCII bytes are gathered and decoded together, so a multi-byte UTF-8 sequence becomes
    // one character; any ASCII byte ends the run first.
    const auto flush = [&] {
        text += QString::fromUtf8(raw);
        raw.clear();
    };
    while (pos < line.size()) {
        const char c = line[pos++];
        if (static_cast<unsigned char>(c) >= 0x80) {
            raw += c;
            continue;
        }
        flush();
        if (c == terminator) {
            return text;
        }
        // A backslash that is the line's last byte is kept as a plain backslash.
        if (c != '\\' || pos >= line.size()) {
            text += QLatin1Char(c);
            continue;
        }
        const char e = line[pos++];
        static const char named[] = "abefnrtv";
        static const char codes[] = "\a\b\x1b\f\n\r\t\v";
        // The letter's position in named picks the control character at the same position in
        // codes.
        if (const char* found = std::char_traits<char>::find(named, 8, e)) {
            text += QLatin1Char(codes[found - named]);
        } else if (e == 'x') {
            char16_t unit = 0;
            // At most four hex digits form one UTF-16 unit, and with none the unit is 0: \x41
            // gives 'A', and \x00e9a gives U+00E9 followed by 'a'.
            for (int i = 0; i < 4 && pos < line.size() && isHexDigit(line[pos]); ++i) {
                unit = static_cast<char16_t>(unit * 16 + hexValue(line[pos++]));
            }
            text += QChar(unit);
        } else if (e >= '0' && e <= '7') {
            int unit = e - '0';
            // The first octal digit is e, so at most two more are read: \101 gives 'A', and \1017
            // gives 'A' then '7'.
            for (int i = 1; i < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                 ++i) {
                unit = unit * 8 + (line[pos++] - '0');
            }
            text += QChar(static_cast<char16_t>(unit));
        } else {
            text += QLatin1Char(e);
        }
    }
    // The terminator never came, which callers treat as a malformed line.
    return std::nullopt;
}

// Text in Wine's escaped form, `quote` being the character that ends it ('"' or ']').
QByteArray escaped(const QString& text, char quote, char quote2) {
    static const char escapes[] = ".......abtnvfr.............e....";
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 127) {
            const char c = static_cast<char>(unit);
            // quote2 lets a key path escape both brackets; a backslash is escaped in every case so
            // the reader does not take it as the start of an escape.
            if (c == quote || c == quote2 || c == '\\') {
                out += '\\';
                out += c;
            } else if (unit < 32) {
                out += '\\';
                if (escapes[unit] != '.') {
                    out += escapes[unit];
                } else {
                    // Octal is padded to three digits only when an octal digit follows, since the
                    // reader would otherwise take that digit into the number: unit 1 before '7'
                    // becomes \0017, elsewhere \1.
                    const bool octalNext = i + 1 < text.size() && text[i + 1] >= QLatin1Char('0') &&
                                           text[i + 1] <= QLatin1Char('7');
                    out += QByteArray::number(unit, 8).rightJustified(octalNext ? 3 : 0, '0');
                }
            } else {
                out += c;
            }
        } else {
            // Every unit from 127 up, surrogates included, is written as \x rather than UTF-8,
            // padded to four digits only when a hex digit follows: U+00E9 before 'a' becomes
            // \x00e9a, elsewhere \xe9.
            const bool hexNext = i + 1 < text.size() && text[i + 1].unicode() < 127 &&
                                 isHexDigit(static_cast<char>(text[i + 1].unicode()));
            out += "\\x" + QByteArray::number(unit, 16).rightJustified(hexNext ? 4 : 0, '0');
        }
    }
    return out;
}

QByteArray utf16Data(const QString& text) {
    QByteArray data;
    // UTF-16LE with a zero unit appended, as string data is held: "ab" gives 61 00 62 00 00 00.
    for (const QChar unit : text + QChar(0)) {
        data += static_cast<char>(unit.unicode() & 0xff);
        data += static_cast<char>(unit.unicode() >> 8);
    }
    return data;
}

QString fromUtf16Data(const QByteArray& data) {
    QString text;
    // Keeps the terminating zero unit for the caller to chop; an odd trailing byte is dropped.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                static_cast<unsigned char>(data[i + 1]) << 8);
        text += QChar(unit);
    }
    return text;
}

bool startsWithAt(const QByteArray& line, int pos, const char* prefix) {
    return line.mid(pos).startsWith(prefix);
}

// Hex bytes "de,ad,…" from `pos`; continues on the following lines of `lines` while a line
// ends in a backslash, and moves `index` to the last line used. Nullopt when malformed.
std::optional<QByteArray> readHexBytes(const QList<QByteArray>& lines, int& index, int pos) {
    QByteArray data;
    QByteArray line = withoutCr(lines[index]);
    for (;;) {
        // Spaces and tabs between bytes are skipped, including the indentation of continuation
        // lines.
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
            ++pos;
        }
        // The end of a line that does not end in a backslash ends the data; no bytes at all gives
        // an empty, valid array.
        if (pos >= line.size()) {
            return data;
        }
        // A continuation backslash on the file's last line simply ends the data.
        if (line[pos] == '\\' && pos + 1 == line.size()) {
            if (index + 1 >= lines.size()) {
                return data;
            }
            line = withoutCr(lines[++index]);
            pos = 0;
            continue;
        }
        // Each byte needs exactly two hex digits and its comma is optional, so "dead" reads as two
        // bytes.
        if (pos + 1 >= line.size() || !isHexDigit(line[pos]) || !isHexDigit(line[pos + 1])) {
            return std::nullopt;
        }
        data += static_cast<char>(hexValue(line[pos]) * 16 + hexValue(line[pos + 1]));
        pos += 2;
        if (pos < line.size() && line[pos] == ',') {
            ++pos;
        }
    }
}

// The data after "name=", as Wine writes it. `index` moves to the value's last line.
RegistryValue readData(const QList<QByteArray>& lines, int& index, int pos) {
    const QByteArray line = withoutCr(lines[index]);
    RegistryValue value;
    // Plain quoted data is REG_SZ; a str(n): prefix overrides the type.
    quint32 type = kRegSz;
    if (startsWithAt(line, pos, "str(") || startsWithAt(line, pos, "hex(")) {
        const bool isString = line[pos] == 's';
        const int close = line.indexOf("):", pos);
        bool ok = false;
        // The type is the hex between the parenthesis and "):", so "hex(7):" gives 7; a missing
        // "):" or a bad number returns the default, unreadable value.
        type = close < 0 ? 0 : line.mid(pos + 4, close - pos - 4).toUInt(&ok, 16);
        if (!ok) {
            return value;
        }
        pos = close + 2;
        // hex(n): data keeps the stated type with the bytes as read.
        if (!isString) {
            if (const auto data = readHexBytes(lines, index, pos)) {
                value = {type, *data};
            }
            return value;
        }
    } else if (startsWithAt(line, pos, "hex:")) {
        if (const auto data = readHexBytes(lines, index, pos + 4)) {
            value = {kRegBinary, *data};
        }
        return value;
    } else if (startsWithAt(line, pos, "dword:")) {
        bool ok = false;
        // Everything after "dword:" must be hex of at most eight digits, so trailing text or a
        // ninth digit gives an unreadable value.
        const QByteArray digits = line.mid(pos + 6);
        const quint32 number = digits.toUInt(&ok, 16);
        return ok && digits.size() <= 8 ? RegistryValue::dword(number) : value;
    }
    // Data in no known form is still listed, with type kRegUnreadable and no bytes.
    if (pos >= line.size() || line[pos] != '"') {
        return value;
    }
    ++pos;
    // An unterminated string also stays unreadable.
    if (const auto text = readEscaped(line, pos, '"')) {
        value = {type, utf16Data(*text)};
    }
    return value;
}

// The key path of a "[…] seconds" line and where its closing bracket lies.
std::optional<QString> sectionPath(const QByteArray& line, int* closing = nullptr) {
    if (!line.startsWith('[')) {
        return std::nullopt;
    }
    int pos = 1;
    auto path = readEscaped(line, pos, ']');
    // readEscaped leaves pos one past ']': for "[A\\B] 12" the path is A\B and closing is 5.
    if (path && closing) {
        *closing = pos - 1;
    }
    return path;
}

// Negative, zero or positive as key `a` comes before, is, or comes after `b` in Wine's order:
// depth first, the subkeys of a key sorted by name without regard to case.
int compareKeyPaths(const QString& a, const QString& b) {
    // Components are compared in turn, and when one path is a prefix of the other the shorter
    // sorts first: "A" comes before "A\\b" (result -1), and "a\\z" before "B".
    const QStringList left = a.split(QLatin1Char('\\'));
    const QStringList right = b.split(QLatin1Char('\\'));
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        if (const int order = left[i].compare(right[i], Qt::CaseInsensitive)) {
            return order;
        }
    }
    return static_cast<int>(left.size() - right.size());
}

QByteArray headerLine(const QString& path, const QDateTime& now) {
    // Both brackets are escaped, and the number is the time in whole seconds since 1970.
    return '[' + escaped(path, '[', ']') + "] " + QByteArray::number(now.toSecsSinceEpoch());
}

QByteArray timeLine(const QDateTime& now) {
    // Milliseconds times 10000 gives 100-nanosecond ticks, moved to 1601; the high 32 bits are
    // printed unpadded and the low ones padded to eight hex digits, so ticks 0x1d9000000ab print
    // as "#time=1d9000000ab".
    const auto ticks = static_cast<quint64>(now.toMSecsSinceEpoch() * 10000 + kTicksFrom1601To1970);
    return "#time=" + QByteArray::number(static_cast<quint32>(ticks >> 32), 16) +
           QByteArray::number(static_cast<quint32>(ticks), 16).rightJustified(8, '0');
}

}  // namespace

RegistryValue RegistryValue::string(const QString& text) {
    return {kRegSz, utf16Data(text)};
}

RegistryValue RegistryValue::dword(quint32 number) {
    QByteArray data;
    // Little-endian, as Windows stores a DWORD: 42 gives 2a 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        data += static_cast<char>((number >> shift) & 0xff);
    }
    return {kRegDword, data};
}

QByteArray formatValueLine(const NamedValue& value) {
    // An empty name is the key's default value, written as "@".
    QByteArray line =
        value.name.isEmpty() ? QByteArray("@=") : '"' + escaped(value.name, '"', '"') + "\"=";
    const RegistryValue& v = value.value;
    // Only data of whole UTF-16 units ending in a zero unit is written as text; other REG_SZ data
    // falls through to "hex(1):".
    if ((v.type == kRegSz || v.type == kRegExpandSz) && v.data.size() % 2 == 0 &&
        v.data.endsWith(QByteArray(2, '\0'))) {
        QString text = fromUtf16Data(v.data);
        // Drops the zero unit that fromUtf16Data keeps.
        text.chop(1);
        const QByteArray quoted = '"' + escaped(text, '"', '"') + '"';
        // REG_EXPAND_SZ keeps its type through the "str(2):" prefix, which readData parses back.
        return line + (v.type == kRegSz ? quoted : "str(2):" + quoted);
    }
    // A DWORD of any other length is written as "hex(4):".
    if (v.type == kRegDword && v.data.size() == 4) {
        const quint32 number = static_cast<unsigned char>(v.data[0]) |
                               static_cast<unsigned char>(v.data[1]) << 8 |
                               static_cast<unsigned char>(v.data[2]) << 16 |
                               static_cast<quint32>(static_cast<unsigned char>(v.data[3])) << 24;
        return line + "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
    }
    // All bytes go on one line as comma-separated lowercase hex, for example "hex(7):61,00,00,00";
    // this writer never uses continuation lines.
    line +=
        v.type == kRegBinary ? QByteArray("hex:") : "hex(" + QByteArray::number(v.type, 16) + "):";
    return line + v.data.toHex(',');
}

// Splitting at '\n' and joining in bytes() gives the input back byte for byte, '\r' endings and
// the final empty line included.
RegistryText::RegistryText(const QByteArray& bytes) : lines_(bytes.split('\n')) {}

QByteArray RegistryText::bytes() const {
    return lines_.join('\n');
}

std::optional<RegistryText::Section> RegistryText::findSection(const QString& path) const {
    // The first header whose unescaped path matches without regard to case wins; its section runs
    // to the next line starting with '[', or to the end of the file.
    for (int i = 0; i < lines_.size(); ++i) {
        const auto name = sectionPath(lines_[i]);
        if (!name || name->compare(path, Qt::CaseInsensitive) != 0) {
            continue;
        }
        int end = i + 1;
        while (end < lines_.size() && !lines_[end].startsWith('[')) {
            ++end;
        }
        return Section{i, end};
    }
    return std::nullopt;
}

std::vector<RegistryText::ValueLines> RegistryText::valueLines(const Section& section) const {
    std::vector<ValueLines> found;
    for (int i = section.header + 1; i < section.end; ++i) {
        const QByteArray line = withoutCr(lines_[i]);
        // pos starts at 1 so that for "@=" pos + 1 lands just past the '='; for a quoted name
        // readEscaped moves pos past the closing quote, where '=' must stand.
        int pos = 1;
        std::optional<QString> name;
        if (line.startsWith("@=")) {
            name = QString();
        } else if (line.startsWith('"')) {
            name = readEscaped(line, pos, '"');
            if (name && (pos >= line.size() || line[pos] != '=')) {
                name.reset();
            }
        }
        // Metadata, comments, blank lines and lines that do not parse as a name are skipped.
        if (!name) {
            continue;
        }
        const int first = i;
        // readData moves i to the value's last continuation line, so those lines are not scanned
        // again as names.
        const RegistryValue value = readData(lines_, i, pos + 1);
        found.push_back({{*name, value}, first, i});
    }
    return found;
}

std::optional<std::vector<NamedValue>> RegistryText::values(const QString& path) const {
    const auto section = findSection(path);
    // Only a missing key gives nullopt; a key with no values gives an empty vector.
    if (!section) {
        return std::nullopt;
    }
    std::vector<NamedValue> values;
    for (const ValueLines& lines : valueLines(*section)) {
        values.push_back(lines.value);
    }
    return values;
}

int RegistryText::insertSection(const QString& path, const QDateTime& now) {
    // Returns the index of the new header line.
    const QList<QByteArray> lines{headerLine(path, now), timeLine(now)};
    for (int i = 0; i < lines_.size(); ++i) {
        const auto name = sectionPath(lines_[i]);
        // The new key goes before the first header that sorts after it, so a file already in
        // Wine's order stays in it.
        if (name && compareKeyPaths(*name, path) > 0) {
            // Before the next key, whose blank line then separates the two.
            for (int k = 0; k < lines.size(); ++k) {
                lines_.insert(i + k, lines[k]);
            }
            lines_.insert(i + lines.size(), QByteArray());
            return i;
        }
    }
    // At the end, after a blank line; the file keeps its final line end.
    int at = lines_.size();
    // A file ending in '\n' has an empty last line, and the new block goes before it: ["[A] 1",
    // ""] becomes ["[A] 1", "", header, time, ""]. Otherwise an empty line is appended first so
    // the file gains that ending.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) {
        --at;
    } else {
        lines_.append(QByteArray());
        at = lines_.size() - 1;
    }
    lines_.insert(at, QByteArray());
    for (int k = 0; k < lines.size(); ++k) {
        lines_.insert(at + 1 + k, lines[k]);
    }
    return at + 1;
}

void RegistryText::setValue(const QString& path, const NamedValue& value) {
    // The key must already exist, which setValues ensures.
    const Section section = *findSection(path);
    const std::vector<ValueLines> existing = valueLines(section);
    const QByteArray line = formatValueLine(value);
    for (const ValueLines& lines : existing) {
        if (lines.value.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            // A value with the same name, compared without case, is replaced along with all its
            // continuation lines by the single new line at its first index.
            lines_.erase(lines_.begin() + lines.first, lines_.begin() + lines.last + 1);
            lines_.insert(lines.first, line);
            return;
        }
    }
    for (const ValueLines& lines : existing) {
        // Otherwise the value goes before the first one whose name sorts after it; the empty
        // default name sorts before every other name.
        if (lines.value.name.compare(value.name, Qt::CaseInsensitive) > 0) {
            lines_.insert(lines.first, line);
            return;
        }
    }
    // In a key without values, the new line goes after the header's leading '#' lines such as
    // #time=; otherwise after the last value.
    int at = existing.empty() ? section.header + 1 : existing.back().last + 1;
    while (existing.empty() && at < section.end && lines_[at].startsWith('#')) {
        ++at;
    }
    lines_.insert(at, line);
}

void RegistryText::touchSection(const Section& section, const QDateTime& now) {
    int closing = 0;
    // The header was found by findSection, so it parses and closing is set to the position of ']'.
    sectionPath(lines_[section.header], &closing);
    const QByteArray header = lines_[section.header];
    // Everything after ']' becomes a space and the new seconds, and a '\r' ending is kept: "[A]
    // 12\r" becomes "[A] N\r".
    lines_[section.header] = header.left(closing + 1) + ' ' +
                             QByteArray::number(now.toSecsSinceEpoch()) +
                             (header.endsWith('\r') ? "\r" : "");
    // Every #time= line of the key is rewritten, not just the first.
    for (int i = section.header + 1; i < section.end; ++i) {
        if (lines_[i].startsWith("#time=")) {
            lines_[i] = timeLine(now) + (lines_[i].endsWith('\r') ? "\r" : "");
        }
    }
}

void RegistryText::setValues(const QString& path, const std::vector<NamedValue>& values,
                             const QDateTime& now) {
    // The key is created first because setValue requires it.
    if (!findSection(path)) {
        insertSection(path, now);
    }
    for (const NamedValue& value : values) {
        setValue(path, value);
    }
    // Looked up again because the inserted lines moved the section's end; the stamps change even
    // when values is empty.
    touchSection(*findSection(path), now);
}

}  // namespace valmora

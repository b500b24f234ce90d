#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace valmora {

// Registry value types as Windows numbers them.
constexpr quint32 kRegSz = 1;
constexpr quint32 kRegExpandSz = 2;
constexpr quint32 kRegBinary = 3;
constexpr quint32 kRegDword = 4;
// A value line whose data is in no form Wine writes.
constexpr quint32 kRegUnreadable = 0xffffffff;

// A value as Windows holds it: strings are UTF-16LE with their terminating zero.
struct RegistryValue {
    quint32 type = kRegUnreadable;
    QByteArray data;

    static RegistryValue string(const QString& text);
    static RegistryValue dword(quint32 number);
};

// A value to write, by name.
struct NamedValue {
    QString name;
    RegistryValue value;
};

// A registry file in the text form Wine keeps a prefix's hives in ("WINE REGISTRY Version 2":
// a "[Key\\Path] seconds" line per key, "#time=" and other metadata lines, then one line per
// value, hex data continued over lines ending in a backslash). The file is held as its lines;
// a change touches only the lines of the key it changes, so every other byte stays as it was.
class RegistryText {
  public:
    explicit RegistryText(const QByteArray& bytes);
    QByteArray bytes() const;

    // The values of the key `path` (relative to the hive's root, e.g.
    // "Software\\Webzen\\Mu\\Config", matched case-insensitively), in file order; nullopt when the
    // file has no such key.
    std::optional<std::vector<NamedValue>> values(const QString& path) const;

    // Sets `values` in key `path`, creating the key when it is missing: a value that exists is
    // replaced in place, a new one goes where Wine keeps it (values sorted by name). The key's
    // time stamps become `now`.
    void setValues(const QString& path, const std::vector<NamedValue>& values,
                   const QDateTime& now);

  private:
    struct Section {
        int header;  // index of the "[...]" line
        int end;     // one past its last line
    };
    struct ValueLines {
        NamedValue value;
        int first;
        int last;
    };

    std::optional<Section> findSection(const QString& path) const;
    int insertSection(const QString& path, const QDateTime& now);
    std::vector<ValueLines> valueLines(const Section& section) const;
    void setValue(const QString& path, const NamedValue& value);
    void touchSection(const Section& section, const QDateTime& now);

    QList<QByteArray> lines_;  // split at '\n'; the last one is empty when the file ends with it
};

// One value line in Wine's form: "name"="text" with Wine's escapes, "name"=dword:0000002a, or
// hex data for any other type.
QByteArray formatValueLine(const NamedValue& value);

}  // namespace valmora

#pragma once

#include "wine_registry_text.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace valmora {

// A registry value that has another type than asked for, or that could not be written. The
// message names the value.
class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The Wine prefix whose registry the Windows programs of this user see: $WINEPREFIX, else
// ~/.wine.
QString winePrefix(const QProcessEnvironment& environment);

// True while a Wine server of `prefix` runs. Such a server holds the prefix's registry in memory
// and writes it over "user.reg" from time to time and when it exits, so the file must then be
// left to it. Wine's server keeps a lock on the file "lock" in its folder
// server-<device>-<inode> (device and inode of the prefix's folder) for as long as it runs; that
// folder lies in /tmp/.wine-<uid>, or with Debian's Wine in /tmp/<name>, where the prefix's file
// "wineserver" holds the name.
bool wineServerRunning(const QString& prefix);

// A key below HKEY_CURRENT_USER of a Wine prefix, read from the prefix's "user.reg".
class WineRegistryKey {
  public:
    // Nullopt when the key cannot be opened: no prefix, no "user.reg", or no such key in it.
    static std::optional<WineRegistryKey> openForReading(const QString& prefix,
                                                         const QString& path);

    bool valueExists(const QString& name) const;
    // A string value (plain or expandable); RegistryError when it has another type.
    QString readString(const QString& name) const;
    // A 32-bit integer value; RegistryError when it has another type.
    quint32 readInteger(const QString& name) const;

  private:
    explicit WineRegistryKey(std::vector<NamedValue> values) : values_(std::move(values)) {}
    const RegistryValue* find(const QString& name) const;

    std::vector<NamedValue> values_;
};

// Values for a key below HKEY_CURRENT_USER of a Wine prefix, collected and then written in one
// go. Without a running Wine server "user.reg" is rewritten (the key created if it is missing,
// every other line kept) and replaced atomically; while a server of the prefix runs the values
// go through Wine itself: `wine regedit /S` with a .reg file, then `wine reg export` to check that
// Wine holds them.
class WineRegistryWriter {
  public:
    // Nullopt when the key cannot be opened for writing: the prefix or its "user.reg" is
    // missing (Wine has not set the prefix up).
    static std::optional<WineRegistryWriter> openForWriting(
        const QString& prefix, const QString& path,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    void writeString(const QString& name, const QString& text);
    void writeInteger(const QString& name, quint32 number);
    // Writes every value collected; RegistryError naming them when that fails.
    void commit();

  private:
    WineRegistryWriter(QString prefix, QString path, QProcessEnvironment environment)
        : prefix_(std::move(prefix)),
          path_(std::move(path)),
          environment_(std::move(environment)) {}
    void commitToFile();
    void commitThroughWine();
    QString rootedPath() const;
    void runWine(const QString& wine, const QString& folder, const QStringList& arguments) const;
    // Compares the key as `wine reg export` wrote it into `fileName` with the values written.
    void checkExport(const QString& fileName) const;
    [[noreturn]] void fail(const QString& why) const;

    QString prefix_;
    QString path_;
    QProcessEnvironment environment_;
    std::vector<NamedValue> values_;
};

}  // namespace valmora

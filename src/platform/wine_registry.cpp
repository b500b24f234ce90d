/*
 * Reads and writes values of a key below HKEY_CURRENT_USER in a Wine prefix. Reading parses the
 * prefix's user.reg through RegistryText. Writing collects values in WineRegistryWriter; at commit
 * it either rewrites user.reg through QSaveFile or, when wineServerRunning finds a live server,
 * hands a UTF-16 .reg file to wine regedit and checks the result with wine reg export. Every write
 * failure goes through fail, which throws RegistryError naming all collected values.
 */
#include "wine_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valmora {
namespace {

// Each wine command may run two minutes before it is killed and the write fails.
constexpr int kWineTimeoutMs = 120000;

QString userRegistryFile(const QString& prefix) {
    return QDir(prefix).filePath(QStringLiteral("user.reg"));
}

QString quotedNames(const std::vector<NamedValue>& values) {
    QStringList names;
    for (const NamedValue& value : values) {
        names += QLatin1Char('\'') + value.name + QLatin1Char('\'');
    }
    return names.join(QStringLiteral(", "));
}

// Whether some other process holds a lock on `file` (Wine's server locks its "lock" file).
std::optional<bool> lockedByOtherProcess(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // F_GETLK asks whether a write lock over the whole file (l_len 0 reaches the end) would
    // conflict. Locks of this process never conflict, so only another process's lock turns l_type
    // away from F_UNLCK. A file that cannot be opened or queried gives nullopt, not false.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const int result = ::fcntl(fd, F_GETLK, &lock);
    ::close(fd);
    if (result != 0) {
        return std::nullopt;
    }
    return lock.l_type != F_UNLCK;
}

// A string in the form of a .reg file of "Windows Registry Editor Version 5.00": quoted with
// backslash and quote escaped; text with line breaks or other control characters as hex(1).
QString regFileData(const RegistryValue& value) {
    // DWORD data is read as four little-endian bytes: 78 56 34 12 gives dword:12345678, always
    // eight hex digits.
    if (value.type == kRegDword) {
        const quint32 number = static_cast<unsigned char>(value.data[0]) |
                               static_cast<unsigned char>(value.data[1]) << 8 |
                               static_cast<unsigned char>(value.data[2]) << 16 |
                               static_cast<quint32>(static_cast<unsigned char>(value.data[3]))
                                   << 24;
        return QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    QString text;
    // Text is built from UTF-16LE pairs and leaves out the last two bytes of the data. Any unit
    // below 0x20 switches to hex(1), which carries the full data as comma-separated bytes.
    for (qsizetype i = 0; i + 1 < value.data.size() - 2; i += 2) {
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(value.data[i]) |
                                            static_cast<unsigned char>(value.data[i + 1]) << 8));
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20) {
            return QStringLiteral("hex(1):") + QString::fromLatin1(value.data.toHex(','));
        }
    }
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QByteArray utf16WithByteOrderMark(const QString& text) {
    // FF FE is the little-endian byte order mark; each unit then follows, low byte first.
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xff);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// A name a"b\c becomes "a\"b\\c".
QString quotedRegName(QString name) {
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Where Wine's servers keep their folders "server-<device>-<inode>": /tmp/.wine-<uid>, and the
// private folder below /tmp whose name Debian's Wine keeps in the prefix's file "wineserver".
QStringList wineServerFolders(const QString& prefix) {
    // The uid folder is always listed. The name from the prefix's file is read up to 256 bytes and
    // trimmed, and it is used only as a single plain name that does not start with a dot, so its
    // folder lies directly in /tmp.
    QStringList folders{QStringLiteral("/tmp/.wine-%1").arg(::getuid())};
    QFile named(QDir(prefix).filePath(QStringLiteral("wineserver")));
    if (named.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(named.read(256)).trimmed();
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
        if (plainName.match(name).hasMatch()) {
            folders += QStringLiteral("/tmp/") + name;
        }
    }
    return folders;
}

// The program that runs Windows programs: $WINE (a path or a name on PATH), else wine on PATH.
QString wineProgram(const QProcessEnvironment& environment) {
    const QString wine = environment.value(QStringLiteral("WINE"), QStringLiteral("wine"));
    // A $WINE with a slash is made absolute against the launcher's own working folder. A bare name
    // is searched only in the given environment's PATH; an empty PATH yields an empty string,
    // which commitThroughWine reports.
    if (wine.contains(QLatin1Char('/'))) {
        return QFileInfo(wine).absoluteFilePath();
    }
    const QStringList folders =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(wine, folders);
}

}  // namespace

QString winePrefix(const QProcessEnvironment& environment) {
    const QString prefix = environment.value(QStringLiteral("WINEPREFIX"));
    if (!prefix.isEmpty()) {
        return prefix;
    }
    // HOME comes from the given environment first, and Qt's home path is used when it is not set.
    return QDir(environment.value(QStringLiteral("HOME"), QDir::homePath()))
        .filePath(QStringLiteral(".wine"));
}

bool wineServerRunning(const QString& prefix) {
    struct stat info {};
    // A prefix that cannot be stat'ed gives no server folder to look for, so it counts as not
    // running.
    if (::stat(QFile::encodeName(prefix).constData(), &info) != 0) {
        return false;
    }
    // Device and inode are written in unpadded lower-case hex: device 0x803 and inode 0x1a2b give
    // /server-803-1a2b.
    const QString server = QStringLiteral("/server-%1-%2")
                               .arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                               .arg(static_cast<qulonglong>(info.st_ino), 0, 16);
    for (const QString& folder : wineServerFolders(prefix)) {
        const QString lock = folder + server + QStringLiteral("/lock");
        // When the lock file exists but is unlocked, the next folder is tried without looking at
        // the socket. The socket decides only when the lock cannot be checked.
        if (const auto locked = lockedByOtherProcess(lock)) {
            if (*locked) {
                return true;
            }
        } else if (QFileInfo::exists(folder + server + QStringLiteral("/socket"))) {
            return true;  // where locks cannot be had Wine's server goes by its socket alone
        }
    }
    return false;
}

std::optional<WineRegistryKey> WineRegistryKey::openForReading(const QString& prefix,
                                                               const QString& path) {
    QFile file(userRegistryFile(prefix));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    auto values = RegistryText(file.readAll()).values(path);
    if (!values) {
        return std::nullopt;
    }
    return WineRegistryKey(std::move(*values));
}

const RegistryValue* WineRegistryKey::find(const QString& name) const {
    for (const NamedValue& value : values_) {
        // Names match case-insensitively, as registry names do, and the first match wins.
        if (value.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &value.value;
        }
    }
    return nullptr;
}

bool WineRegistryKey::valueExists(const QString& name) const {
    return find(name) != nullptr;
}

QString WineRegistryKey::readString(const QString& name) const {
    const RegistryValue* value = find(name);
    // A missing value throws the same error as a wrongly typed one. Data of odd size is rejected,
    // since it cannot be whole UTF-16 units.
    if (value == nullptr || (value->type != kRegSz && value->type != kRegExpandSz) ||
        value->data.size() % 2 != 0) {
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
    }
    QString text;
    for (qsizetype i = 0; i + 1 < value->data.size(); i += 2) {
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(value->data[i]) |
                                  static_cast<unsigned char>(value->data[i + 1]) << 8);
        // Text ends at the first zero unit, so the units a, b, 0, c read as "ab"; data with no
        // zero unit is read whole.
        if (unit == 0) {
            break;
        }
        text += QChar(unit);
    }
    return text;
}

quint32 WineRegistryKey::readInteger(const QString& name) const {
    const RegistryValue* value = find(name);
    if (value == nullptr || value->type != kRegDword || value->data.size() != 4) {
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
    }
    const QByteArray& d = value->data;
    // The top byte is widened to quint32 before the shift by 24, so it cannot shift into the sign
    // of an int.
    return static_cast<unsigned char>(d[0]) | static_cast<unsigned char>(d[1]) << 8 |
           static_cast<unsigned char>(d[2]) << 16 |
           static_cast<quint32>(static_cast<unsigned char>(d[3])) << 24;
}

std::optional<WineRegistryWriter> WineRegistryWriter::openForWriting(
    const QString& prefix, const QString& path, const QProcessEnvironment& environment) {
    if (!QFileInfo(userRegistryFile(prefix)).isFile()) {
        return std::nullopt;
    }
    return WineRegistryWriter(prefix, path, environment);
}

void WineRegistryWriter::writeString(const QString& name, const QString& text) {
    // Nothing touches the prefix until commit. Each call appends, so a name written twice is
    // collected twice, in the order given.
    values_.push_back({name, RegistryValue::string(text)});
}

void WineRegistryWriter::writeInteger(const QString& name, quint32 number) {
    values_.push_back({name, RegistryValue::dword(number)});
}

void WineRegistryWriter::commit() {
    // With nothing collected, commit neither looks for a server nor touches the file.
    if (values_.empty()) {
        return;
    }
    // The server check runs at commit, not at openForWriting, so a server that started in between
    // is still respected.
    if (wineServerRunning(prefix_)) {
        commitThroughWine();
    } else {
        commitToFile();
    }
    // This is reached only when the chosen path did not throw, so after a failed commit the values
    // are still collected.
    values_.clear();
}

void WineRegistryWriter::fail(const QString& why) const {
    throw RegistryError(QStringLiteral("Failed to set data for %1: %2")
                            .arg(quotedNames(values_), why)
                            .toStdString());
}

void WineRegistryWriter::commitToFile() {
    const QString fileName = userRegistryFile(prefix_);
    QFile current(fileName);
    if (!current.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(fileName, current.errorString()));
    }
    RegistryText text(current.readAll());
    current.close();
    text.setValues(path_, values_, QDateTime::currentDateTimeUtc());

    // QSaveFile writes to a temporary file and renames it over user.reg only on commit, so a
    // failed write leaves the old file whole.
    QSaveFile replacement(fileName);
    if (!replacement.open(QIODevice::WriteOnly) || replacement.write(text.bytes()) < 0 ||
        !replacement.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(fileName, replacement.errorString()));
    }
}

void WineRegistryWriter::commitThroughWine() {
    const QString wine = wineProgram(environment_);
    if (wine.isEmpty() || !QFileInfo(wine).isExecutable()) {
        fail(QStringLiteral("a Wine server runs for %1, but wine cannot be found (set WINE)")
                 .arg(prefix_));
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        fail(folder.errorString());
    }
    // The .reg text uses CRLF line ends and the key path unescaped, followed by one name=data line
    // for each collected value.
    QString lines = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[") + rootedPath() +
                    QStringLiteral("]\r\n");
    for (const NamedValue& value : values_) {
        lines += quotedRegName(value.name) + QLatin1Char('=') + regFileData(value.value) +
                 QStringLiteral("\r\n");
    }
    QFile file(folder.filePath(QStringLiteral("settings.reg")));
    const QByteArray bytes = utf16WithByteOrderMark(lines);
    // A short write counts as a failure; the file is closed before regedit reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    file.close();
    // Files go by names relative to the working folder: an absolute Unix path would read as a
    // switch to Wine's programs.
    runWine(wine, folder.path(),
            {QStringLiteral("regedit"), QStringLiteral("/S"), QStringLiteral("settings.reg")});
    // regedit ends with status 0 even when it imported nothing: read the key back.
    runWine(wine, folder.path(),
            {QStringLiteral("reg"), QStringLiteral("export"), rootedPath(),
             QStringLiteral("current.reg"), QStringLiteral("/y")});
    checkExport(folder.filePath(QStringLiteral("current.reg")));
}

QString WineRegistryWriter::rootedPath() const {
    return QStringLiteral("HKEY_CURRENT_USER\\") + path_;
}

void WineRegistryWriter::runWine(const QString& wine, const QString& folder,
                                 const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = environment_;
    // WINEPREFIX is set to this writer's prefix whatever the environment holds, so wine works on
    // the prefix the server check looked at.
    environment.insert(QStringLiteral("WINEPREFIX"), prefix_);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // Input from the null device keeps wine from waiting on input; its output goes to the
    // launcher's own.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(wine, arguments);
    const QString command = wine + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // A process that never started also makes waitForFinished return false, so a failed start is
    // reported here with Qt's error text.
    if (!process.waitForFinished(kWineTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        fail(QStringLiteral("%1 did not finish: %2").arg(command, process.errorString()));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail(QStringLiteral("%1 ended with status %2").arg(command).arg(process.exitCode()));
    }
}

void WineRegistryWriter::checkExport(const QString& fileName) const {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Wine exported no key: %1").arg(file.errorString()));
    }
    // The export in the form of user.reg: UTF-8 lines, the key's backslashes escaped.
    const QByteArray exported = file.readAll();
    // The export is read as UTF-16 units, half its byte count, and split on CRLF.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(exported.constData()),
                                            exported.size() / 2);
    const QString header = QLatin1Char('[') + rootedPath() + QLatin1Char(']');
    QByteArray lines;
    for (QString line : text.split(QStringLiteral("\r\n"))) {
        // Only the key's header line is rewritten, matched case-insensitively, with its
        // backslashes doubled into the user.reg form. [HKEY_CURRENT_USER\Software\X] becomes
        // [HKEY_CURRENT_USER\\Software\\X], so RegistryText finds it by rootedPath.
        if (line.compare(header, Qt::CaseInsensitive) == 0) {
            line = QLatin1Char('[') +
                   QString(rootedPath()).replace(QStringLiteral("\\"), QStringLiteral("\\\\")) +
                   QLatin1Char(']');
        }
        lines += line.toUtf8() + '\n';
    }
    const auto stored = RegistryText(lines).values(rootedPath());
    if (!stored) {
        fail(QStringLiteral("Wine's registry has no key %1").arg(rootedPath()));
    }
    for (const NamedValue& wanted : values_) {
        const auto found =
            std::find_if(stored->begin(), stored->end(), [&wanted](const auto& value) {
                return value.name.compare(wanted.name, Qt::CaseInsensitive) == 0;
            });
        // Each written value must come back with the same type and the same bytes. A value that
        // Wine stored under another type, or changed, fails the write.
        if (found == stored->end() || found->value.type != wanted.value.type ||
            found->value.data != wanted.value.data) {
            fail(QStringLiteral("Wine's registry does not hold '%1' as written").arg(wanted.name));
        }
    }
}

}  // namespace valmora

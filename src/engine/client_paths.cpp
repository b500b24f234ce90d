/*
 * Checks that manifest paths are relative and in a usable form, and maps them onto a folder on
 * disk, matching parts that already exist whatever their letter case. resolve tries the path as
 * written, then its folder as written with a lookup of the last name, and only then walks it part
 * by part. Folder listings are read at most once per ClientFolder and kept in listings_ under
 * mutex_. noteCreated adds new entries to a listing already read, so later lookups see them
 * without reading the folder again.
 */
#include "client_paths.h"

#include <QStringList>

#include <system_error>

namespace valmora {
namespace {

// Both separators are accepted, and empty parts from doubled or trailing separators are dropped:
// "a\\\\b\\" gives "a" and "b".
QStringList components(const QString& path) {
    QString normalised = path;
    normalised.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return normalised.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

std::filesystem::path toNative(const QString& component) {
    return std::filesystem::path(component.toStdString());
}

QString nameOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

// symlink_status also counts a dangling link as present. An error other than "not found" reports
// no type, which compares unequal to not_found and so also counts as present.
bool isPresent(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

}  // namespace

// Only a whole ".." part is refused; "..a" and "." pass. A colon as second character catches drive
// forms such as "C:x".
bool isSafeManifestPath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return false;
    }
    if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        return false;
    }
    const QStringList parts = components(path);
    if (parts.isEmpty()) {
        return false;
    }
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

// Only backslashes count: "bin\\game.exe" gives "bin\\", while "bin/game.exe" gives "".
QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

std::filesystem::path ClientFolder::resolve(const QString& manifestPath) {
    const QStringList parts = components(manifestPath);
    std::filesystem::path exact = root_;
    for (const QString& part : parts) {
        exact /= toNative(part);
    }
    if (isPresent(exact)) {
        return exact;
    }
    // The usual case of a new file: its folder is there as written, so only its own name needs
    // matching.
    const std::filesystem::path folder = exact.parent_path();
    // A single-part path is handled by the walk below. The path checks above run without the lock;
    // only the listings need it.
    const bool folderAsWritten = parts.size() > 1 && isPresent(folder);
    std::lock_guard<std::mutex> lock(mutex_);
    if (folderAsWritten) {
        bool present = false;
        return matchInListing(folder, parts.back(), present);
    }
    std::filesystem::path resolved = root_;
    // Starting at true makes the first part be matched against the root.
    bool present = true;
    for (const QString& part : parts) {
        // Below a folder that is not there nothing is: the rest of the path stays as written.
        // A fresh install resolves tens of thousands of such paths.
        resolved = present ? matchComponent(resolved, part, present) : resolved / toNative(part);
    }
    return resolved;
}

std::filesystem::path ClientFolder::matchComponent(const std::filesystem::path& folder,
                                                   const QString& name, bool& present) {
    const std::filesystem::path exact = folder / toNative(name);
    present = true;
    return isPresent(exact) ? exact : matchInListing(folder, name, present);
}

// When no name matches, the manifest's spelling is kept and `present` becomes false.
std::filesystem::path ClientFolder::matchInListing(const std::filesystem::path& folder,
                                                   const QString& name, bool& present) {
    const Listing& names = listing(folder);
    const auto found = names.constFind(name.toCaseFolded());
    present = found != names.constEnd();
    return present ? folder / found.value() : folder / toNative(name);
}

// Needs mutex_ held. A folder that cannot be listed is still stored, with whatever was read, and
// never read again. When two names fold to the same key, the last one listed wins. The returned
// reference stays valid because unordered_map does not move its elements.
const ClientFolder::Listing& ClientFolder::listing(const std::filesystem::path& folder) {
    const auto [it, added] = listings_.try_emplace(folder.string());
    if (added) {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            it->second.insert(nameOf(entry->path()).toCaseFolded(),
                              entry->path().filename().string());
        }
    }
    return it->second;
}

void ClientFolder::noteCreated(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A folder that has not been listed yet is left alone, since its first listing will read the
    // new entry from disk.
    const auto it = listings_.find(path.parent_path().string());
    if (it != listings_.end()) {
        it->second.insert(nameOf(path).toCaseFolded(), path.filename().string());
    }
}

// A fresh ClientFolder each call, so nothing is kept between calls.
std::filesystem::path resolveClientPath(const std::filesystem::path& root, const QString& path) {
    return ClientFolder(root).resolve(path);
}

}  // namespace valmora

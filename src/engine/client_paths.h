#pragma once

#include <QHash>
#include <QString>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace valmora {

// True when a manifest path (backslash-separated, relative) may reach the file system: it is
// not empty, not absolute, has no drive letter, no ".." component and no NUL.
bool isSafeManifestPath(const QString& path);

// Folder part of a backslash path, including its final backslash ("" when there is none).
QString folderPart(const QString& path);

// The launcher's folder as manifest paths see it. A manifest path becomes a path below the
// root in which every component that exists on disk is matched case-insensitively (as the
// game's own platform does), so "Data\Item.bmd" finds "data/item.bmd" and a later write
// replaces it instead of creating a second copy beside it. Components that do not exist keep
// the manifest's spelling.
//
// Each folder is listed at most once and its names kept, so resolving thousands of new files
// in one folder stays linear; what the pass creates is added with noteCreated(). Safe to use
// from several threads.
class ClientFolder {
  public:
    explicit ClientFolder(std::filesystem::path root) : root_(std::move(root)) {}

    // Call only with safe paths.
    std::filesystem::path resolve(const QString& manifestPath);
    // Tells the folder that `path` (below the root) has just been created.
    void noteCreated(const std::filesystem::path& path);

  private:
    using Listing = QHash<QString, std::string>;  // case-folded name -> name on disk

    // The entry `name` of `folder`, whatever its letter case on disk; `present` tells whether
    // it exists.
    std::filesystem::path matchComponent(const std::filesystem::path& folder, const QString& name,
                                         bool& present);
    // The same for a `name` that is not there as written: looked up in the folder's listing.
    std::filesystem::path matchInListing(const std::filesystem::path& folder, const QString& name,
                                         bool& present);
    const Listing& listing(const std::filesystem::path& folder);

    std::filesystem::path root_;
    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

// One-off resolution of a manifest path below `root`.
std::filesystem::path resolveClientPath(const std::filesystem::path& root, const QString& path);

}  // namespace valmora

#pragma once

#include <QString>

#include <filesystem>

namespace valmora {

// True when a manifest path (backslash-separated, relative) may reach the file system: it is
// not empty, not absolute, has no drive letter, no ".." component and no NUL.
bool isSafeManifestPath(const QString& path);

// Turns a manifest path into a path below `root`. Every component that exists on disk is
// matched case-insensitively (as the game's own platform does), so "Data\Item.bmd" finds
// "data/item.bmd" and a later write replaces it instead of creating a second copy beside it.
// Components that do not exist keep the manifest's spelling. Call only with safe paths.
std::filesystem::path resolveClientPath(const std::filesystem::path& root, const QString& path);

// Folder part of a backslash path, including its final backslash ("" when there is none).
QString folderPart(const QString& path);

}  // namespace valmora

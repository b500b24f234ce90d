/*
 * Walks a client folder recursively and sorts each entry into files to publish or entries skipped
 * with a reason. Links are resolved with fs::canonical and judged by linkProblem; liesBelow
 * compares the resolved path with the canonical client folder, so the check holds even when the
 * client folder itself is reached through a link. Both lists are sorted by relative path, so the
 * result does not depend on the order the directory yields.
 */
#include "client_folder.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace valmora::kitforge {
namespace {

namespace fs = std::filesystem;

bool liesBelow(const fs::path& inner, const fs::path& outer) {
    const fs::path relative = inner.lexically_relative(outer);
    // Worked cases: inner /a/b/c below outer /a/b gives "c", below; /a/x gives "../x", not below;
    // /a/b itself gives ".", also not below.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Why the link `link` is not published, or nothing when it leads to a file that is.
std::optional<std::string> linkProblem(const fs::path& link, const fs::path& realClientFolder,
                                       bool followOutsideLinks) {
    std::error_code error;
    const fs::path target = fs::canonical(link, error);
    // canonical reports a link loop as too_many_symbolic_link_levels; it is told apart from every
    // other resolution failure, which counts as broken.
    if (error == std::errc::too_many_symbolic_link_levels) {
        return "a link loop, not published";
    }
    if (error) {
        return "a broken link, not published";
    }
    // An error here makes is_regular_file return false, so an unreadable target is skipped too.
    if (!fs::is_regular_file(target, error)) {
        return "not a regular file, not published";
    }
    if (!followOutsideLinks && !liesBelow(target, realClientFolder)) {
        return "a link to " + target.string() +
               " outside the client folder, not published (--follow-links publishes it)";
    }
    return std::nullopt;
}

}  // namespace

ClientListing listClientFolder(const fs::path& clientFolder, bool followOutsideLinks) {
    const fs::path realClientFolder = fs::canonical(clientFolder);
    ClientListing listing;
    // By default the iterator does not descend through links to folders; such a link appears as
    // one entry, fails the regular-file check and is skipped.
    for (auto it = fs::recursive_directory_iterator(clientFolder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        // Relative to the path as given, not the canonical one, because entry paths are built from
        // the given path.
        const std::string relative = entry.path().lexically_relative(clientFolder).generic_string();
        if (entry.is_symlink()) {
            if (auto problem = linkProblem(entry.path(), realClientFolder, followOutsideLinks)) {
                listing.skipped.push_back(SkippedEntry{relative, *problem});
                continue;
            }
        } else if (entry.is_directory()) {
            continue;
        }
        // For a link that passed linkProblem, is_regular_file and file_size follow the link, so
        // the file is published under the link's own path.
        if (entry.is_regular_file()) {
            listing.files.push_back(ClientFile{relative, entry.path(), entry.file_size()});
        } else {
            listing.skipped.push_back(SkippedEntry{relative, "not a regular file, not published"});
        }
    }
    std::sort(
        listing.files.begin(), listing.files.end(),
        [](const ClientFile& a, const ClientFile& b) { return a.relativePath < b.relativePath; });
    std::sort(listing.skipped.begin(), listing.skipped.end(),
              [](const SkippedEntry& a, const SkippedEntry& b) {
                  return a.relativePath < b.relativePath;
              });
    return listing;
}

}  // namespace valmora::kitforge

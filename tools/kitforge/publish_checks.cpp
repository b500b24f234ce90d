/*
 * Checks a publish request and gathers every problem it finds into one PublishRefused, rather than
 * stopping at the first. checkFolders looks at the folders and files named in the options.
 * checkClientNames looks at the listed paths: name rules, clashes with the area's top-level files,
 * objects landing on client folders and case collisions. Once all of those pass, it also checks
 * for a --self file clashing with a client file.
 */
#include "publish_checks.h"

#include "file_digest.h"
#include "name_rules.h"

#include <set>

namespace valmora::kitforge {
namespace {

namespace fs = std::filesystem;

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Lines are joined with newlines, so what() reads as the problem list.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

// Whether `inner` is `outer` or lies below it, after resolving links and "..".
bool isWithin(const fs::path& inner, const fs::path& outer) {
    // weakly_canonical resolves links as far as the path exists, so an area that has not been
    // created yet still compares. For example, "/a/b" inside "/a" gives "b", while "/a" inside
    // "/a/b" gives "..".
    const fs::path relative =
        fs::weakly_canonical(inner).lexically_relative(fs::weakly_canonical(outer));
    return !relative.empty() && *relative.begin() != "..";
}

// The area's own files sit at its top; a client folder of the same name would clash with them.
bool clashesWithAreaFile(const std::string& path) {
    // The trailing slash matches only paths below a folder of that name, such as "files.xml/x",
    // and not a client file named files.xml.
    for (const char* reserved : {"files.xml/", "files.xml.sig/", "download.php/"}) {
        if (path.rfind(reserved, 0) == 0) {
            return true;
        }
    }
    return false;
}

void checkSelfCollision(const ClientListing& listing, const fs::path& selfFile,
                        std::vector<std::string>& problems) {
    const std::string selfName = selfFile.filename().string();
    for (const ClientFile& file : listing.files) {
        // fileDigestHex throws when a file cannot be read, which ends the publish as a failure
        // rather than a refusal.
        if (file.relativePath == selfName &&
            fileDigestHex(file.absolutePath) != fileDigestHex(selfFile)) {
            problems.push_back(selfName + ": the client file and --self " + selfFile.string() +
                               " would share one object but differ");
        }
    }
}

}  // namespace

PublishRefused::PublishRefused(std::vector<std::string> problems)
    : std::runtime_error(joinLines(problems)), problems_(std::move(problems)) {}

void checkFolders(const PublishOptions& options) {
    std::vector<std::string> problems;
    if (!fs::is_directory(options.clientFolder)) {
        problems.push_back(options.clientFolder.string() + ": not a folder");
    } else if (isWithin(options.areaFolder, options.clientFolder) ||
               isWithin(options.clientFolder, options.areaFolder)) {
        problems.push_back("the update area and the client folder must not lie in each other");
    }
    // A missing area is accepted; only an existing path that is not a folder is refused.
    if (fs::exists(options.areaFolder) && !fs::is_directory(options.areaFolder)) {
        problems.push_back(options.areaFolder.string() + ": not a folder");
    }
    if (options.selfFile) {
        if (!fs::is_regular_file(*options.selfFile)) {
            problems.push_back(options.selfFile->string() + ": not a file");
        } else if (auto problem = nameProblem(options.selfFile->filename().string())) {
            problems.push_back(options.selfFile->string() + ": " + *problem);
        }
    }
    // downloadScript is empty when no script was found, and an empty path is not a regular file,
    // so that case is refused too.
    if (!fs::is_regular_file(options.downloadScript)) {
        problems.push_back(options.downloadScript.string() + ": download.php not found");
    }
    if (!problems.empty()) {
        throw PublishRefused(std::move(problems));
    }
}

void checkClientNames(const ClientListing& listing, const PublishOptions& options) {
    std::vector<std::string> problems;
    std::vector<std::string> paths;
    std::set<std::string> folders;
    for (const ClientFile& file : listing.files) {
        paths.push_back(file.relativePath);
        if (auto problem = nameProblem(file.relativePath)) {
            problems.push_back(file.relativePath + ": " + *problem);
        } else if (clashesWithAreaFile(file.relativePath)) {
            problems.push_back(file.relativePath + ": its folder clashes with the area's " +
                               file.relativePath.substr(0, file.relativePath.find('/')));
        }
        // Collects every folder prefix: "a/b/c.dat" adds "a" and "a/b".
        for (auto slash = file.relativePath.find('/'); slash != std::string::npos;
             slash = file.relativePath.find('/', slash + 1)) {
            folders.insert(file.relativePath.substr(0, slash));
        }
    }
    for (const std::string& path : paths) {
        // For example, with files "x" and "x.bz2/y", the object x.bz2 would sit where the folder
        // x.bz2 must be.
        if (folders.count(path + ".bz2") != 0) {
            problems.push_back(path + ": its object " + path +
                               ".bz2 would clash with the client folder of that name");
        }
    }
    for (const std::vector<std::string>& group : caseCollisions(paths)) {
        std::string names;
        for (const std::string& path : group) {
            names += (names.empty() ? "" : ", ") + path;
        }
        problems.push_back(names + ": names that differ only in letter case");
    }
    // Hashing is skipped when other problems already refuse the publish.
    if (options.selfFile && problems.empty()) {
        checkSelfCollision(listing, *options.selfFile, problems);
    }
    if (!problems.empty()) {
        throw PublishRefused(std::move(problems));
    }
}

}  // namespace valmora::kitforge

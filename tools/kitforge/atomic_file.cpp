/*
 * Implements replace-by-rename on POSIX: content goes to a mkstemp file beside the target, is
 * optionally fsynced, then renamed over the target. writeTemporarySibling and replaceWith are the
 * two halves; writeFileAtomically joins them, while replaceAreaManifest calls them separately to
 * order two renames. syncFolder and flushFileSystem push directory entries, or a whole file
 * system, to disk. Each failure path in the writing and renaming helpers closes the descriptor and
 * unlinks the temporary file before throwing.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace valmora::kitforge {
namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    // strerror(errno) is read when the error is built, so it must be built before any call that
    // can overwrite errno; replaceWith builds it before unlink for that reason.
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Opens a fresh temporary file beside `target`; its name never ends in ".bz2", so the batch
// endpoint never serves one.
std::FILE* openTemporarySibling(const std::filesystem::path& target, std::string& temporaryName) {
    // mkstemp replaces the six X's in place and needs a writable, NUL-terminated buffer, hence the
    // vector copy; "files.xml" becomes something like "files.xml.tmp-a1B2c3".
    std::string pattern = target.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw systemError("cannot create a temporary file for", target);
    }
    temporaryName = name.data();
    // mkstemp creates the file readable by its owner only; fchmod widens that to 0644.
    if (::fchmod(fd, 0644) != 0) {
        ::close(fd);
        ::unlink(temporaryName.c_str());
        throw systemError("cannot set the permissions of", temporaryName);
    }
    // Once fdopen succeeds the FILE owns fd, and fclose closes both.
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporaryName.c_str());
        throw systemError("cannot open", temporaryName);
    }
    return file;
}

}  // namespace

// Best effort: a folder that cannot be opened, or a failed fsync, is ignored.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::filesystem::path writeTemporarySibling(const std::filesystem::path& target,
                                            const std::function<void(std::FILE*)>& writeContent,
                                            bool durable) {
    const std::filesystem::path folder = target.parent_path();
    // A bare file name has an empty parent, and there is nothing to create.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    std::string temporaryName;
    std::FILE* file = openTemporarySibling(target, temporaryName);
    try {
        writeContent(file);
        // fflush moves the stdio buffer to the descriptor before fsync; ferror catches writes
        // inside writeContent that failed without throwing.
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            throw systemError("cannot write", temporaryName);
        }
        if (durable && ::fsync(::fileno(file)) != 0) {
            throw systemError("cannot flush", temporaryName);
        }
    } catch (...) {
        std::fclose(file);
        ::unlink(temporaryName.c_str());
        throw;
    }
    // fclose can fail while flushing, so its result counts as a write error too.
    if (std::fclose(file) != 0) {
        ::unlink(temporaryName.c_str());
        throw systemError("cannot write", temporaryName);
    }
    return temporaryName;
}

void replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    // The temporary file sits in the target's folder and so on the same file system, where rename
    // replaces the target in one step.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::runtime_error error = systemError("cannot replace", target);
        ::unlink(temporary.c_str());
        throw error;
    }
}

void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::FILE*)>& writeContent, bool durable) {
    replaceWith(writeTemporarySibling(target, writeContent, durable), target);
    if (durable) {
        const std::filesystem::path folder = target.parent_path();
        // A bare target name has an empty parent, meaning the current folder, so "." is synced.
        syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    }
}

void flushFileSystem(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        throw systemError("cannot open", folder);
    }
    // The descriptor is closed before the result is checked, so it is closed on both paths.
    const int result = ::syncfs(fd);
    ::close(fd);
    if (result != 0) {
        throw systemError("cannot flush", folder);
    }
}

}  // namespace valmora::kitforge

/*
 * Reads and writes the 8-byte state file. Loading never throws. Storing writes a ".tmp" sibling,
 * flushes it to disk and renames it over the file. Any failing step throws a PassError that names
 * the state file and the system's error text.
 */
#include "state_file.h"

#include "file_entry.h"
#include "pass_error.h"

#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace valmora {
namespace {

[[noreturn]] void writeFailed(const std::filesystem::path& file, int error) {
    throw PassError(QStringLiteral("Cannot write \"%1\": %2")
                        .arg(QString::fromStdString(file.string()),
                             QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

double loadSavedTimestamp(const std::filesystem::path& stateFile) {
    std::ifstream in(stateFile, std::ios::binary);
    if (!in) {
        return 0.0;
    }
    unsigned char bytes[8] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return timestampToDouble(qFromLittleEndian<quint64>(bytes));
}

void storeSavedTimestamp(const std::filesystem::path& stateFile, double newest) {
    unsigned char bytes[8];
    qToLittleEndian<quint64>(doubleToTimestamp(newest), bytes);
    const std::filesystem::path temporary = stateFile.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        writeFailed(stateFile, errno);
    }
    const bool written =
        ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) && ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it. When the write itself succeeded, the
    // reported error comes from close instead.
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        writeFailed(stateFile, written ? errno : error);
    }
    // On any failure the temporary is unlinked and the existing state file is left as it was.
    if (::rename(temporary.c_str(), stateFile.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        writeFailed(stateFile, renameError);
    }
}

}  // namespace valmora

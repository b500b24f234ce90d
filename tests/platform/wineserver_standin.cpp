// Stands in for Wine's server of one prefix: holds the lock Wine's server holds on
// /tmp/.wine-<uid>/server-<device>-<inode>/lock while it runs, says "ready" on standard output,
// and ends when its standard input closes, removing what it made.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    struct stat prefix {};
    if (argc != 2 || ::stat(argv[1], &prefix) != 0) {
        std::fprintf(stderr, "usage: wineserver_standin PREFIX (an existing folder)\n");
        return 2;
    }
    char name[128];
    std::snprintf(name, sizeof name, "/tmp/.wine-%u", static_cast<unsigned>(::getuid()));
    const std::string userFolder = name;
    std::snprintf(name, sizeof name, "/server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    const std::string folder = userFolder + name;
    ::mkdir(userFolder.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::string lockFile = folder + "/lock";
    const int fd = ::open(lockFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
        std::perror(lockFile.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    ::unlink(lockFile.c_str());
    ::close(fd);
    ::rmdir(folder.c_str());
    return 0;
}

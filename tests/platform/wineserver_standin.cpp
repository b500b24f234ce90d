// Stands in for Wine's server of one prefix: holds the lock Wine's server holds on
// /tmp/.wine-<uid>/server-<device>-<inode>/lock while it runs (with "debian", on
// /tmp/wine-XXXXXX/server-<device>-<inode>/lock, the folder's name written to PREFIX/wineserver,
// as Debian's Wine does), says "ready" on standard output, and ends when its standard input
// closes, removing what it made.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    struct stat prefix {};
    const bool debian = argc == 3 && std::string(argv[2]) == "debian";
    if ((argc != 2 && !debian) || ::stat(argv[1], &prefix) != 0) {
        std::fprintf(stderr, "usage: wineserver_standin PREFIX [debian] (an existing folder)\n");
        return 2;
    }
    char name[128];
    std::snprintf(name, sizeof name, "/tmp/.wine-%u", static_cast<unsigned>(::getuid()));
    std::string userFolder = name;
    const std::string nameFile = std::string(argv[1]) + "/wineserver";
    if (debian) {
        char folderName[] = "/tmp/wine-XXXXXX";
        if (::mkdtemp(folderName) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        userFolder = folderName;
        FILE* file = std::fopen(nameFile.c_str(), "w");
        std::fprintf(file, "%s\n", folderName + 5);
        std::fclose(file);
    }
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
    ::rmdir(userFolder.c_str());  // only when no other server left its folder there
    if (debian) {
        ::unlink(nameFile.c_str());
    }
    return 0;
}

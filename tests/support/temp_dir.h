#pragma once

#include <filesystem>
#include <string>

namespace valmora::test {

// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

  private:
    std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating its folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The whole content of `file`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// `size` bytes that do not compress, the same for the same seed.
std::string randomBytes(std::size_t size, unsigned seed);
// A client path of about 3,000 bytes whose folders are written in two-byte UTF-8 characters, so
// that its percent-encoded address (about 9,000 characters) passes the 8 KiB of request line
// that servers allow by default.
std::string longClientPath();
// bzip2 compression of `bytes` (block size 9).
std::string bzip2(const std::string& bytes);

}  // namespace valmora::test

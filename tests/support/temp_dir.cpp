/*
 * Provides file helpers for tests. TempDir makes a unique folder below the system temporary folder
 * and removes it with its contents on destruction. The free functions write and read files and
 * build test data: reproducible random bytes, bzip2 buffers and a long client path.
 */
#include "temp_dir.h"

#include <bzlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace valmora::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "valmora-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // Each 32-bit output keeps only its low byte, and the same seed yields the same sequence.
        byte = static_cast<char>(generator());
    }
    return bytes;
}

std::string bzip2(const std::string& bytes) {
    // Leaves room of input size plus 1% plus 600 bytes; 10,000 bytes give 10,700. On return,
    // length holds the compressed size, to which out is trimmed.
    unsigned int length = static_cast<unsigned int>(bytes.size() + bytes.size() / 100 + 600);
    std::string out(length, '\0');
    std::string source = bytes;  // a mutable copy; data() is valid even when empty
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, source.data(),
                                 static_cast<unsigned int>(source.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2 compression failed");
    }
    out.resize(length);
    return out;
}

std::string longClientPath() {
    std::string folder;
    for (int i = 0; i < 120; ++i) {
        folder += "\xC3\xA9";  // é
    }
    std::string path;
    for (int i = 0; i < 12; ++i) {
        // Each folder is 240 bytes of é plus a digit and a slash, 242 bytes in all. Twelve folders
        // give 2,904 bytes before the file name.
        path += folder + std::to_string(i % 10) + "/";
    }
    return path + "texture.dds";
}

}  // namespace valmora::test

#pragma once

#include <filesystem>
#include <string>

namespace valmora::kitforge {

// MD5 of the file's content as 32 lower-case hexadecimal digits. Throws std::runtime_error when
// the file cannot be opened or a read fails part-way (a partial digest must never be published).
std::string fileDigestHex(const std::filesystem::path& file);

}  // namespace valmora::kitforge

#pragma once

#include <filesystem>

namespace valmora::kitforge {

// The download.php that kitforge copies into every area: the one installed beside the
// executable, else the one of the source tree kitforge was built from. Empty when neither exists.
std::filesystem::path findDownloadScript(const std::filesystem::path& executableFolder);

}  // namespace valmora::kitforge

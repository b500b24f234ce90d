#pragma once

#include "manifest_model.h"

#include <filesystem>
#include <optional>
#include <string>

namespace valmora::kitforge {

// Reads a files.xml written by an earlier publish. Nothing when the file does not exist;
// throws std::runtime_error when it exists but cannot be read as a manifest, since publishing
// without knowing the timestamps already handed out could make launchers trust changed files.
std::optional<Manifest> readManifestFile(const std::filesystem::path& file);

// The text of `manifest` as files.xml: UTF-8, root <files>, an optional <self> first, then one
// <critical> or <normal> element per entry.
std::string manifestText(const Manifest& manifest);

}  // namespace valmora::kitforge

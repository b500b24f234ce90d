#pragma once

#include "publish_options.h"

#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

extern const char kUsage[];

struct CommandLine {
    enum class Command { Publish, Keygen } command = Command::Publish;
    PublishOptions publish;         // publish
    std::filesystem::path keyFile;  // keygen
};

// "publish CLIENT_DIR AREA_DIR [--critical GLOB]... [--once GLOB]... [--self FILE]
// [--sign KEY_FILE] [--follow-links] [--jobs N]" or "keygen KEY_FILE" (arguments without the
// program name). Options may also be written as --option=VALUE. Throws std::invalid_argument
// with the reason when the command line is not of that form. downloadScript is left for the
// caller to fill.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace valmora::kitforge

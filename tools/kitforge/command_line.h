#pragma once

#include "publish_options.h"

#include <optional>
#include <string>
#include <vector>

namespace valmora::kitforge {

extern const char kUsage[];

// The options of "publish CLIENT_DIR AREA_DIR [--critical GLOB]... [--once GLOB]...
// [--self FILE] [--jobs N]" (arguments without the program name). Options may also be
// written as --option=VALUE. Throws std::invalid_argument with the reason when the command
// line is not of that form. downloadScript is left for the caller to fill.
PublishOptions parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace valmora::kitforge

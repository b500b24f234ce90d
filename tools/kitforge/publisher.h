#pragma once

#include "publish_options.h"

namespace valmora::kitforge {

// Publishes the client folder into the update area: one bzip2 object per file at
// "<area>/<path>.bz2", the launcher's executable (if given) at "<area>/<its name>.bz2",
// download.php, and files.xml, replaced last and atomically.
//
// Incremental: a file whose digest matches the previous files.xml keeps its object (when that
// is still there with the recorded size) and its timestamp; new and changed files get one
// timestamp newer than any published before. Objects of files that left the client folder are
// removed once the new files.xml is in place.
//
// Throws PublishRefused, before anything is written, when the folders or names cannot be
// published; std::runtime_error or std::filesystem::filesystem_error when the work fails.
PublishSummary publish(const PublishOptions& options, const ProgressCallback& progress = {});

}  // namespace valmora::kitforge

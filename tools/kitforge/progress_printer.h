#pragma once

#include "publish_options.h"

#include <chrono>
#include <cstdio>

namespace valmora::kitforge {

// Prints "kitforge: F/T files, P%" lines to `out`, at most one a second and none during the
// first second, so that short runs stay quiet and long ones show they are alive.
class ProgressPrinter {
  public:
    explicit ProgressPrinter(std::FILE* out);
    void operator()(const PublishProgress& progress);

  private:
    std::FILE* out_;
    std::chrono::steady_clock::time_point nextLine_;
};

}  // namespace valmora::kitforge

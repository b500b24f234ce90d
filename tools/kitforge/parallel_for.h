#pragma once

#include <cstddef>
#include <functional>

namespace valmora::kitforge {

// Runs `task(i)` for every i below `count` on `workers` threads (0: one per core). The first
// exception a task throws stops the handing out of further tasks and is rethrown here once the
// running ones have ended.
void parallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task);

}  // namespace valmora::kitforge

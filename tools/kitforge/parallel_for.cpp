/*
 * Hands out indices from one shared atomic counter, so no index runs twice. The calling thread
 * works alongside the extra threads, giving min(workers, count) threads in all.
 */
#include "parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace valmora::kitforge {

void parallelFor(std::size_t count, unsigned workers,
                 const std::function<void(std::size_t)>& task) {
    if (workers == 0) {
        workers = std::max(1u, std::thread::hardware_concurrency());
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorLock;
    auto work = [&] {
        // No new index starts once failed is set.
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                task(i);
            } catch (...) {
                // Only the first exception is kept; later ones are dropped.
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!firstError) {
                    firstError = std::current_exception();
                }
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    // A count of 0 starts no thread. A count of 3 with 8 workers adds two threads to the caller.
    const std::size_t extra = std::min<std::size_t>(workers, count) - (count > 0 ? 1 : 0);
    for (std::size_t t = 0; t < extra; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

}  // namespace valmora::kitforge

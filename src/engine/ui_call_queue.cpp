/*
 * Lets a worker thread run a function on the owner thread and block until it has run. call queues
 * a pointer to a PendingCall kept on the caller's stack, wakes the owner and waits on the
 * condition variable. On the owner, drain, serveFor or serveUntil pop each call, run it outside
 * the lock, and mark it done along with any exception, which call rethrows.
 */
#include "ui_call_queue.h"

namespace valmora {

UiCallQueue::UiCallQueue() : owner_(std::this_thread::get_id()) {}

void UiCallQueue::call(const std::function<void()>& call) {
    if (onOwnerThread()) {
        call();
        return;
    }
    // The entry stays valid because call does not return before drain has set done.
    PendingCall pending{&call, false, nullptr};
    std::function<void()> wakeup;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(&pending);
        // The hook is copied under the lock and run after releasing it, so posting to the owner's
        // loop never happens while mutex_ is held.
        wakeup = wakeup_;
    }
    changed_.notify_all();
    if (wakeup) {
        wakeup();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return pending.done; });
    if (pending.error) {
        std::rethrow_exception(pending.error);
    }
}

void UiCallQueue::drain() {
    for (;;) {
        PendingCall* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty()) {
                return;
            }
            next = pending_.front();
            // Calls are popped one at a time and run without the lock, so workers can queue new
            // calls while one runs.
            pending_.pop_front();
        }
        std::exception_ptr error;
        try {
            (*next->call)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next->error = error;
            next->done = true;
        }
        changed_.notify_all();
    }
}

void UiCallQueue::serveUntil(const std::function<bool()>& done) {
    for (;;) {
        drain();
        std::unique_lock<std::mutex> lock(mutex_);
        if (pending_.empty() && done()) {
            return;
        }
        // The time-out only guards against a `done` that changed without notify().
        changed_.wait_for(lock, std::chrono::milliseconds(100),
                          [&] { return !pending_.empty() || done(); });
    }
}

void UiCallQueue::serveFor(std::chrono::microseconds budget, std::chrono::microseconds idleGap) {
    const auto end = std::chrono::steady_clock::now() + budget;
    for (;;) {
        drain();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns when no call arrives within the idle gap or the remaining budget. For example,
        // with a 5 ms budget and a 200 µs gap, a worker queuing every 50 µs is served until 5 ms
        // have passed.
        if (!changed_.wait_for(lock,
                               std::min<std::chrono::steady_clock::duration>(idleGap, end - now),
                               [&] { return !pending_.empty(); })) {
            return;
        }
    }
}

bool UiCallQueue::hasPending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_.empty();
}

void UiCallQueue::notify() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
}

void UiCallQueue::setWakeup(std::function<void()> wakeup) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeup_ = std::move(wakeup);
}

}  // namespace valmora

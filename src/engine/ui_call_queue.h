#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace valmora {

// The synchronous call from a worker into the window's thread. A worker queues a call and
// waits until the owner thread has run it. The owner runs queued calls from its event loop
// (through the wake-up hook) and also while it is blocked waiting for a worker to end, so a
// worker can never deadlock against an owner that is destroying it.
class UiCallQueue {
  public:
    UiCallQueue();  // the constructing thread is the owner

    // Runs `call` on the owner thread and returns when it has run; an exception it throws is
    // rethrown here. Called on the owner thread itself, it runs at once.
    void call(const std::function<void()>& call);

    // Owner thread: runs every queued call.
    void drain();

    // Owner thread: runs queued calls, and goes on running the ones that follow within
    // `idleGap` of the last, for at most `budget`. An owner with an event loop serves a busy
    // worker this way at the pace of a direct wait instead of one loop round trip per call,
    // and still returns to its loop within the budget.
    void serveFor(std::chrono::microseconds budget, std::chrono::microseconds idleGap);

    // Owner thread: runs queued calls until `done()` holds. `done` is re-evaluated after every
    // wake-up, so whoever makes it true must call notify().
    void serveUntil(const std::function<bool()>& done);
    void notify();
    // True when a call waits to be run.
    bool hasPending();

    // Called from the worker after it queued a call, e.g. to post an event to the owner's loop.
    void setWakeup(std::function<void()> wakeup);

    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

  private:
    struct PendingCall {
        const std::function<void()>* call;
        bool done = false;
        std::exception_ptr error;
    };

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PendingCall*> pending_;
    std::function<void()> wakeup_;
};

}  // namespace valmora

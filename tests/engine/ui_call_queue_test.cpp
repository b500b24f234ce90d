#include "pass_harness.h"
#include "php_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

namespace valmora {
namespace {

TEST(UiCallQueue, CallsRunOnTheOwnerThreadInOrderAndCarryErrors) {
    UiCallQueue queue;
    std::vector<int> seen;
    bool allOnOwner = true;
    bool errorArrived = false;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 200; ++i) {
            queue.call([&, i] {
                allOnOwner = allOnOwner && queue.onOwnerThread();
                seen.push_back(i);
            });
        }
        try {
            queue.call([] { throw std::runtime_error("shown"); });
        } catch (const std::runtime_error&) {
            errorArrived = true;
        }
        done = true;
        queue.notify();
    }));
    worker->start();
    queue.serveUntil([&] { return done.load(); });
    worker->wait();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_TRUE(allOnOwner);
    EXPECT_TRUE(errorArrived);
}

// A window's event loop serves a busy worker in slices: each slice runs the calls that keep
// coming, then hands the thread back to the loop even though the worker never pauses.
TEST(UiCallQueue, ASliceServesCallsThatFollowAndEndsWhileTheWorkerStaysBusy) {
    UiCallQueue queue;
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        while (!stop) {
            queue.call([&] { ++served; });
        }
    }));
    worker->start();
    for (int i = 0; i < 10000 && !queue.hasPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(queue.hasPending());
    queue.serveFor(std::chrono::milliseconds(50), std::chrono::milliseconds(20));
    EXPECT_GT(served.load(), 1);  // not only the call that was waiting
    stop = true;
    queue.serveUntil([&] { return worker->isFinished(); });
    worker->wait();
    // With nothing to run, a slice ends after the idle gap.
    queue.serveFor(std::chrono::seconds(30), std::chrono::milliseconds(1));
}

// Destroying a running pass blocks the owner until the pass ends; the pass keeps making
// synchronous calls meanwhile (status, end of pass), which the waiting owner serves.
TEST(UiCallQueue, DestroyingARunningPassServesItsCalls) {
    test::TempDir dir;
    test::PassHarness harness(dir.path());
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
    auto pass = std::make_unique<TDownloaderThread>(harness.settings(unreachable),
                                                    &harness.savedTimestamp, harness.queue);
    pass->start();
    pass.reset();
    // The stop came before the manifest arrived: the pass ends as paused, without a box.
    EXPECT_TRUE(harness.view.messages.empty());
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
    EXPECT_TRUE(harness.view.controlsEnabled);
}

}  // namespace
}  // namespace valmora

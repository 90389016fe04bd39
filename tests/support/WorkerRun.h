#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "qelcore/Threads.h"

namespace tbs::testsupport {

/// Runs `work` on a worker thread while the calling (main) thread pumps its queue, so that
/// work posted to the main thread runs; pumps until the work ends (at most `limit`), then joins
/// the worker. With `pump` false the main thread only waits (the posted calls do not run).
/// Answers what `work` answered.
template <typename Work>
auto RunOnWorkerWhilePumping(Work&& work, bool pump = true,
                             std::chrono::seconds limit = std::chrono::seconds(20)) {
    using Result = std::invoke_result_t<Work&>;
    std::optional<Result> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(work());
        done = true;
    });
    if (pump)
        qelcore::threads::testing::PumpMainThreadUntil([&] { return done.load(); },
                                                       std::chrono::steady_clock::now() + limit);
    worker.join();
    return *result;
}

}  // namespace tbs::testsupport

#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "qelcore/Executor.h"

// The registered main thread, its task queue and the timers that run on executors.
namespace qelcore::threads {

/// Registers the calling thread as the main thread (the host at start-up, the test
/// environment); a later call moves the registration to the new caller.
void RegisterMainThread();

/// False when no main thread is registered.
bool CurrentThreadIsMainThread();

/// The main thread's executor: posting to it queues on the main thread's queue. Empty when
/// no main thread is registered. Its Stop does nothing: the main thread is never stopped.
ExecutorRef GetRegisteredMainThread();

/// Queues `task` to run on the main thread when it next runs its queue; also when called on
/// the main thread. Answers false (dropped) when no main thread is registered. The second
/// argument is accepted and not used.
bool AsyncCallFromMainThread(Task task, int flags = 0);

/// Posts `fn` to `executor` after `delayMs`, and again `delayMs` after each run that
/// answered true. Timers are driven by the main thread's loop (pumps and modal runs) and by
/// the virtual clock. Stops when `fn` answers false or the executor refuses the post.
void CallConditionalRepeatDelayFunctionAsynchronously(ExecutorRef executor, std::function<bool()> fn,
                                                      uint32_t delayMs);

/// A modal run of the main thread: Run processes the main thread's queue and due timers
/// until End is called (from any thread, or from a task of the run). With the virtual clock,
/// when nothing is queued and no other stand-in thread has work, the clock jumps to the
/// next timer.
class ModalRun {
public:
    /// Answers false at once when not called on the main thread.
    bool Run();
    void End();
    bool IsEnded() const;

private:
    std::atomic<bool> ended_{false};
};

namespace testing {

/// Runs the main thread's queued tasks and due timers until none is left, on the main
/// thread only (elsewhere: std::logic_error); answers how many tasks ran.
size_t PumpMainThread();

/// Pumps until `predicate` holds (true) or the steady clock reaches `deadline` (false),
/// waiting for posts from other threads in between.
bool PumpMainThreadUntil(const std::function<bool()>& predicate,
                         std::chrono::steady_clock::time_point deadline);

/// Advances the virtual clock by `delta`, running each timer that falls due in order of its
/// due time, and the main thread's queue after each (when called on the main thread).
void AdvanceClock(std::chrono::milliseconds delta);

/// Forgets the main thread, for tests of code that runs without one.
void UnregisterMainThread();

size_t GetPendingMainThreadTaskCount();
size_t GetTimerCount();

/// Drops queued main-thread tasks and timers and resets the virtual clock; keeps the
/// registration.
void Reset();

}  // namespace testing
}  // namespace qelcore::threads

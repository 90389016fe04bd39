/*
 * Exercises the threading layer: the main thread's task queue, timers on a virtual clock, modal
 * runs, gates, executors and the recursive mutex. The virtual clock moves when a test advances it
 * or when a modal run has nothing else to do, whereas gate deadlines use the real steady clock. A
 * process-wide count of outstanding work ties the parts together, since it tells idle waiting from
 * real work. The tests expect the thread they run on to be registered as the main thread, and they
 * hand tasks to other threads by reference, so they wait for those tasks before their locals go
 * away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qelcore/Clock.h"
#include "qelcore/Executor.h"
#include "qelcore/Gate.h"
#include "qelcore/Logging.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/Threads.h"
#include "qelcore/Trace.h"

namespace {

namespace th = qelcore::threads;
using namespace std::chrono_literals;
using qelcore::utility::HighPrecisionTime;
using Clock = std::chrono::steady_clock;

// Cuts nanoseconds down to milliseconds. Differences stay exact as long as the clock moves in
// whole milliseconds, because the cut-off remainder is then the same at both ends.
int64_t VirtualMillis() { return th::GetClockNanos() / 1'000'000; }

TEST(MainThreadTest, WorkerPostsRunOnTheMainThreadWhenItPumps) {
    EXPECT_TRUE(th::CurrentThreadIsMainThread());
    ASSERT_NE(th::GetRegisteredMainThread(), nullptr);
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> runs{0};
    std::thread worker([&] {
        EXPECT_FALSE(th::CurrentThreadIsMainThread());
        // Two routes into the main thread are tried, this free function and Post on the registered
        // executor below; one pump must serve both.
        EXPECT_TRUE(th::AsyncCallFromMainThread([&] {
            // Set before the counter goes up, so the flag is already valid once the pump sees two
            // runs.
            ranOnMain = th::CurrentThreadIsMainThread();
            ++runs;
        }));
        EXPECT_TRUE(th::GetRegisteredMainThread()->Post([&] { ++runs; }));
    });
    // Pumping comes before the join because the posted tasks run nowhere but here. The deadline
    // keeps a lost task from hanging the test.
    EXPECT_TRUE(th::testing::PumpMainThreadUntil([&] { return runs == 2; }, Clock::now() + 10s));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThreadTest, WithoutARegisteredMainThreadNothingIsQueued) {
    th::testing::UnregisterMainThread();
    // Without a registration even the thread that was the main thread no longer counts as one.
    EXPECT_FALSE(th::CurrentThreadIsMainThread());
    EXPECT_EQ(th::GetRegisteredMainThread(), nullptr);
    // The task is refused, not kept for a later registration; the pending count of zero below
    // confirms it.
    EXPECT_FALSE(th::AsyncCallFromMainThread([] {}));
    EXPECT_EQ(th::testing::GetPendingMainThreadTaskCount(), 0u);
    EXPECT_THROW(th::testing::PumpMainThread(), std::logic_error);
}

TEST(MainThreadTest, TaskExceptionIsLoggedAndLaterTasksRun) {
    bool later = false;
    th::AsyncCallFromMainThread([] { throw std::runtime_error("task failed"); });
    th::AsyncCallFromMainThread([&] { later = true; });
    // The count includes the task that threw. Its exception must end inside the pump, or the
    // second task would not be reached.
    EXPECT_EQ(th::testing::PumpMainThread(), 2u);
    EXPECT_TRUE(later);
    auto log = qelcore::logging::testing::GetLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].place, "qelcore::threads::MainThread");
    EXPECT_EQ(log[0].text, "task failed");
}

TEST(ClockTest, VirtualClockMovesOnlyWhenAdvanced) {
    auto start = HighPrecisionTime::GetCurrentTimeStamp();
    // Real time passes here, yet the virtual time stamp must stay the same.
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(HighPrecisionTime::GetCurrentTimeStamp(), start);
    th::testing::AdvanceClock(1500ms);
    EXPECT_EQ(HighPrecisionTime::ConvertToNanos(HighPrecisionTime::GetCurrentTimeStamp() - start),
              1'500'000'000u);
}

// With periods of 300 and 500 ms, one step of 1000 ms runs A at 300, 600 and 900 and B at 500 and
// 1000, merged by due time. Each call must see the clock at its own due time and not at the end of
// the step, which is why the calls record the time.
TEST(ClockTest, DueTimersRunInOrderAndRepeatWhileTheyAnswerTrue) {
    std::vector<std::string> calls;
    int aRuns = 0;
    auto main = th::GetRegisteredMainThread();
    th::CallConditionalRepeatDelayFunctionAsynchronously(
        main,
        [&] {
            calls.push_back("A@" + std::to_string(VirtualMillis()));
            return ++aRuns < 3;
        },
        300);
    th::CallConditionalRepeatDelayFunctionAsynchronously(
        main,
        [&] {
            calls.push_back("B@" + std::to_string(VirtualMillis()));
            return true;
        },
        500);
    // Read after both timers are set up, but the virtual clock has not moved since, so it is also
    // their starting time.
    int64_t t0 = VirtualMillis();
    th::testing::PumpMainThread();
    EXPECT_TRUE(calls.empty());  // the first call comes after one delay
    // Advancing the clock also runs the due calls of main thread timers; no pump is needed before
    // the check.
    th::testing::AdvanceClock(1000ms);
    auto at = [&](const char* tag, int ms) { return tag + std::string("@") + std::to_string(t0 + ms); };
    EXPECT_EQ(calls, (std::vector<std::string>{at("A", 300), at("B", 500), at("A", 600), at("A", 900),
                                               at("B", 1000)}));
    EXPECT_EQ(th::testing::GetTimerCount(), 1u);  // A answered false at its third run
}

TEST(ClockTest, RepeatEndsWhenItsExecutorIsGone) {
    int runs = 0;
    auto manual = th::testing::CreateManualExecutor();
    th::CallConditionalRepeatDelayFunctionAsynchronously(
        manual, [&] { return ++runs < 100; }, 10);
    // For a manual executor the due call is merely queued, and it runs in RunAll.
    th::testing::AdvanceClock(10ms);
    EXPECT_EQ(manual->RunAll(), 1u);
    // The callback answered true, so the timer is armed again at this point. Dropping the last
    // outside reference must end it, which means the timer may not keep its executor alive.
    manual.reset();
    th::testing::AdvanceClock(100ms);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(th::testing::GetTimerCount(), 0u);
}

// Nothing else is pending, so the run skips from one due time to the next: three ticks of 1000 ms
// make 3000 virtual milliseconds with hardly any real waiting.
TEST(ModalRunTest, IdleRunJumpsTheVirtualClockToTheNextTimer) {
    th::ModalRun run;
    int ticks = 0;
    int64_t t0 = VirtualMillis();
    th::CallConditionalRepeatDelayFunctionAsynchronously(
        th::GetRegisteredMainThread(),
        [&] {
            // End takes effect before a fourth tick, although the callback still answers true.
            if (++ticks == 3) run.End();
            return true;
        },
        1000);
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(VirtualMillis() - t0, 3000);
}

// The posted job counts as outstanding work for its 30 real milliseconds. If the run jumped the
// clock meanwhile, the 1000 ms timer would tick.
TEST(ModalRunTest, ClockStandsStillWhileAnotherThreadWorks) {
    th::ModalRun run;
    int ticks = 0;
    th::CallConditionalRepeatDelayFunctionAsynchronously(
        th::GetRegisteredMainThread(),
        [&] {
            ++ticks;
            return true;
        },
        1000);
    auto io = th::CreateSubExecutor(th::CreateIOBoundExecutor(), 1);
    // Posted before Run starts, so the run already finds work under way and does not jump at once.
    io->Post([&run] {
        std::this_thread::sleep_for(30ms);
        // The run is ended through the main thread's queue, not directly from the worker.
        th::AsyncCallFromMainThread([&run] { run.End(); });
    });
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(ticks, 0);
    io->Stop();
    std::thread other([] { EXPECT_FALSE(th::ModalRun().Run()); });  // only on the main thread
    other.join();
}

TEST(GateTest, PassesWhenOpenAndFailsAtTheDeadline) {
    th::Gate open(true);
    // The deadline has already passed, so an open gate must be tested before the time is looked
    // at.
    EXPECT_TRUE(open.PassThroughUntil(Clock::now() - 1s));
    th::Gate closed(false);
    EXPECT_FALSE(closed.PassThroughUntil(Clock::now() - 1s));
    auto start = Clock::now();
    EXPECT_FALSE(closed.PassThroughUntil(start + 30ms));
    // A wait may end late but not early.
    EXPECT_GE(Clock::now() - start, 30ms);
    closed.Open();
    EXPECT_TRUE(closed.IsOpen());
    closed.Close();
    EXPECT_FALSE(closed.PassThroughUntil(Clock::now()));
}

TEST(GateTest, OpenedFromAnotherThreadReleasesTheWait) {
    th::Gate gate(false);
    std::thread opener([&] {
        std::this_thread::sleep_for(10ms);
        gate.Open();
    });
    // The deadline is a day away, so passing in reasonable time shows that Open wakes the waiter.
    EXPECT_TRUE(gate.PassThroughUntil(Clock::now() + 24h));
    opener.join();
}

// An idle wait takes the waiter's own unit off the work count, and Open puts it back on the
// waiter's behalf. Otherwise there would be a moment, after opening and before waking, in which
// the count says that nothing is going on.
TEST(GateTest, IdleWaiterHoldsNoWorkAndIsCountedAgainBeforeItPasses) {
    const long base = th::detail::GetOutstandingWork();
    th::Gate gate(false);
    std::atomic<bool> started{false}, passed{false}, release{false};
    std::thread waiter([&] {
        th::detail::AddOutstandingWork(1);  // as an executor task
        // Set after the unit is added. The loop below needs both conditions: the count equals base
        // before the waiter starts too, so the count alone would not show that it is waiting.
        started = true;
        passed = gate.PassThroughIdleUntil(Clock::now() + 10s);
        while (!release.load()) std::this_thread::yield();
        // The waiter gives its unit back only after release, so that the check for base + 1 cannot
        // come too late.
        th::detail::AddOutstandingWork(-1);
    });
    while (!started.load() || th::detail::GetOutstandingWork() != base) std::this_thread::yield();
    gate.Open();
    // Counted again by the opener, whether or not the waiter has woken yet.
    EXPECT_EQ(th::detail::GetOutstandingWork(), base + 1);
    release = true;
    waiter.join();
    EXPECT_TRUE(passed);
    EXPECT_EQ(th::detail::GetOutstandingWork(), base);
}

// Nobody opens this gate, so the waiter itself must restore its unit when the deadline passes; the
// test then removes the unit it added.
TEST(GateTest, IdleWaitThatTimesOutCountsItselfAgain) {
    const long base = th::detail::GetOutstandingWork();
    th::Gate gate(false);
    th::detail::AddOutstandingWork(1);
    EXPECT_FALSE(gate.PassThroughIdleUntil(Clock::now() + 5ms));
    EXPECT_EQ(th::detail::GetOutstandingWork(), base + 1);
    th::detail::AddOutstandingWork(-1);
}

TEST(GateTest, CapCutsALongWait) {
    // The cap shortens a wait whatever its deadline: 24 hours become about 20 ms, and the result
    // is the same false as for a timeout.
    th::testing::SetGateWaitCap(20ms);
    th::Gate gate(false);
    auto start = Clock::now();
    EXPECT_FALSE(gate.PassThroughUntil(start + 24h));
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST(ExecutorTest, ThreadedExecutorRunsInOrderOnItsNamedThread) {
    std::mutex m;
    std::vector<std::string> seen;
    // Called from the executor's thread, by the start and end callbacks as well as by the tasks,
    // hence the lock.
    auto note = [&](std::string s) {
        std::lock_guard lock(m);
        seen.push_back(std::move(s));
    };
    auto exec = th::CreateAsyncThreadedExecutor(
        "TbStrandelSupport::CutlistCreatorExecutor", 1, 3, [&] { note("start"); }, [&] { note("end"); });
    th::Gate done(false);
    for (int i = 0; i < 3; ++i)
        exec->Post([&, i] { note(std::to_string(i) + th::testing::GetCurrentThreadName()); });
    // Queued last on a single thread, so the gate opens after the three numbered tasks have run.
    exec->Post([&] { done.Open(); });
    ASSERT_TRUE(done.PassThroughUntil(Clock::now() + 10s));
    // Stop returns after the end callback has run, which lets the test read the list without the
    // lock.
    exec->Stop();
    EXPECT_FALSE(exec->Post([] {}));
    // The thread carries just the first 15 characters of the name, the Linux limit for thread
    // names, while GetName keeps the full one.
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "0TbStrandelSuppo", "1TbStrandelSuppo",
                                              "2TbStrandelSuppo", "end"}));
    EXPECT_EQ(exec->GetName(), "TbStrandelSupport::CutlistCreatorExecutor");
}

TEST(ExecutorTest, StopDropsUnstartedTasksAndWaitsForTheRunningOne) {
    auto exec = th::CreateAsyncThreadedExecutor("stopper", 1, 0);
    th::Gate started(false);
    std::atomic<bool> finished{false}, droppedRan{false};
    exec->Post([&] {
        started.Open();
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    exec->Post([&] { droppedRan = true; });
    // Stop may only be called once the first task is running; earlier it could be dropped like the
    // second one.
    ASSERT_TRUE(started.PassThroughUntil(Clock::now() + 10s));
    exec->Stop();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(droppedRan);
    // Both the finished and the dropped task must be off the count; a leftover unit would keep
    // modal runs from moving the clock.
    EXPECT_EQ(th::detail::GetOutstandingWork(), 0);
}

TEST(ExecutorTest, LastReferenceReleasedInsideItsOwnTask) {
    auto exec = th::CreateAsyncThreadedExecutor("selfstop", 1, 0);
    th::Gate posted(false), done(false);
    // The task takes over the owning reference, which leaves exec empty, so Post goes through a
    // plain pointer.
    auto* raw = exec.get();
    raw->Post([held = std::move(exec), &posted, &done]() mutable {
        // Holds the task back until Post has returned. Without it the executor could be destroyed
        // while Post is still using it.
        posted.PassThroughUntil(Clock::now() + 10s);
        held.reset();  // destroys the executor on its own thread: must not join itself
        done.Open();
    });
    posted.Open();
    EXPECT_TRUE(done.PassThroughUntil(Clock::now() + 10s));
}

// The parent has four threads, so tasks may move between them, but the sub-executor must start one
// only after the previous one has ended, in posting order.
TEST(ExecutorTest, SubExecutorOfConcurrencyOneIsSerial) {
    auto parent = th::CreateAsyncThreadedExecutor("pool", 4, 0);
    auto serial = th::CreateSubExecutor(parent, 1);
    std::atomic<int> inside{0}, overlaps{0};
    std::mutex m;
    std::vector<int> order;
    th::Gate done(false);
    for (int i = 0; i < 20; ++i)
        serial->Post([&, i] {
            // fetch_add answers the value before the addition; anything but 0 means another task
            // is inside.
            if (inside.fetch_add(1) != 0) ++overlaps;
            // Stretches each task so that an overlap would have time to show.
            std::this_thread::sleep_for(1ms);
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            inside.fetch_sub(1);
            if (i == 19) done.Open();
        });
    ASSERT_TRUE(done.PassThroughUntil(Clock::now() + 10s));
    serial->Stop();
    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    parent->Stop();
}

// A task posted by a running task goes to the end of the queue, giving 1, 2, 3, and the same
// RunAll still runs it, so it counts three.
TEST(ExecutorTest, ManualExecutorRunsOnlyWhenAsked) {
    auto manual = th::testing::CreateManualExecutor("manual");
    std::vector<int> ran;
    manual->Post([&] {
        ran.push_back(1);
        manual->Post([&] { ran.push_back(3); });
    });
    manual->Post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(manual->RunAll(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    manual->Post([&] { ran.push_back(4); });
    manual->Stop();
    EXPECT_EQ(manual->GetPendingCount(), 0u);
    EXPECT_FALSE(manual->Post([] {}));
    // An empty function is rejected with an exception even after Stop, where a valid one merely
    // gets false; the argument is checked first.
    EXPECT_THROW(manual->Post(nullptr), std::invalid_argument);
}

TEST(RecursiveMutexTest, RecursiveOnOneThreadAndTimesOutOnAnother) {
    // Shortens the lock timeout, so the guard on the other thread gives up after 20 ms.
    th::testing::SetLockTimeoutCap(20ms);
    qelcore::debug::SetTraceLevel("qelcore.threads.RecursiveMutex", 1);
    th::RecursiveMutex mutex("reader lock");
    ASSERT_TRUE(mutex.Lock("first"));
    ASSERT_TRUE(mutex.Lock("again"));  // recursive
    std::thread other([&] {
        // A failed TryLock does not wait and leaves no trace: the single timeout and single log
        // entry below belong to the guard.
        EXPECT_FALSE(mutex.TryLock());
        th::RecursiveMutexGuard guard(mutex, "ImporterHostReader::ReadVideoFrame");
        EXPECT_FALSE(guard.IsLocked());
    });
    other.join();
    // Each successful Lock needs its own Unlock; after just one of them the mutex would still be
    // held.
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_EQ(th::testing::GetLockTimeoutCount(), 1u);
    auto log = qelcore::logging::testing::GetLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].place, "ImporterHostReader::ReadVideoFrame");
    EXPECT_EQ(log[0].text, "lock of reader lock timed out after 20 ms");
    auto trace = qelcore::debug::testing::GetTraceLines();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].text, "ImporterHostReader::ReadVideoFrame: lock of reader lock timed out after 20 ms");
    // The check needs a different thread, because the owner could lock again even if a level were
    // left over.
    std::thread after([&] {
        th::RecursiveMutexGuard guard(mutex, "after");
        EXPECT_TRUE(guard.IsLocked());
    });
    after.join();
}

}  // namespace

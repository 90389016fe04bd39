/*
 * Runs tasks and timers for one registered main thread. Posted tasks wait in a queue, and the main
 * thread takes them out in order, either in a ModalRun or in the testing pumps. FireDueTimers does
 * not call a timer's function itself but posts it to the timer's executor, and the posted wrapper
 * sets the timer again when the function answers true. Everything shares a single MainThreadState,
 * whose mutex is released before a task or an executor's Post runs. RegisterMainThread has to come
 * first, since tasks posted without a registration are refused.
 */
#include "qelcore/Threads.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "qelcore/Clock.h"

namespace qelcore::threads {
namespace {

constexpr const char* kMainThreadPlace = "qelcore::threads::MainThread";

struct Timer {
    // Weak, so a pending timer does not keep its executor alive; if the executor is gone when the
    // timer falls due, the timer is dropped.
    std::weak_ptr<Executor> executor;
    std::function<bool()> fn;
    uint32_t delayMs;
};

// The mutex guards the queue, the executor and the timers with their sequence; the thread id is
// atomic so that CurrentThreadIsMainThread can read it without locking.
struct MainThreadState {
    std::mutex mutex;
    std::condition_variable posted;
    // A default id is no thread's id: "none registered".
    std::atomic<std::thread::id> mainThread{};
    std::deque<Task> queue;
    ExecutorRef executor;  // made at the first registration, kept for the process
    // Keyed by (due time, sequence) so that timers due at the same time run in the order
    // they were set.
    std::map<std::pair<int64_t, uint64_t>, Timer> timers;
    // Also keeps the keys unique, so that emplace cannot drop a timer due at the same nanosecond
    // as another.
    uint64_t nextTimerSequence = 0;
};

MainThreadState& TheMain() {
    // Never freed, so threads still running during process exit can go on using it.
    static auto* state = new MainThreadState;
    return *state;
}

class MainThreadExecutor final : public Executor {
public:
    bool Post(Task task, int priority) override {
        if (!task) throw std::invalid_argument("qelcore::threads::Executor::Post: empty task");
        return AsyncCallFromMainThread(std::move(task), priority);
    }
    void Stop() override {}
    const std::string& GetName() const override { return name_; }

private:
    std::string name_ = "MainThread";
};

// Counts the delay from the moment of this call. It does not notify `posted`: a waiting main
// thread notices a new timer when its short wait runs out.
void ScheduleTimer(std::weak_ptr<Executor> executor, std::function<bool()> fn, uint32_t delayMs) {
    auto& main = TheMain();
    int64_t due = GetClockNanos() + int64_t(delayMs) * 1'000'000;
    std::lock_guard lock(main.mutex);
    main.timers.emplace(std::pair(due, main.nextTimerSequence++),
                        Timer{std::move(executor), std::move(fn), delayMs});
}

// Posts every timer that is due now to its executor, in due order; answers how many.
size_t FireDueTimers() {
    auto& main = TheMain();
    size_t fired = 0;
    for (;;) {
        Timer timer;
        {
            // Held just long enough to take one timer out: posting to the main thread's executor
            // locks the same mutex and would deadlock.
            std::lock_guard lock(main.mutex);
            if (main.timers.empty() || main.timers.begin()->first.first > GetClockNanos()) break;
            timer = std::move(main.timers.begin()->second);
            main.timers.erase(main.timers.begin());
        }
        ++fired;
        auto executor = timer.executor.lock();
        if (!executor) continue;
        // The timer is set again after `fn` has returned, so runs of one timer never overlap and
        // the delay is counted from the end of a run. If the executor refuses the post, the
        // wrapper is dropped and the timer ends.
        executor->Post([weak = timer.executor, fn = timer.fn, delay = timer.delayMs] {
            if (fn()) ScheduleTimer(weak, fn, delay);
        });
    }
    return fired;
}

std::optional<int64_t> NextTimerDue() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    if (main.timers.empty()) return std::nullopt;
    return main.timers.begin()->first.first;
}

bool RunOneMainTask() {
    auto& main = TheMain();
    Task task;
    {
        std::lock_guard lock(main.mutex);
        if (main.queue.empty()) return false;
        // Taken out before it runs and run without the lock, so the task may post, set timers or
        // start a nested ModalRun without being run twice.
        task = std::move(main.queue.front());
        main.queue.pop_front();
    }
    detail::RunTaskLogged(task, kMainThreadPlace);
    return true;
}

void RequireMainThread(const char* what) {
    if (!CurrentThreadIsMainThread())
        throw std::logic_error(std::string(what) + " must be called on the registered main thread");
}

// Waits for a post or End, at most `limit`, and never past the next real-clock timer.
void WaitForMainThreadWork(std::chrono::milliseconds limit, const std::function<bool()>& wake) {
    auto& main = TheMain();
    auto until = std::chrono::steady_clock::now() + limit;
    // A virtual clock does not move while the thread sleeps, so its timers cannot shorten the
    // wait.
    if (testing::IsClockReal())
        if (auto due = NextTimerDue()) {
            auto wait = std::chrono::nanoseconds(std::max<int64_t>(*due - GetClockNanos(), 0));
            until = std::min(until, std::chrono::steady_clock::now() + wait);
        }
    std::unique_lock lock(main.mutex);
    // `wake` is called with the mutex held and must not lock it again.
    main.posted.wait_until(lock, until, [&] { return !main.queue.empty() || wake(); });
}

}  // namespace

void RegisterMainThread() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    main.mainThread.store(std::this_thread::get_id());
    // Made once, so references handed out earlier still work after the registration moves to
    // another thread.
    if (!main.executor) main.executor = std::make_shared<MainThreadExecutor>();
}

bool CurrentThreadIsMainThread() { return TheMain().mainThread.load() == std::this_thread::get_id(); }

ExecutorRef GetRegisteredMainThread() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    return main.mainThread.load() != std::thread::id() ? main.executor : nullptr;
}

bool AsyncCallFromMainThread(Task task, int) {
    if (!task) throw std::invalid_argument("qelcore::threads::AsyncCallFromMainThread: empty task");
    auto& main = TheMain();
    {
        std::lock_guard lock(main.mutex);
        // Checked under the lock that UnregisterMainThread also takes, so no task is queued once
        // that call has returned, until the next registration.
        if (main.mainThread.load() == std::thread::id()) return false;
        main.queue.push_back(std::move(task));
    }
    main.posted.notify_all();
    return true;
}

void CallConditionalRepeatDelayFunctionAsynchronously(ExecutorRef executor, std::function<bool()> fn,
                                                      uint32_t delayMs) {
    if (!executor || !fn)
        throw std::invalid_argument(
            "qelcore::threads::CallConditionalRepeatDelayFunctionAsynchronously: "
            "empty executor or function");
    ScheduleTimer(executor, std::move(fn), delayMs);
}

// The ended flag is never cleared: a run that was ended before it started, or is started again,
// answers true without running a task.
bool ModalRun::Run() {
    if (!CurrentThreadIsMainThread()) return false;
    while (!ended_.load()) {
        // Tasks go before timers, and one task runs per pass so that End takes effect between
        // tasks; those still queued stay there for the next loop.
        if (RunOneMainTask() || FireDueTimers() > 0) continue;
        if (ended_.load()) break;
        // Idle. With the virtual clock, time passes only when no other stand-in thread has
        // work that could still post something.
        // Outstanding work is read before the queue: a task that posts and then finishes is
        // seen either as work or as a post.
        if (!testing::IsClockReal() && detail::GetOutstandingWork() == 0 &&
            testing::GetPendingMainThreadTaskCount() == 0)
            if (auto due = NextTimerDue()) {
                detail::SetVirtualClockNanos(*due);
                continue;
            }
        // The short limit makes the loop look again at outstanding work and new timers, which do
        // not signal the condition.
        WaitForMainThreadWork(std::chrono::milliseconds(5), [this] { return ended_.load(); });
    }
    return true;
}

void ModalRun::End() {
    // Set before the lock below. Without that lock, the store and the notify could both fall
    // between Run's check and its sleep, and Run would wake only at its time limit.
    ended_.store(true);
    auto& main = TheMain();
    { std::lock_guard lock(main.mutex); }  // a waiting Run sees the flag after this
    main.posted.notify_all();
}

bool ModalRun::IsEnded() const { return ended_.load(); }

namespace testing {

size_t PumpMainThread() {
    RequireMainThread("PumpMainThread");
    size_t count = 0;
    for (;;) {
        // Repeated before each task, so a timer falling due meanwhile joins the queue in this same
        // pump.
        FireDueTimers();
        if (!RunOneMainTask()) break;
        ++count;
    }
    return count;
}

bool PumpMainThreadUntil(const std::function<bool()>& predicate,
                         std::chrono::steady_clock::time_point deadline) {
    RequireMainThread("PumpMainThreadUntil");
    for (;;) {
        // Pumps and tests the predicate before looking at the deadline, so even a deadline already
        // past gets one full attempt.
        PumpMainThread();
        if (predicate()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The cast rounds down, so the extra millisecond prevents a busy loop near the end: 0.4 ms
        // left waits 1 ms, while 20 ms left waits 5.
        WaitForMainThreadWork(std::min(left + std::chrono::milliseconds(1), std::chrono::milliseconds(5)),
                              [] { return false; });
    }
}

void AdvanceClock(std::chrono::milliseconds delta) {
    bool onMain = CurrentThreadIsMainThread();
    if (IsClockReal()) {  // real time cannot be advanced; just run what is due
        FireDueTimers();
        if (onMain) PumpMainThread();
        return;
    }
    int64_t target = GetClockNanos() + std::chrono::nanoseconds(delta).count();
    for (;;) {
        auto due = NextTimerDue();
        if (!due || *due > target) break;
        // Stepping to each due time lets a repeating timer set itself again from there: on the
        // main thread, a 10 ms timer posting to it runs at 10 and 20 when the clock advances by 25
        // ms.
        detail::SetVirtualClockNanos(*due);
        FireDueTimers();
        if (onMain) PumpMainThread();
    }
    detail::SetVirtualClockNanos(target);
    FireDueTimers();
    if (onMain) PumpMainThread();
}

void UnregisterMainThread() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    // Queued tasks, timers and the executor stay; only the registration goes.
    main.mainThread.store(std::thread::id());
}

size_t GetPendingMainThreadTaskCount() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    return main.queue.size();
}

size_t GetTimerCount() {
    auto& main = TheMain();
    std::lock_guard lock(main.mutex);
    return main.timers.size();
}

void Reset() {
    auto& main = TheMain();
    // Swapped out under the lock and destroyed when the function returns, so destructors of
    // captured objects run without the mutex and may use this module.
    std::deque<Task> tasks;
    std::map<std::pair<int64_t, uint64_t>, Timer> timers;
    {
        std::lock_guard lock(main.mutex);
        tasks.swap(main.queue);
        timers.swap(main.timers);
        main.nextTimerSequence = 0;
    }
    detail::ResetClock();
}

}  // namespace testing
}  // namespace qelcore::threads

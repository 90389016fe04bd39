#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qelcore::threads {

using Task = std::function<void()>;

/// Runs posted tasks. A task's exception is logged (qelcore::logging) and the executor goes on.
class Executor {
public:
    virtual ~Executor() = default;

    /// Queues `task`; answers false (task dropped) once the executor has stopped. Tasks run
    /// first in first out; the priority is accepted and not used.
    virtual bool Post(Task task, int priority = 0) = 0;
    /// Drops the tasks not yet started, waits for the running ones and joins the threads.
    /// Later posts answer false. Safe to call from one of the executor's own tasks.
    virtual void Stop() = 0;
    virtual const std::string& GetName() const = 0;
};

using ExecutorRef = std::shared_ptr<Executor>;

/// Thread attributes of the framework's thread factory; the stand-in honours none.
struct ThreadAttributes {};

/// An executor with `threadCount` threads (at least 1) named `name` cut to 15 characters
/// (the system's limit); `onThreadStart`/`onThreadEnd`, when set, run on each thread
/// around its tasks. The thread priority is ignored. Stopped when the last reference goes.
ExecutorRef CreateAsyncThreadedExecutor(const std::string& name, size_t threadCount, int threadPriority,
                                        Task onThreadStart = {}, Task onThreadEnd = {},
                                        const ThreadAttributes& attributes = {});

/// A threaded executor for blocking I/O ("IOBoundExecutor", 4 threads).
ExecutorRef CreateIOBoundExecutor();

/// Runs its tasks on `parent`, at most `concurrency` (at least 1) at a time, in order;
/// concurrency 1 makes a serial queue. Stop waits for its own running task only.
ExecutorRef CreateSubExecutor(ExecutorRef parent, size_t concurrency);

namespace testing {

/// An executor that runs its tasks only when a test says so, on the test's thread.
class ManualExecutor : public Executor {
public:
    explicit ManualExecutor(std::string name);
    ~ManualExecutor() override;

    bool Post(Task task, int priority = 0) override;
    void Stop() override;
    const std::string& GetName() const override { return name_; }

    /// Runs the oldest task; answers false when there was none.
    bool RunOne();
    /// Runs tasks until none is left, including those posted meanwhile; answers how many.
    size_t RunAll();
    size_t GetPendingCount() const;

private:
    struct State;
    std::string name_;
    std::unique_ptr<State> state_;
};

std::shared_ptr<ManualExecutor> CreateManualExecutor(std::string name = "ManualExecutor");

/// The name the calling thread was given ("" for threads the stand-in did not name).
std::string GetCurrentThreadName();

}  // namespace testing

namespace detail {
/// Work in flight on the stand-in's threads (queued or running executor tasks, queued
/// asynchronous messages in thread mode). A modal run only jumps the virtual clock ahead
/// when this is 0, so that idle time is never invented while another thread still works.
void AddOutstandingWork(long delta);
long GetOutstandingWork();
/// Runs `task`, logging its exception under `place`.
void RunTaskLogged(const Task& task, const std::string& place);
}  // namespace detail

}  // namespace qelcore::threads

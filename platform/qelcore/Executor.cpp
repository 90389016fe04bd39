#include "qelcore/Executor.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "qelcore/Logging.h"

namespace qelcore::threads {

namespace detail {

namespace {
std::atomic<long>& OutstandingWork() {
    static auto* work = new std::atomic<long>(0);
    return *work;
}
}  // namespace

void AddOutstandingWork(long delta) { OutstandingWork().fetch_add(delta); }
long GetOutstandingWork() { return OutstandingWork().load(); }

void RunTaskLogged(const Task& task, const std::string& place) {
    try {
        task();
    } catch (const std::exception& e) {
        logging::LogException(place, e);
    } catch (...) {
        logging::LogException(place, std::current_exception());
    }
}

}  // namespace detail

namespace {

void RequireTask(const Task& task) {
    if (!task) throw std::invalid_argument("qelcore::threads::Executor::Post: empty task");
}

// Threads hold the state, not the executor, so that a Stop from inside a task (the last
// reference going there) can detach that thread and let it finish safely.
struct ThreadedState {
    std::string name;
    Task onThreadStart, onThreadEnd;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    bool stopped = false;
    std::mutex joinMutex;
    std::vector<std::thread> threads;
};

void WorkerLoop(const std::shared_ptr<ThreadedState>& state) {
    std::string shortName = state->name.substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
    if (state->onThreadStart) detail::RunTaskLogged(state->onThreadStart, state->name);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopped || !state->queue.empty(); });
            if (state->stopped) break;
            task = std::move(state->queue.front());
            state->queue.pop_front();
        }
        detail::RunTaskLogged(task, state->name);
        task = nullptr;
        detail::AddOutstandingWork(-1);
    }
    if (state->onThreadEnd) detail::RunTaskLogged(state->onThreadEnd, state->name);
}

class ThreadedExecutor final : public Executor {
public:
    ThreadedExecutor(const std::string& name, size_t threadCount, Task onStart, Task onEnd)
        : state_(std::make_shared<ThreadedState>()) {
        state_->name = name;
        state_->onThreadStart = std::move(onStart);
        state_->onThreadEnd = std::move(onEnd);
        std::lock_guard lock(state_->joinMutex);
        for (size_t i = 0; i < std::max<size_t>(threadCount, 1); ++i)
            state_->threads.emplace_back([s = state_] { WorkerLoop(s); });
    }
    ~ThreadedExecutor() override { Stop(); }

    bool Post(Task task, int) override {
        RequireTask(task);
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stopped) return false;
            state_->queue.push_back(std::move(task));
            detail::AddOutstandingWork(1);
        }
        state_->wake.notify_one();
        return true;
    }

    void Stop() override {
        std::deque<Task> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopped = true;
            dropped.swap(state_->queue);
        }
        detail::AddOutstandingWork(-static_cast<long>(dropped.size()));
        state_->wake.notify_all();
        dropped.clear();
        std::lock_guard lock(state_->joinMutex);
        for (auto& thread : state_->threads) {
            if (!thread.joinable()) continue;
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }

    const std::string& GetName() const override { return state_->name; }

private:
    std::shared_ptr<ThreadedState> state_;
};

struct SubState : std::enable_shared_from_this<SubState> {
    ExecutorRef parent;
    std::string name;
    size_t concurrency = 1;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> queue;
    size_t dispatched = 0;                 // handed to the parent, not yet finished
    std::vector<std::thread::id> running;  // threads inside one of our tasks
    bool stopped = false;

    // Called with the lock held; hands tasks to the parent up to the concurrency.
    void Dispatch(std::unique_lock<std::mutex>& lock) {
        while (!stopped && dispatched < concurrency && !queue.empty()) {
            Task task = std::move(queue.front());
            queue.pop_front();
            ++dispatched;
            detail::AddOutstandingWork(-1);
            lock.unlock();
            bool posted =
                parent->Post([self = shared_from_this(), task = std::move(task)] { self->Run(task); });
            lock.lock();
            if (!posted) {  // the parent stopped: nothing of ours can run any more
                --dispatched;
                stopped = true;
                detail::AddOutstandingWork(-static_cast<long>(queue.size()));
                queue.clear();
                idle.notify_all();
            }
        }
    }

    void Run(const Task& task) {
        std::unique_lock lock(mutex);
        if (stopped) {  // dropped before it started
            --dispatched;
            idle.notify_all();
            return;
        }
        running.push_back(std::this_thread::get_id());
        lock.unlock();
        detail::RunTaskLogged(task, name);
        lock.lock();
        running.erase(std::find(running.begin(), running.end(), std::this_thread::get_id()));
        --dispatched;
        idle.notify_all();
        Dispatch(lock);
    }
};

class SubExecutor final : public Executor {
public:
    SubExecutor(ExecutorRef parent, size_t concurrency) : state_(std::make_shared<SubState>()) {
        state_->name = parent->GetName() + "/sub";
        state_->parent = std::move(parent);
        state_->concurrency = std::max<size_t>(concurrency, 1);
    }
    ~SubExecutor() override { Stop(); }

    bool Post(Task task, int) override {
        RequireTask(task);
        std::unique_lock lock(state_->mutex);
        if (state_->stopped) return false;
        state_->queue.push_back(std::move(task));
        detail::AddOutstandingWork(1);
        state_->Dispatch(lock);
        return true;
    }

    void Stop() override {
        std::deque<Task> dropped;
        std::unique_lock lock(state_->mutex);
        state_->stopped = true;
        dropped.swap(state_->queue);
        detail::AddOutstandingWork(-static_cast<long>(dropped.size()));
        auto self = std::this_thread::get_id();
        state_->idle.wait(lock, [&] {
            return std::all_of(state_->running.begin(), state_->running.end(),
                               [&](std::thread::id id) { return id == self; });
        });
        lock.unlock();
        dropped.clear();
    }

    const std::string& GetName() const override { return state_->name; }

private:
    std::shared_ptr<SubState> state_;
};

}  // namespace

ExecutorRef CreateAsyncThreadedExecutor(const std::string& name, size_t threadCount, int, Task onThreadStart,
                                        Task onThreadEnd, const ThreadAttributes&) {
    return std::make_shared<ThreadedExecutor>(name, threadCount, std::move(onThreadStart),
                                              std::move(onThreadEnd));
}

ExecutorRef CreateIOBoundExecutor() { return CreateAsyncThreadedExecutor("IOBoundExecutor", 4, 0); }

ExecutorRef CreateSubExecutor(ExecutorRef parent, size_t concurrency) {
    if (!parent) throw std::invalid_argument("qelcore::threads::CreateSubExecutor: no parent executor");
    return std::make_shared<SubExecutor>(std::move(parent), concurrency);
}

namespace testing {

struct ManualExecutor::State {
    mutable std::mutex mutex;
    std::deque<Task> queue;
    bool stopped = false;
};

ManualExecutor::ManualExecutor(std::string name)
    : name_(std::move(name)), state_(std::make_unique<State>()) {}
ManualExecutor::~ManualExecutor() = default;

bool ManualExecutor::Post(Task task, int) {
    RequireTask(task);
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return false;
    state_->queue.push_back(std::move(task));
    return true;
}

void ManualExecutor::Stop() {
    std::deque<Task> dropped;
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    dropped.swap(state_->queue);
}

bool ManualExecutor::RunOne() {
    Task task;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) return false;
        task = std::move(state_->queue.front());
        state_->queue.pop_front();
    }
    detail::RunTaskLogged(task, name_);
    return true;
}

size_t ManualExecutor::RunAll() {
    size_t count = 0;
    while (RunOne()) ++count;
    return count;
}

size_t ManualExecutor::GetPendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
}

std::shared_ptr<ManualExecutor> CreateManualExecutor(std::string name) {
    return std::make_shared<ManualExecutor>(std::move(name));
}

std::string GetCurrentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

}  // namespace testing
}  // namespace qelcore::threads

/*
 * Provides a file cache whose Suspend and Resume touch no files: they log the call, wait while the
 * cache is held, ask the cancel test and record the outcome. One state record, guarded by one
 * mutex and one condition variable, connects them with the testing functions that hold, observe
 * and reset the cache. GetExecutor hands out a manual executor until UseThreadedFileCacheExecutor
 * replaces it.
 */
#include "be/FileCache.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "be/BackendServices.h"
#include "qelcore/CallLog.h"

namespace BE {
namespace {

// `begun` grows when a call starts and `calls` when it ends, so a held call is counted in the
// first but not yet listed in the second.
struct FileCacheState {
    std::mutex mutex;
    std::condition_variable changed;
    bool missing = false;
    bool executorMissing = false;
    bool held = false;
    bool suspended = false;
    size_t begun = 0;
    std::vector<testing::FileCacheCall> calls;
    std::shared_ptr<qelcore::threads::testing::ManualExecutor> manual =
        qelcore::threads::testing::CreateManualExecutor("BE.FileCache");
    // Initialised from `manual`, which therefore has to be declared before it.
    qelcore::threads::ExecutorRef executor = manual;
};

FileCacheState& TheState() {
    static auto* state = new FileCacheState;
    return *state;
}

class FileCacheImpl : public IFileCache {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IFileCache>(this, iid);
    }

    std::shared_ptr<qelcore::threads::Executor> GetExecutor() override {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        return s.executorMissing ? nullptr : s.executor;
    }

    // `flag` only appears in the logged text. A cancelled call passes false to Finish, which then
    // leaves the suspended state alone.
    void Suspend(const CancelTest& cancel, bool flag) override {
        qelcore::testing::LogCall(std::string("BE::IFileCache::Suspend(") + (flag ? "true" : "false") + ")");
        const bool cancelled = Work(cancel);
        Finish({"Suspend", cancelled}, !cancelled);
    }

    // Ends the suspension even when cancelled; the cancel is only recorded. Of the paths, just
    // their number is logged.
    void Resume(const std::vector<qelcore::UTF16String>& paths, const CancelTest& cancel) override {
        qelcore::testing::LogCall("BE::IFileCache::Resume(" + std::to_string(paths.size()) + ")");
        const bool cancelled = Work(cancel);
        Finish({"Resume", cancelled}, false);
    }

private:
    // Waits while a test holds the cache, then asks whether the work should stop early.
    static bool Work(const CancelTest& cancel) {
        auto& s = TheState();
        {
            std::unique_lock lock(s.mutex);
            ++s.begun;
            s.changed.notify_all();
            // Waiting releases the mutex, so SetFileCacheHeld can get in. The predicate is needed
            // because the same condition also signals newly begun calls.
            s.changed.wait(lock, [&] { return !s.held; });
        }
        // Asked after the lock is released, so the test may itself use the cache. An empty test
        // means not cancelled.
        return cancel && cancel();
    }

    static void Finish(testing::FileCacheCall call, bool suspended) {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        // A cancelled suspension leaves the files open; a resumption always ends suspended.
        if (call.operation == "Resume" || suspended) s.suspended = suspended;
        s.calls.push_back(std::move(call));
    }
};

}  // namespace

InterfaceRef<IFileCache> detail::GetFileCache() {
    static auto* cache = new std::shared_ptr<FileCacheImpl>(qelcore::classref::MakeObject<FileCacheImpl>());
    {
        std::lock_guard lock(TheState().mutex);
        if (TheState().missing) return {};
    }
    return qelcore::classref::RefTo<IFileCache>(*cache);
}

void ShutdownMediaRelinking() { qelcore::testing::LogCall("BE::ShutdownMediaRelinking()"); }

namespace testing {

void SetFileCacheMissing(bool missing) {
    std::lock_guard lock(TheState().mutex);
    TheState().missing = missing;
}

void SetFileCacheExecutorMissing(bool missing) {
    std::lock_guard lock(TheState().mutex);
    TheState().executorMissing = missing;
}

// Still answers the manual executor after UseThreadedFileCacheExecutor, though GetExecutor no
// longer hands it out.
std::shared_ptr<qelcore::threads::testing::ManualExecutor> GetFileCacheManualExecutor() {
    std::lock_guard lock(TheState().mutex);
    return TheState().manual;
}

void UseThreadedFileCacheExecutor() {
    auto executor = qelcore::threads::CreateAsyncThreadedExecutor("BE.FileCache", 1, 0);
    std::lock_guard lock(TheState().mutex);
    TheState().executor = std::move(executor);
}

void SetFileCacheHeld(bool held) {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    s.held = held;
    s.changed.notify_all();
}

// Counts calls begun since the last reset, not since this wait: after two calls, a count of 2
// returns at once and 3 waits. False means the time ran out.
bool WaitForFileCacheCalls(size_t count, int timeoutMs) {
    auto& s = TheState();
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.begun >= count; });
}

std::vector<FileCacheCall> GetFileCacheCalls() {
    std::lock_guard lock(TheState().mutex);
    return TheState().calls;
}

bool IsFileCacheSuspended() {
    std::lock_guard lock(TheState().mutex);
    return TheState().suspended;
}

// Works in two steps: first it frees held calls and installs fresh executors, then it stops the
// former one and clears the records.
void ResetFileCache() {
    auto& s = TheState();
    qelcore::threads::ExecutorRef previous;
    {
        std::lock_guard lock(s.mutex);
        s.held = false;  // a held task ends now
        s.changed.notify_all();
        previous = std::move(s.executor);
        s.manual = qelcore::threads::testing::CreateManualExecutor("BE.FileCache");
        s.executor = s.manual;
    }
    if (previous) previous->Stop();  // outside the lock: a running task still records its end
    // Cleared only after Stop, so what ending tasks recorded until then is dropped as well.
    std::lock_guard lock(s.mutex);
    s.missing = false;
    s.executorMissing = false;
    s.suspended = false;
    s.begun = 0;
    s.calls.clear();
}

}  // namespace testing
}  // namespace BE

/*
 * Keeps one process-wide pair of application callbacks behind a single mutex. Registration stores
 * a callback under the lock, and the getters copy it out and run the copy, so each query reflects
 * the application's state at that moment.
 */
#include "be/ProjectProviders.h"

#include <mutex>

#include "qelcore/CallLog.h"

namespace BE {
namespace {

struct Providers {
    std::mutex mutex;
    GetActiveProjectFunction active;
    GetOpenProjectListFunction open;
};

Providers& TheProviders() {
    // Allocated on first use and never deleted, so the mutex and callbacks still exist for code
    // that runs during static destruction.
    static auto* providers = new Providers;
    return *providers;
}

}  // namespace

void RegisterGetActiveProjectFunction(GetActiveProjectFunction function) {
    qelcore::testing::LogCall("BE::RegisterGetActiveProjectFunction()");
    auto& p = TheProviders();
    std::lock_guard lock(p.mutex);
    // An empty function is accepted too and acts as unregistering: GetActiveProject then answers
    // an empty reference.
    p.active = std::move(function);
}

void RegisterGetOpenProjectListFunction(GetOpenProjectListFunction function) {
    qelcore::testing::LogCall("BE::RegisterGetOpenProjectListFunction()");
    auto& p = TheProviders();
    std::lock_guard lock(p.mutex);
    p.open = std::move(function);
}

// The functions are called without the lock: they reach back into the application.
ProjectRef GetActiveProject() {
    GetActiveProjectFunction function;
    {
        auto& p = TheProviders();
        std::lock_guard lock(p.mutex);
        // The copy keeps the callable alive once the lock is gone, so another thread may register
        // a replacement while this call is still running the earlier one.
        function = p.active;
    }
    return function ? function() : ProjectRef();
}

std::list<ProjectRef> GetOpenProjects() {
    GetOpenProjectListFunction function;
    {
        auto& p = TheProviders();
        std::lock_guard lock(p.mutex);
        function = p.open;
    }
    return function ? function() : std::list<ProjectRef>();
}

namespace testing {
bool HasActiveProjectFunction() {
    auto& p = TheProviders();
    std::lock_guard lock(p.mutex);
    return static_cast<bool>(p.active);
}
bool HasOpenProjectListFunction() {
    auto& p = TheProviders();
    std::lock_guard lock(p.mutex);
    return static_cast<bool>(p.open);
}
void ResetProjectProviders() {
    auto& p = TheProviders();
    std::lock_guard lock(p.mutex);
    p.active = nullptr;
    p.open = nullptr;
}
}  // namespace testing

}  // namespace BE

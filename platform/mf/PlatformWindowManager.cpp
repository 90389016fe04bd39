/*
 * Counts dependencies per window handle in one process-wide map, with each access to the counts
 * made under its mutex.
 */
#include "mf/PlatformWindowManager.h"

#include <map>
#include <mutex>

#include "qelcore/CallLog.h"

namespace MF {
namespace {

struct Windows {
    std::mutex mutex;
    std::map<HWND, int> counts;
};

Windows& TheWindows() {
    static auto* w = new Windows;
    return *w;
}

}  // namespace

void PlatformWindowManager::Register(HWND window) {
    qelcore::testing::LogCall("MF::PlatformWindowManager::Register()");
    // Checked after logging, so a null call still shows in the log but never gets an entry in the
    // map.
    if (window == nullptr) return;
    auto& w = TheWindows();
    std::lock_guard lock(w.mutex);
    ++w.counts[window];
}

void PlatformWindowManager::RemoveDependency(HWND window) {
    qelcore::testing::LogCall("MF::PlatformWindowManager::RemoveDependency()");
    auto& w = TheWindows();
    std::lock_guard lock(w.mutex);
    auto it = w.counts.find(window);
    if (it == w.counts.end()) return;
    // Keeps only counts of at least 1: after two registrations the first release leaves 1 and the
    // second erases the entry.
    if (--it->second == 0) w.counts.erase(it);
}

namespace testing {
int GetWindowDependencyCount(HWND window) {
    auto& w = TheWindows();
    std::lock_guard lock(w.mutex);
    auto it = w.counts.find(window);
    return it == w.counts.end() ? 0 : it->second;
}
void ResetPlatformWindowManager() {
    auto& w = TheWindows();
    std::lock_guard lock(w.mutex);
    w.counts.clear();
}
}  // namespace testing

}  // namespace MF

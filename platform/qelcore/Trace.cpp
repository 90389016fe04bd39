/*
 * Filters trace lines against a process-wide table of levels per category; a line that passes is
 * stored in the capture buffer and then handed to the sink. One mutex guards the table, the buffer
 * and the sink, while the change count is atomic so that it can be polled without the lock.
 */
#include "qelcore/Trace.h"

#include <atomic>
#include <map>
#include <mutex>

namespace qelcore::debug {
namespace {

struct TraceState {
    std::mutex mutex;
    // The transparent comparator lets TraceEnabled search with a string_view without building a
    // string.
    std::map<std::string, int, std::less<>> levels;  // category → highest level switched on
    std::vector<TraceLine> lines;
    std::function<void(const TraceLine&)> sink;
    std::atomic<int> changeCount{0};
};

TraceState& TheTrace() {
    // Allocated once and never deleted, so code that traces during static destruction still finds
    // a live state.
    static auto* state = new TraceState;
    return *state;
}

}  // namespace

void Trace(int level, const char* category, const std::string& text) {
    auto& state = TheTrace();
    std::function<void(const TraceLine&)> sink;
    TraceLine line{level, category ? category : "", text};
    {
        std::lock_guard lock(state.mutex);
        auto it = state.levels.find(line.category);
        // An unknown category is dropped here without being registered. With a stored level of 2,
        // a line of level 2 passes and one of level 3 does not.
        if (it == state.levels.end() || level > it->second) return;
        state.lines.push_back(line);
        sink = state.sink;
    }
    // The copy is called after the lock is released: the mutex is not recursive, so a sink that
    // itself traces would otherwise deadlock.
    if (sink) sink(line);
}

bool TraceEnabled(const char* category, int level, bool registerCategory) {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    std::string_view name = category ? category : "";
    auto it = state.levels.find(name);
    if (it == state.levels.end()) {
        if (registerCategory) state.levels.emplace(std::string(name), 0);
        return false;
    }
    return level <= it->second;
}

int TraceChangeCount() { return TheTrace().changeCount.load(); }

void SetTraceLevel(const std::string& category, int maxLevel) {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    state.levels[category] = maxLevel;
    // Raised while the lock is held, so a caller that sees the new count and asks again waits for
    // the new level.
    state.changeCount.fetch_add(1);
}

std::vector<std::string> GetTraceCategories() {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    std::vector<std::string> names;
    for (const auto& [name, level] : state.levels) names.push_back(name);
    return names;
}

void SetTraceSink(std::function<void(const TraceLine&)> sink) {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    state.sink = std::move(sink);
}

namespace testing {

std::vector<TraceLine> GetTraceLines() {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    return state.lines;
}

void ResetTrace() {
    auto& state = TheTrace();
    std::lock_guard lock(state.mutex);
    state.levels.clear();
    state.lines.clear();
    state.sink = nullptr;
    // Raised rather than zeroed, because a restarted count could match a cached one and keep a
    // stale answer alive.
    state.changeCount.fetch_add(1);
}

}  // namespace testing

}  // namespace qelcore::debug

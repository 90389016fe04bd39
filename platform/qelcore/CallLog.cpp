/*
 * Keeps a bounded, process-wide list of call entries behind one mutex. Readers get copies, so they
 * can go through them while other threads keep logging.
 */
#include "qelcore/CallLog.h"

#include <deque>
#include <mutex>

namespace qelcore::testing {
namespace {

struct Log {
    std::mutex mutex;
    std::deque<std::string> entries;
};

// Never deleted, so logging still works during static destruction.
Log& TheLog() {
    static auto* log = new Log;
    return *log;
}

}  // namespace

void LogCall(std::string entry) {
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    // A host that never clears the log keeps only the newest entries.
    if (log.entries.size() == kMaxCallLogEntries) log.entries.pop_front();
    log.entries.push_back(std::move(entry));
}

std::vector<std::string> GetCallLog() {
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    return {log.entries.begin(), log.entries.end()};
}

std::vector<std::string> GetCallLog(const std::string& prefix) {
    std::vector<std::string> out;
    // Filters a snapshot taken by the other overload, so the lock is not held while comparing.
    for (auto& e : GetCallLog())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

void ClearCallLog() {
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.entries.clear();
}

}  // namespace qelcore::testing

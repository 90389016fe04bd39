/*
 * Keeps a bounded, process-wide list of error entries behind one mutex. The exception overloads
 * reduce what they are given to place, text and type name, and everything ends in one append
 * function that enforces both limits.
 */
#include "qelcore/Logging.h"

#include <deque>
#include <mutex>
#include <typeinfo>

#include "qelcore/TypeName.h"

namespace qelcore::logging {
namespace {

struct Log {
    std::mutex mutex;
    std::deque<testing::LogEntry> entries;
};

Log& TheLog() {
    static auto* log = new Log;
    return *log;
}

void Append(testing::LogEntry entry) {
    // The cut counts bytes, so it can split a multi-byte character. Place and type name are not
    // cut.
    if (entry.text.size() > kMaxLogTextBytes) entry.text.resize(kMaxLogTextBytes);
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    // Testing for equality is enough because entries are added only here, one at a time under the
    // lock.
    if (log.entries.size() == kMaxLogEntries) log.entries.pop_front();
    log.entries.push_back(std::move(entry));
}

}  // namespace

void LogException(std::string_view place, const std::exception& exception) {
    Append({std::string(place), exception.what(), debug::GetTypeName(typeid(exception))});
}

void LogException(const std::exception& exception, std::string_view name) { LogException(name, exception); }

void LogException(std::string_view place, std::exception_ptr exception) {
    if (!exception) return;
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr; typeid on the caught
        // reference then yields its dynamic type.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        LogException(place, e);
    } catch (...) {
        Append({std::string(place), "unknown exception", "unknown"});
    }
}

void LogError(std::string_view place, std::string_view text) {
    Append({std::string(place), std::string(text), {}});
}

namespace testing {

std::vector<LogEntry> GetLog() {
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    return {log.entries.begin(), log.entries.end()};
}

void ClearLog() {
    auto& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.entries.clear();
}

}  // namespace testing
}  // namespace qelcore::logging

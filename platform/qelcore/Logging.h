#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// The framework's error log. The stand-in keeps the latest entries in memory so that tests can
// see what was swallowed on the way (a listener's exception, a lock timeout, a failed read).
// It is bounded: a process that refuses input for ever (every refused JSON text is logged)
// keeps no more than kMaxLogEntries entries of at most kMaxLogTextBytes bytes of text each.
namespace qelcore::logging {

inline constexpr size_t kMaxLogEntries = 1024;
inline constexpr size_t kMaxLogTextBytes = 4096;

/// Logs an exception caught at `place` (a function or operation name).
void LogException(std::string_view place, const std::exception& exception);
/// The same with the arguments the other way round, as some callers write it.
void LogException(const std::exception& exception, std::string_view name);
/// Logs whatever `exception` holds; non-standard exceptions are logged as "unknown exception".
void LogException(std::string_view place, std::exception_ptr exception);
/// Logs an error that is not an exception (a lock timeout).
void LogError(std::string_view place, std::string_view text);

namespace testing {

struct LogEntry {
    std::string place;
    std::string text;           ///< what() of the exception, or the error text
    std::string exceptionType;  ///< demangled type name; empty for LogError
};

/// The latest entries (at most kMaxLogEntries) logged since the last clear, oldest first.
/// Thread-safe.
std::vector<LogEntry> GetLog();
void ClearLog();

}  // namespace testing
}  // namespace qelcore::logging

#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The stand-in's record of the calls that recording components receive, in order, so that a
// test can assert a whole sequence (start-up, shut-down) as one table.
namespace qelcore::testing {

/// The most entries the log keeps; past it each new entry drops the oldest.
inline constexpr size_t kMaxCallLogEntries = 100000;

/// Appends "Component::Function(args)" to the log. Thread-safe.
void LogCall(std::string entry);

/// Everything logged since the last clear.
std::vector<std::string> GetCallLog();
/// Only the entries that start with `prefix` ("ML::", "DS::").
std::vector<std::string> GetCallLog(const std::string& prefix);
void ClearCallLog();

}  // namespace qelcore::testing

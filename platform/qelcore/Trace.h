#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The framework's trace facility: lines go to the trace sink only for the categories and
// levels switched on. Callers cache the enabled answer and ask again only when the change
// count has moved.
namespace qelcore::debug {

/// Writes one line (the caller adds the line ending) when the category is on at that level.
void Trace(int level, const char* category, const std::string& text);
/// Whether lines of the category at this level reach the sink. With `registerCategory` an
/// unknown category is added to the table (switched off), so that it can be listed and set.
bool TraceEnabled(const char* category, int level, bool registerCategory);
/// Bumped whenever the enable table changes.
int TraceChangeCount();

struct TraceLine {
    int level = 0;
    std::string category;
    std::string text;
};

/// Switches a category on for every level up to `maxLevel` (0 switches it off).
void SetTraceLevel(const std::string& category, int maxLevel);
/// The categories known to the table, in name order.
std::vector<std::string> GetTraceCategories();
/// Where lines go besides the capture buffer (the host prints them); empty = nowhere.
void SetTraceSink(std::function<void(const TraceLine&)> sink);

namespace testing {
/// Every line written since the last reset.
std::vector<TraceLine> GetTraceLines();
/// Clears the table, the lines and the sink; bumps the change count.
void ResetTrace();
}  // namespace testing

}  // namespace qelcore::debug

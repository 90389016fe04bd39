/*
 * Answers from a per-site cache until the trace change count moves.
 */
#include "frame/TraceSite.h"

#include "qelcore/Trace.h"

namespace tbs {

bool IsTraceSiteEnabled(TraceSite& site, int level, const char* category) {
    const auto now = static_cast<uint32_t>(qelcore::debug::TraceChangeCount());
    // The exchange stores the new count and returns the old one atomically, so threads arriving
    // with the same new count ask once.
    if (site.changeCount.exchange(now) != now)
        site.enabled.store(qelcore::debug::TraceEnabled(category, level, true) ? 1 : 0);
    return site.enabled.load() != 0;
}

void WriteTraceLine(int level, const char* category, const std::string& text) {
    qelcore::debug::Trace(level, category, text + "\r\n");
}

}  // namespace tbs

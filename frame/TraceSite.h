#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tbs {

/// The cache of one place that writes trace lines: the trace change count last seen (all
/// bits set at first, so the first use always asks) and the enabled answer last received.
/// Atomic, since trace lines may be written from any thread.
struct TraceSite {
    std::atomic<uint32_t> changeCount{0xFFFFFFFFu};
    std::atomic<uint8_t> enabled{0};
};

/// Whether the site's category is on at this level; asks the trace facility only when its
/// change count has moved since the site last looked.
bool IsTraceSiteEnabled(TraceSite& site, int level, const char* category);

/// Writes `text` with "\r\n" appended.
void WriteTraceLine(int level, const char* category, const std::string& text);

}  // namespace tbs

// Each use keeps its own site cache. Use it only in .cpp function bodies, never in inline
// header functions (each shared object would get its own hidden copy of the site).
#define TBS_TRACE(level, category, text)                                 \
    do {                                                                 \
        static ::tbs::TraceSite tbsTraceSite_;                           \
        if (::tbs::IsTraceSiteEnabled(tbsTraceSite_, (level), (category))) \
            ::tbs::WriteTraceLine((level), (category), (text));          \
    } while (0)

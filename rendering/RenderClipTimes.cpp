/*
 * Decides how much extra media a render asks for around a clip, and reads, sets and restores the
 * clip's in point around that render. The handle length goes from seconds through ticks into the
 * handle calculation, whose lead becomes the in point of a rendered file-based clip. In point
 * changes all go through SetClipInPoint, which runs them as actions.
 */
#include "rendering/RenderClipTimes.h"

#include <cmath>

#include "be/Action.h"
#include "rendering/RenderHandles.h"
#include "rendering/SyntheticClipMedia.h"
#include "translation/BackendAccess.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelmediatypes::TickTime;

namespace {
constexpr double kFileHandleSeconds = 2.0;
constexpr double kWholeSourceHandleSeconds = 86400.0;
const TickTime kDefaultInPoint = TickTime::FromSeconds(2);
}  // namespace

double GetRenderHandleSeconds(const InterfaceRef<BE::ITrackItem>& item) {
    if (IsFileBasedClip(item)) return kFileHandleSeconds;
    if (IsNestedSequence(item)) return kWholeSourceHandleSeconds;
    // Order matters: a file-based clip has already been answered with 2 s, so the content flag is
    // asked for synthetic media alone.
    if (IsSyntheticClipMedia(item) && !QueryClipContentFlag(item)) return kWholeSourceHandleSeconds;
    return kFileHandleSeconds;
}

TickTime RenderHandleTicks(double seconds) {
    const double ticks = seconds * double(TickTime::kTicksPerSecond);
    // 2^63 itself is out of range: the cast is defined only below it.
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9223372036854775808.0) return TickTime{0};
    return TickTime(static_cast<int64_t>(ticks));
}

int SetDefaultClipInPoint(const InterfaceRef<BE::ITrackItem>& item) {
    return QueryClipContentFlag(item) ? SetClipInPoint(item, kDefaultInPoint) : 0;
}

int WithDefaultClipInPoint(const InterfaceRef<BE::ITrackItem>& item, const std::function<int()>& use) {
    const auto clip = GetClip(item);
    // Read before the default is set, since this is the value to go back to.
    const TickTime original = clip ? clip->GetInPoint() : TickTime{0};
    SetDefaultClipInPoint(item);
    const int result = use();
    // Compares in points instead of asking the content flag, so a change made by `use` itself is
    // undone as well.
    if (!clip || clip->GetInPoint() == original) return result;
    const int restored = SetClipInPoint(item, original);
    // A failure of `use` wins over one of the restore: 1 and 2 give 1, 0 and 2 give 2.
    return result != 0 ? result : restored;
}

TickTime GetRenderedClipInPoint(const InterfaceRef<BE::ITrackItem>& item) {
    const auto clip = GetClip(item);
    if (!clip) return TickTime{0};
    if (!IsFileBasedClip(item)) return clip->GetInPoint();
    // Without a head transition, an in point of 5 s gives 2 s, and one of 0.5 s gives 0.5 s,
    // because the file cannot hold more lead than the media has.
    return GetTrackItemLeadingHandleOffset(item, RenderHandleTicks(GetRenderHandleSeconds(item)));
}

int SetClipInPoint(const InterfaceRef<BE::ITrackItem>& item, const TickTime& inPoint) {
    if (!item) return 0;
    auto clip = GetClip(item);
    if (!clip) return 0;
    auto executor = qelcore::classref::Query<BE::IExecutor>(clip);
    return ExecuteAction(clip->CreateSetInPointAction(inPoint), executor);
}

}  // namespace tbs::project

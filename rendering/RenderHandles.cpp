/*
 * Works out how far a track item can be lengthened at both edges and applies that to a duplicate
 * of it. The lengths start from the item's transitions, grow to the requested handle and are held
 * back by the media available. The same calculation serves the edit of the duplicate and the query
 * for the lead alone, so both must be given the same request to agree on where the audio starts.
 */
#include "rendering/RenderHandles.h"

#include <algorithm>

#include "be/Action.h"
#include "be/Properties.h"
#include "frame/StaticConstants.h"
#include "qelcore/Errors.h"
#include "rendering/RenderClipTimes.h"
#include "rendering/RenderingUtils.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;

namespace {

// Empty when the item is no clip item or has no child clip or clip, which callers take as having
// no handles.
InterfaceRef<BE::IClip> ClipOf(const InterfaceRef<BE::IClipTrackItem>& clipItem) {
    if (!clipItem) return {};
    auto child = clipItem->GetChildClip();
    return child ? child->GetClip() : InterfaceRef<BE::IClip>();
}

/// Where the clip's source can reach after its out point: a nested sequence ends with its
/// last item, media with its length.
TickTime AvailableAfter(const InterfaceRef<BE::IClip>& clip) {
    TickTime end = clip->GetMediaEnd();
    if (auto content = clip->GetContent()) {
        if (auto nested = Query<BE::ISequenceContent>(content)) {
            // A nested sequence that cannot be reached leaves the media end in place as the limit.
            if (auto sequence = nested->GetSequence()) end = sequence->GetDuration();
        }
    }
    return end - clip->GetOutPoint();
}

}  // namespace


TrackItemMediaHandles GetTrackItemMediaHandles(const InterfaceRef<BE::ITrackItem>& item, const TickTime& requested) {
    TrackItemMediaHandles handles;
    if (!item) return handles;
    auto clipItem = Query<BE::IClipTrackItem>(item);
    auto clip = ClipOf(clipItem);
    if (!clip) return handles;

    // Transitions count even when no handle is requested. A head transition from 9 s on an item
    // starting at 10 s gives a leading offset of -1 s and an expanded start of 9 s.
    if (auto head = clipItem->GetLeadingTransition()) {
        handles.expandedStart = head->GetStart();
        handles.leadingOffset = head->GetStart() - item->GetStart();
    }
    if (auto tail = clipItem->GetTrailingTransition()) handles.trailing = tail->GetEnd() - item->GetEnd();

    if (requested > TickTime{0}) {
        // The request is a minimum, not an addition: a transition that already reaches 3 s back
        // satisfies a request of 2 s. With no transition, an item at 10 s with an in point of 1.5
        // s and a request of 2 s gets a lead of 1.5 s and an expanded start of 8.5 s.
        if (TickTime{0} - handles.leadingOffset < requested) {
            // The clip cannot reach before its media's start.
            const TickTime lead = std::min(requested, clip->GetInPoint());
            handles.leadingOffset = TickTime{0} - lead;
            handles.expandedStart = item->GetStart() + handles.leadingOffset;
        }
        // A request beyond the media is cut to what is left after the out point, which is how a
        // handle of 86400 s comes to mean the whole source.
        if (handles.trailing < requested) handles.trailing = std::min(requested, AvailableAfter(clip));
    }
    // A head transition may reach further back than the media: the lead stops at its start.
    if (TickTime{0} - handles.leadingOffset > clip->GetInPoint()) {
        // With an in point of 1 s, a transition reaching 3 s back is cut to an offset of -1 s,
        // which keeps the in point from going below zero.
        handles.leadingOffset = TickTime{0} - clip->GetInPoint();
        handles.expandedStart = item->GetStart() + handles.leadingOffset;
    }
    return handles;
}

TickTime GetTrackItemLeadingHandleOffset(const InterfaceRef<BE::ITrackItem>& item, const TickTime& requested) {
    return TickTime{0} - GetTrackItemMediaHandles(item, requested).leadingOffset;
}

void ExtendTrackItemByHandles(const RenderSourceOptions& options, const InterfaceRef<BE::ITrackItem>& item,
                              const InterfaceRef<BE::ITrackItem>& duplicate,
                              const InterfaceRef<BE::IClipTrackItem>& duplicateClipItem) {
    if (!duplicateClipItem || !duplicate) return;
    auto child = duplicateClipItem->GetChildClip();
    // A missing child clip raises an exception, while a child without a clip just leaves the
    // duplicate unchanged.
    if (!child) qelcore::config::DoThrowNullPtrException("BE::IChildClip");
    auto clip = child->GetClip();
    if (!clip) return;

    // Measured on the original item, before the duplicate is edited.
    const auto handles = GetTrackItemMediaHandles(item, RenderHandleTicks(options.handleSeconds));
    auto duplicateExecutor = Query<BE::IExecutor>(duplicate);
    auto clipExecutor = Query<BE::IExecutor>(clip);

    // The offset is negative, so subtracting it lengthens the item and adding it moves the in
    // point back. A duplicate from 10 s to 20 s with an in point of 5 s and an offset of -2 s
    // becomes 10 s to 22 s with an in point of 3 s.
    if (handles.leadingOffset != TickTime{0}) {
        BE::UpgradeLockGuard lock;
        // The duplicate keeps its start and grows at its end; its media starts earlier.
        RunActionOnExecutor(duplicateExecutor,
                            duplicate->CreateSetStartAndEndAction(duplicate->GetStart(), duplicate->GetEnd() - handles.leadingOffset),
                            nullptr);
        RunActionOnExecutor(clipExecutor, clip->CreateSetInPointAction(clip->GetInPoint() + handles.leadingOffset), nullptr);
        // Since the duplicate keeps its old start, the true start in sequence time is recorded on
        // the original item, in ticks.
        if (item)
            WriteCheckedProperty(InterfaceRef<qelcore::classref::UnknownBase>::FromObject(InterfaceRef<BE::ITrackItem>(item)),
                                 constants::kExpandedOffset,
                                 BE::SerializeableValue<int64_t>(handles.expandedStart.GetTicks()), false);
    }
    if (handles.trailing != TickTime{0}) {
        BE::UpgradeLockGuard lock;
        // The end is read again here, so the tail adds to any head growth: 10 s to 22 s with 1 s
        // of trailing becomes 10 s to 23 s. The out point moves by the same 1 s, as the head
        // growth did not touch it.
        RunActionOnExecutor(duplicateExecutor,
                            duplicate->CreateSetStartAndEndAction(duplicate->GetStart(), duplicate->GetEnd() + handles.trailing),
                            nullptr);
        RunActionOnExecutor(clipExecutor, clip->CreateSetOutPointAction(clip->GetOutPoint() + handles.trailing), nullptr);
    }
}

}  // namespace tbs::project

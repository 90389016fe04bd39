// Transition kinds, transition items and the sequence editor's placing of them at clip edges.
#include <cmath>

#include "be/SequenceEditing.h"
#include "be/model/Change.h"
#include "be/model/SequenceModel.h"
#include "qelcore/ResultCodes.h"

namespace BE {
namespace model {

using qelcore::classref::MakeObject;
using qelcore::classref::QueryInterfaces;

// The transition interface is tried first; any other id goes on to the node's own lookup.
void* TransitionImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<ITransition>(this, iid)) return p;
    return QueryNode(iid);
}

namespace {

/// Where a transition item goes: the clip items that take it at `position`.
struct TransitionPlacement {
    std::shared_ptr<TrackImpl> track;
    std::shared_ptr<TrackItemImpl> outgoing;  // takes it as its trailing transition
    std::shared_ptr<TrackItemImpl> incoming;  // takes it as its leading transition
    TickTime start{0};
    TickTime end{0};
};

// Searches the group's ordinary tracks only, so the id of a submix or of the master gives null, as
// does a media type without a group.
std::shared_ptr<TrackImpl> FindTrackByID(const SequenceImpl& sequence, uint32_t trackId, int32_t mediaType) {
    auto group = sequence.FindGroup(mediaType);
    if (!group) return nullptr;
    for (const auto& track : group->tracks)
        if (track->trackId == trackId) return track;
    return nullptr;
}

// Both the query and the action go through this one check, so they judge by the same rules. `out`
// may be partly filled when the answer is false, so read it only after true.
bool FindPlacement(const SequenceImpl& sequence, const std::shared_ptr<TransitionItemImpl>& transition, uint32_t trackId,
                   TickTime position, bool singleSided, int32_t mediaType, TransitionPlacement& out) {
    // A transition that already sits on a live track can't be placed a second time.
    if (!transition || !transition->track.expired() || transition->mediaType != mediaType) return false;
    auto track = FindTrackByID(sequence, trackId, mediaType);
    if (!track) return false;
    const int64_t length = (transition->end - transition->start).GetTicks();
    if (length <= 0) return false;
    out.track = track;
    // Alignment is the share of the length that lies before `position`. With length 100 at
    // position 1000, alignment 0 gives 1000 to 1100, 0.5 gives 950 to 1050, and 1 gives 900 to
    // 1000.
    out.start = TickTime(position.GetTicks() - std::llround(double(transition->alignment) * double(length)));
    // Built from the rounded start, so rounding moves the item but never changes its length.
    out.end = out.start + TickTime(length);
    std::shared_ptr<TrackItemImpl> endsHere, startsHere;
    for (const auto& item : track->items) {
        // The edges must match to the tick; a clip that merely spans the position is not found.
        if (item->end == position) endsHere = item;
        if (item->start == position) startsHere = item;
    }
    if (singleSided) {
        // A single-sided transition must fit wholly inside one clip whose edge is still free. The
        // incoming clip is tried first: at 1000 with length 100, alignment 0 fits a clip from 1000
        // to 2000, while alignment 1 starts at 900 and falls through to the outgoing clip.
        if (startsHere && !startsHere->leading && out.start >= startsHere->start && out.end <= startsHere->end)
            out.incoming = startsHere;
        else if (endsHere && !endsHere->trailing && out.start >= endsHere->start && out.end <= endsHere->end)
            out.outgoing = endsHere;
        return out.incoming || out.outgoing;
    }
    // The two-sided case needs a clip on each side of the cut, and neither may have a transition
    // there already.
    if (!endsHere || !startsHere || endsHere->trailing || startsHere->leading) return false;
    out.outgoing = endsHere;
    out.incoming = startsHere;
    return true;
}

}  // namespace

int32_t SequenceImpl::CanAddTransition(const InterfaceRef<ITrackItem>& transition, uint32_t trackId, TickTime position,
                                       bool singleSided, int32_t mediaType) const {
    TransitionPlacement placement;
    // A dry run that changes nothing; every reason for refusal gives the same general failure.
    return FindPlacement(*this, ImplOf<TransitionItemImpl>(transition), trackId, position, singleSided, mediaType, placement)
               ? 0
               : qelcore::codes::kGeneralFailure;
}

InterfaceRef<IAction> SequenceImpl::CreateAddTransitionAction(const InterfaceRef<ITrackItem>& transition, uint32_t trackId,
                                                              TickTime position, bool singleSided, int32_t mediaType) {
    auto impl = ImplOf<TransitionItemImpl>(transition);
    if (!impl) return {};
    auto self = std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.AddTransition", GetProjectImpl(),
                                   [self, impl, trackId, position, singleSided, mediaType](ChangeSet& changes) -> int32_t {
        TransitionPlacement placement;
        // Searched anew when the action runs, since the track's items may have changed after it
        // was made. On failure nothing has been written yet.
        if (!FindPlacement(*self, impl, trackId, position, singleSided, mediaType, placement))
            return qelcore::codes::kGeneralFailure;
        impl->start = placement.start;
        impl->end = placement.end;
        // From here on the transition counts as placed, so running the action again fails while
        // this track lives.
        impl->track = placement.track;
        impl->SetProjectImpl(placement.track->GetProjectImpl());
        // In the two-sided case both clips share the one transition item.
        if (placement.outgoing) placement.outgoing->trailing = impl;
        if (placement.incoming) placement.incoming->leading = impl;
        changes.modified = true;
        return 0;
    }));
}

}  // namespace model

namespace TrackItemFactory {

InterfaceRef<ITrackItem> CreateTransitionTrackItem(const InterfaceRef<ITransition>& transition, TickTime length,
                                                   float alignment, const InterfaceRef<IComponent>&) {
    if (transition.IsEmpty() || length.GetTicks() <= 0 || length.IsUnset()) return {};
    auto item = qelcore::classref::MakeObject<model::TransitionItemImpl>();
    item->mediaType = transition->GetMediaType();
    item->matchName = transition->GetMatchName();
    // Until it is placed, the range only carries the length; FindPlacement takes end minus start
    // and works out the real position.
    item->start = TickTime(0);
    item->end = length;
    item->alignment = alignment;
    return model::Ref<ITrackItem>(item);
}

}  // namespace TrackItemFactory
}  // namespace BE

// Edits of a track group through actions: adding tracks and submixes, a track's output and
// on/off state, and the channel map of a track's pan processor.
#include <algorithm>

#include "be/model/Change.h"
#include "be/model/MixModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/ResultCodes.h"

namespace BE::model {
namespace {

// Compares by address, so a different track object with the same trackId does not match.
bool Holds(const std::vector<std::shared_ptr<TrackImpl>>& list, const TrackImpl* track) {
    return std::any_of(list.begin(), list.end(), [track](const auto& t) { return t.get() == track; });
}

/// Makes a detached track the group's (id unique in the sequence, project of the group).
void Attach(TrackGroupImpl& group, const std::shared_ptr<TrackImpl>& track) {
    // The group's lists own the track while this back link is weak, so neither keeps the other
    // alive in a cycle. Once it is set, both add actions refuse the track, which keeps a track in
    // at most one group.
    track->group = std::dynamic_pointer_cast<TrackGroupImpl>(group.GetSharedFromThis());
    // Without a live sequence the track keeps the id it already had.
    if (auto s = group.sequence.lock()) track->trackId = s->NextTrackID();
    track->SetProjectImpl(group.GetProjectImpl());
    track->chain->SetProjectImpl(group.GetProjectImpl());
}

}  // namespace

// A null track is answered with false. The master counts as a member here, although it is in
// neither list.
bool TrackGroupImpl::Contains(const TrackImpl* track) const {
    return track && (Holds(tracks, track) || Holds(submixes, track) || master.get() == track);
}

InterfaceRef<IAction> TrackGroupImpl::CreateAddTrackAction(const InterfaceRef<ITrack>& track) {
    auto impl = ImplOf<TrackImpl>(track);
    // An empty reference is the refusal: the track must be of this model's own type, match the
    // group's media type and belong to no group yet.
    if (!impl || impl->mediaType != mediaType || !impl->group.expired()) return {};
    auto self = std::dynamic_pointer_cast<TrackGroupImpl>(GetSharedFromThis());
    return Ref<IAction>(
        MakeAction("BE.AddTrack", GetProjectImpl(), [self, impl](ChangeSet& changes) -> int32_t {
            // Checked again at run time, because two actions can be made for one detached track.
            // The first to run attaches it and the second then fails without adding it twice.
            if (!impl->group.expired()) return qelcore::codes::kGeneralFailure;
            Attach(*self, impl);
            self->tracks.push_back(impl);
            changes.modified = true;
            return 0;
        }));
}

InterfaceRef<IAction> TrackGroupImpl::CreateAddMixTrackAction(const InterfaceRef<ITrack>& track) {
    auto impl = ImplOf<TrackImpl>(track);
    // Submixes exist for audio only, so both the group and the track must be audio, and the track
    // must be of kind 2.
    if (!impl || mediaType != kMediaType_Audio || impl->mediaType != kMediaType_Audio ||
        impl->trackKind != 2 || !impl->group.expired())
        return {};
    auto self = std::dynamic_pointer_cast<TrackGroupImpl>(GetSharedFromThis());
    return Ref<IAction>(
        MakeAction("BE.AddMixTrack", GetProjectImpl(), [self, impl](ChangeSet& changes) -> int32_t {
            if (!impl->group.expired()) return qelcore::codes::kGeneralFailure;
            Attach(*self, impl);
            self->submixes.push_back(impl);
            changes.modified = true;
            return 0;
        }));
}

InterfaceRef<IAction> TrackGroupImpl::CreateSetTrackOutputAction(const InterfaceRef<ITrack>& track,
                                                                 uint32_t targetTrackId) {
    // Only the track's type is checked here. Membership and target are judged when the action
    // runs, against the group as it is then.
    auto impl = ImplOf<TrackImpl>(track);
    if (!impl) return {};
    auto self = std::dynamic_pointer_cast<TrackGroupImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction(
        "BE.SetTrackOutput", GetProjectImpl(), [self, impl, targetTrackId](ChangeSet& changes) -> int32_t {
            // The master is in neither list, so it can't be given an output.
            const bool source = Holds(self->tracks, impl.get()) || Holds(self->submixes, impl.get());
            // A valid target is the master or a submix of this group; the id of an ordinary track
            // is refused.
            const bool target = (self->master && self->master->trackId == targetTrackId) ||
                                std::any_of(self->submixes.begin(), self->submixes.end(),
                                            [&](const auto& t) { return t->trackId == targetTrackId; });
            // The last test stops a submix from feeding itself: submix 5 with target 5 fails and
            // keeps its old output.
            if (!source || !target || impl->trackId == targetTrackId) return qelcore::codes::kGeneralFailure;
            // The output is kept as an id, not a pointer, so it holds no reference to the target.
            impl->outputTrackId = targetTrackId;
            changes.modified = true;
            return 0;
        }));
}

InterfaceRef<IAction> TrackGroupImpl::CreateSetTrackStateAction(const InterfaceRef<ITrack>& track, bool on) {
    auto impl = ImplOf<TrackImpl>(track);
    if (!impl) return {};
    auto self = std::dynamic_pointer_cast<TrackGroupImpl>(GetSharedFromThis());
    return Ref<IAction>(
        MakeAction("BE.SetTrackState", GetProjectImpl(), [self, impl, on](ChangeSet& changes) -> int32_t {
            // Contains also accepts the master, so it can be switched on or off even though it
            // can't be rerouted.
            if (!self->Contains(impl.get())) return qelcore::codes::kGeneralFailure;
            impl->states[0] = on;
            changes.modified = true;
            return 0;
        }));
}

InterfaceRef<IAction> PannerImpl::CreateSetChannelMapAction(
    const std::map<uint64_t, std::set<uint64_t>>& map) {
    auto owner = track.lock();
    if (!owner) return {};
    // The action holds the track weakly, so a pending action doesn't keep it alive; if the track
    // is gone by then, the action fails. The map is captured by value and may change at the caller
    // meanwhile.
    std::weak_ptr<TrackImpl> weak = owner;
    return Ref<IAction>(
        MakeAction("BE.SetChannelMap", owner->GetProjectImpl(), [weak, map](ChangeSet& changes) -> int32_t {
            auto t = weak.lock();
            if (!t) return qelcore::codes::kGeneralFailure;
            // The whole map is checked before anything is written, so a failure leaves the old
            // sets untouched. With a two-channel layout, {0: {1}, 2: {0}} fails at channel 2 and
            // channel 0 keeps its outputs.
            for (const auto& [channel, outputs] : map) {
                if (channel >= t->layout.size()) return qelcore::codes::kGeneralFailure;
                for (uint64_t o : outputs)
                    if (o > UINT32_MAX) return qelcore::codes::kGeneralFailure;
            }
            // Each listed channel has its set replaced, and an empty set leaves it without
            // outputs. Channels not in the map keep what they had.
            for (const auto& [channel, outputs] : map) {
                auto& set = t->outputSets[uint32_t(channel)];
                set.clear();
                for (uint64_t o : outputs) set.insert(uint32_t(o));
            }
            changes.modified = true;
            return 0;
        }));
}

}  // namespace BE::model

/*
 * Implements the object graph behind a project's timeline: master clips and contents, clips, track
 * items, tracks, track groups and sequences, plus the builders that put them together. Owners hold
 * their children by shared pointer, while items, tracks and groups point back up by weak pointer,
 * so an upward lookup has to cope with a parent that is gone. QueryMap decides which interfaces an
 * object answers, in several classes from its current state. Changes to times, enabled state and
 * track mode are packed into actions whose lambda does the work when run. Lookups by time depend
 * on each track keeping its items in start order, which InsertItem and SortItems maintain.
 */
#include "be/model/SequenceModel.h"

#include <algorithm>

#include "be/model/Change.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectModel.h"

namespace BE::model {

using qelcore::classref::MakeObject;
using qelcore::classref::QueryInterfaces;

void* MediaImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // The interfaces of this class are tried first; an id that none of them matches is passed on
    // to the Node base.
    if (void* p = QueryInterfaces<IMedia, INotification>(this, iid)) return p;
    return QueryNode(iid);
}

void* ContentImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // The answer follows the current fields, not the class: without media the query returns null
    // here and never reaches the lookups below, although ContentImpl derives from IMediaContent.
    // The sequence interface depends on isSequence in the same way.
    if (iid == ids::kIMediaContent) return media ? static_cast<IMediaContent*>(this) : nullptr;
    if (iid == ids::kISequenceContent) return isSequence ? static_cast<ISequenceContent*>(this) : nullptr;
    if (void* p = QueryInterfaces<IContent>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<IMedia> ContentImpl::GetMedia() const { return Ref<IMedia>(media); }
// The content holds its sequence weakly, so a nested sequence clip does not keep the sequence
// alive; lock() yields null once it is gone.
InterfaceRef<ISequence> ContentImpl::GetSequence() const { return Ref<ISequence>(sequence.lock()); }

void* TimeRemappingImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<ITimeRemapping>(this, iid)) return p;
    return QueryNode(iid);
}

void* ClipImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // Every ClipImpl derives from IAudioClip, but only clips of audio type admit to it, so callers
    // can use this query as a test for audio.
    if (iid == ids::kIAudioClip) return mediaType == kMediaType_Audio ? static_cast<IAudioClip*>(this) : nullptr;
    if (void* p = QueryInterfaces<IClip, IPropertyActions>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<IContent> ClipImpl::GetContent() const { return Ref<IContent>(content); }
InterfaceRef<ITimeRemapping> ClipImpl::GetTimeRemapping() const { return Ref<ITimeRemapping>(timeRemapping); }

// Resolves one clip channel to a content and a channel in it. The outputs are written only when a
// source is found, so the caller must set them beforehand to whatever should mean "none". With
// channelCount 2 and one entry in channelSources, channel 0 uses that entry, channel 1 maps to
// channel 1 of the clip's own content, and channel 2 leaves both outputs alone.
void ClipImpl::GetChannelSource(uint32_t channel, InterfaceRef<IContent>& source, uint64_t& sourceChannel) const {
    if (channel >= channelCount) return;
    if (channel >= channelSources.size()) {
        source = Ref<IContent>(content);
        sourceChannel = channel;
        return;
    }
    const ChannelSource& routed = channelSources[channel];
    // An explicitly unrouted channel differs from one past the end of the list: it has no source
    // at all and does not fall back to the clip's content.
    if (routed.channel == kUnroutedChannel) return;
    source = Ref<IContent>(routed.content);
    sourceChannel = routed.channel;
}
// Copies field by field, so a field added to ClipImpl must be added here too or copies will
// silently carry its default. The content is shared between the two clips; only the use of it is
// new.
std::shared_ptr<ClipImpl> ClipImpl::Copy() const {
    auto copy = MakeObject<ClipImpl>();
    copy->content = content;
    copy->mediaType = mediaType;
    copy->inPoint = inPoint;
    copy->outPoint = outPoint;
    copy->speed = speed;
    copy->reversed = reversed;
    copy->channelCount = channelCount;
    copy->gain = gain;
    copy->frameRate = frameRate;
    copy->channelSources = channelSources;
    copy->number = number;
    copy->channelType = channelType;
    copy->startOffset = startOffset;
    // The remapping gets an object of its own, because sharing the pointer would let a change on
    // one clip show up on the other. A clip without remapping gives a copy without one.
    if (timeRemapping) {
        copy->timeRemapping = MakeObject<TimeRemappingImpl>();
        copy->timeRemapping->plain = timeRemapping->plain;
        copy->timeRemapping->SetProjectImpl(GetProjectImpl());
    }
    copy->SetProjectImpl(GetProjectImpl());
    return copy;
}

void* MasterClipImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IMasterClip>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<IClip> MasterClipImpl::GetClip(int32_t mediaType) const {
    // Uses find because operator[] would insert an empty entry for a missing type, and HasMedia
    // counts entries. Only the first audio clip is reachable here; further ones are kept in
    // moreAudioClips.
    auto it = clips.find(mediaType);
    return it == clips.end() ? InterfaceRef<IClip>() : Ref<IClip>(it->second);
}
InterfaceRef<IContent> MasterClipImpl::GetContent() const { return Ref<IContent>(content); }
InterfaceRef<IProjectItem> MasterClipImpl::GetProjectItem() const { return Ref<IProjectItem>(projectItem.lock()); }

void* ChildClipImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IChildClip>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<IClip> ChildClipImpl::GetClip() const { return Ref<IClip>(clip); }
InterfaceRef<IMasterClip> ChildClipImpl::GetMasterClip() const { return Ref<IMasterClip>(masterClip); }

void* ComponentParamImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IComponentParam, IComponentParamEditor>(this, iid)) return p;
    return QueryNode(iid);
}

void* ComponentImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIAudioFilterComponent)
        return mediaType == kMediaType_Audio ? static_cast<IAudioFilterComponent*>(this) : nullptr;
    if (iid == ids::kIAudioComponentConfig) return hasAudioConfig ? static_cast<IAudioComponentConfig*>(this) : nullptr;
    if (void* p = QueryInterfaces<IComponent, IPropertyActions>(this, iid)) return p;
    return QueryNode(iid);
}
void ComponentImpl::GetParams(std::vector<InterfaceRef<IComponentParam>>& out) const {
    // Appends to the caller's vector without clearing it, so a reused vector keeps its earlier
    // entries in front.
    for (const auto& param : params) out.push_back(Ref<IComponentParam>(param));
}
bool ComponentImpl::HasID(const qelcore::utility::ImmutableString& id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
InterfaceRef<IComponentParam> ComponentImpl::GetParamAt(size_t index) const {
    return index < params.size() ? Ref<IComponentParam>(params[index]) : InterfaceRef<IComponentParam>();
}

void* ComponentChainImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IComponentChain, IComponentChainEditor>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<IComponent> ComponentChainImpl::GetComponentAt(size_t index) const {
    return index < components.size() ? Ref<IComponent>(components[index]) : InterfaceRef<IComponent>();
}
void ComponentChainImpl::GetComponents(std::vector<InterfaceRef<IComponent>>& out) const {
    for (const auto& component : components) out.push_back(Ref<IComponent>(component));
}
// Finds a component by object identity, not by its id or match name. The check on impl keeps a
// reference that yields no ComponentImpl from being looked up as a null pointer.
uint32_t ComponentChainImpl::GetComponentIndex(const InterfaceRef<IComponent>& component) const {
    auto impl = ImplOf<ComponentImpl>(component);
    auto it = std::find(components.begin(), components.end(), impl);
    return impl && it != components.end() ? static_cast<uint32_t>(it - components.begin()) : kNotInChain;
}
InterfaceRef<IComponent> ComponentChainImpl::GetComponentByID(uint32_t componentId) const {
    // Should two components carry the same id, the one nearer the front of the chain is returned.
    for (const auto& component : components)
        if (component->componentId == componentId) return Ref<IComponent>(component);
    return {};
}

void* TransitionItemImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<ITransitionTrackItem, ITransition, ITrackItem>(this, iid)) return p;
    return QueryNode(iid);
}
InterfaceRef<ITrack> TransitionItemImpl::GetTrack() const { return Ref<ITrack>(track.lock()); }
// A placed transition is its own ITransition, so this hands out the same object under another
// interface. It goes through the shared pointer so that the reference shares ownership with the
// existing holders.
InterfaceRef<ITransition> TransitionItemImpl::GetTransition() const {
    return Ref<ITransition>(std::dynamic_pointer_cast<TransitionItemImpl>(GetSharedFromThis()));
}

// ---- Track items ------------------------------------------------------------------------

TrackItemImpl::TrackItemImpl() : chain(MakeObject<ComponentChainImpl>()), panner(MakeObject<PannerImpl>()) {}

void* TrackItemImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // Both clipless interfaces hang on the same pointer, but with different objects behind them:
    // this one is answered by the item, IAudioRenderable by the held renderable itself.
    if (iid == ids::kIClipLessItemRenderable)
        return clipLessRenderable ? static_cast<IClipLessRenderableItem*>(this) : nullptr;
    // The renderable lives as long as the item that holds it.
    if (iid == ids::kIAudioRenderable) return clipLessRenderable.get();
    if (iid == ids::kIAudioClipTrackItem)
        return mediaType == kMediaType_Audio ? static_cast<IAudioClipTrackItem*>(this) : nullptr;
    if (iid == ids::kIVideoSegments) return mediaType == kMediaType_Video ? static_cast<IVideoSegments*>(this) : nullptr;
    if (void* p = QueryInterfaces<ITrackItem, IClipTrackItem, IComponentOwner, IPropertyActions>(this, iid)) return p;
    return QueryNode(iid);
}
qelmediatypes::FrameRate TrackItemImpl::GetFrameRate() const {
    // The rate belongs to the clip, and both links to it can be missing, as in an item that
    // renders without a clip; the rate is then unset.
    return childClip && childClip->clip ? childClip->clip->frameRate : qelmediatypes::kTime_Unset;
}
qelcore::geom::RectT<int> TrackItemImpl::GetFrameRect() const {
    // Walks item, track, group through weak pointers. An item not placed on a track, or whose
    // track or group is gone, gets a default rectangle, just as GetFieldType falls back to
    // progressive.
    auto t = track.lock();
    auto g = t ? t->group.lock() : nullptr;
    return g ? g->GetFrameRect() : qelcore::geom::RectT<int>();
}
int32_t TrackItemImpl::GetFieldType() const {
    auto t = track.lock();
    auto g = t ? t->group.lock() : nullptr;
    return g ? g->fieldType : qelmediatypes::kFieldType_Progressive;
}
InterfaceRef<ITrack> TrackItemImpl::GetTrack() const { return Ref<ITrack>(track.lock()); }
InterfaceRef<IChildClip> TrackItemImpl::GetChildClip() const { return Ref<IChildClip>(childClip); }
InterfaceRef<ITransitionTrackItem> TrackItemImpl::GetLeadingTransition() const { return Ref<ITransitionTrackItem>(leading); }
InterfaceRef<ITransitionTrackItem> TrackItemImpl::GetTrailingTransition() const { return Ref<ITransitionTrackItem>(trailing); }
InterfaceRef<IComponentChain> TrackItemImpl::GetComponentChain() const { return Ref<IComponentChain>(chain); }

InterfaceRef<IAction> TrackItemImpl::CreateSetStartAndEndAction(TickTime newStart, TickTime newEnd) {
    // An empty or reversed range gives no action at all, so callers must check the result: 100 to
    // 100 is refused, 100 to 101 is accepted.
    if (newEnd <= newStart) return {};
    auto self = std::dynamic_pointer_cast<TrackItemImpl>(GetSharedFromThis());
    // The lambda holds the item by shared pointer, so the item lives at least as long as the
    // action. Only the place on the track changes; the in and out points of the clip stay as they
    // are.
    return Ref<IAction>(MakeAction("BE.SetStartAndEnd", GetProjectImpl(), [self, newStart, newEnd](ChangeSet& changes) -> int32_t {
        self->start = newStart;
        self->end = newEnd;
        // The new start may break the track's start order and the new length may exceed the
        // longest one recorded. Searches by time rely on both and could miss items without this
        // call. An item on no track has nothing to restore.
        if (auto t = self->track.lock()) t->SortItems();
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> TrackItemImpl::CreateSetEnabledAction(bool newEnabled) {
    auto self = std::dynamic_pointer_cast<TrackItemImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetClipItemEnabled", GetProjectImpl(), [self, newEnabled](ChangeSet& changes) -> int32_t {
        // Compared before the assignment, so setting the state the item already has does not mark
        // the project as modified.
        if (self->enabled != newEnabled) changes.modified = true;
        self->enabled = newEnabled;
        return 0;
    }));
}

// Builds a detached copy: it has no track and no transitions until someone places it. The child
// clip and its clip are new objects, while the master clip is shared.
InterfaceRef<ITrackItem> TrackItemImpl::Duplicate() const {
    auto project = GetProjectImpl();
    auto copy = MakeObject<TrackItemImpl>();
    copy->mediaType = mediaType;
    copy->start = start;
    copy->end = end;
    copy->enabled = enabled;
    copy->SetProjectImpl(project);
    copy->chain->SetProjectImpl(project);
    // Copies the list, not the components: the copy can gain or lose entries on its own, but the
    // entries themselves are the same ComponentImpl objects in both chains.
    copy->chain->components = chain->components;
    if (childClip) {
        copy->childClip = MakeObject<ChildClipImpl>();
        copy->childClip->name = childClip->name;
        copy->childClip->masterClip = childClip->masterClip;
        copy->childClip->SetProjectImpl(childClip->GetProjectImpl());
        if (childClip->clip) copy->childClip->clip = childClip->clip->Copy();
    }
    copy->panner->SetProcessor(panner->classId.c_str(), {});
    // Unlike the chain's components, panner parameters are rebuilt one by one, so automation on
    // the copy is independent of the original. Values and keys are carried over; the record of
    // SetValue flags starts empty.
    for (const auto& param : panner->params) {
        auto own = MakeObject<ComponentParamImpl>();
        own->valueType = param->valueType;
        own->floatValue = param->floatValue;
        own->boolValue = param->boolValue;
        own->floatKeys = param->floatKeys;
        own->boolKeys = param->boolKeys;
        own->SetProjectImpl(project);
        copy->panner->params.push_back(own);
    }
    copy->panner->SetProjectImpl(project);
    copy->clipLessRenderable = clipLessRenderable;
    return Ref<ITrackItem>(copy);
}

void TrackItemImpl::Reset() {
    RecordEdit("BE.ResetAudioClipTrackItem");
    for (const auto& param : panner->params) {
        // A parameter counts as constant only when its key list is empty, so the static value set
        // next would not make it constant while old keys remain.
        param->floatKeys.clear();
        param->SetStatic(0.5f);
    }
}

// ---- Tracks and groups ------------------------------------------------------------------

TrackImpl::TrackImpl() : chain(MakeObject<ComponentChainImpl>()), panner(MakeObject<PannerImpl>()) {}

void* TrackImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIAudioTrack) return mediaType == kMediaType_Audio ? static_cast<IAudioTrack*>(this) : nullptr;
    if (void* p = QueryInterfaces<ITrack, IClipTrack, IComponentOwner>(this, iid)) return p;
    return QueryNode(iid);
}

// Gives the position within the track's own list, so the first track and the first submix both
// have index 0. The result is also 0 for a track without a group and for the master, so 0 alone
// does not prove that the track is first.
size_t TrackImpl::GetIndex() const {
    auto g = group.lock();
    if (!g) return 0;
    for (size_t i = 0; i < g->tracks.size(); ++i)
        if (g->tracks[i].get() == this) return i;
    // A submix counts among the submixes.
    for (size_t i = 0; i < g->submixes.size(); ++i)
        if (g->submixes[i].get() == this) return i;
    return 0;
}

std::vector<InterfaceRef<ITrackItem>> TrackImpl::GetTrackItems() const {
    std::vector<InterfaceRef<ITrackItem>> result;
    for (const auto& item : items) result.push_back(Ref<ITrackItem>(item));
    return result;
}

namespace {
// Length in ticks, limited to 0 through INT64_MAX. The subtraction is done in 128 bits because two
// valid 64-bit times can lie further apart than int64_t holds: from INT64_MIN to INT64_MAX is 2^64
// - 1, which becomes INT64_MAX. A reversed range counts as 0.
int64_t LengthOf(const TrackItemImpl& item) {
    const __int128 length = __int128(item.end.GetTicks()) - item.start.GetTicks();
    return length <= 0 ? 0 : length > INT64_MAX ? INT64_MAX : int64_t(length);
}
}  // namespace

// Walks backwards from the last item starting at or before the time. With items 0-10, 5-8 and
// 20-30 and time 9, the search lands before the item at 20, skips 5-8 because it has ended, and
// visits 0-10. An item covers its start but not its end.
template <class Visit>
void TrackImpl::VisitItemsAt(TickTime time, Visit visit) const {
    // Items are in start order: the ones covering `time` start at or before it, and no earlier
    // than the longest item's length before it.
    auto it = std::upper_bound(items.begin(), items.end(), time,
                               [](TickTime t, const auto& item) { return t < item->start; });
    // With a longest item of 30 and time 100 this is 70: an item starting at 69 ends by 99 and
    // cannot cover 100, nor can anything before it, so the walk may stop. The 128-bit type keeps
    // the subtraction from overflowing at very early times.
    const __int128 earliest = __int128(time.GetTicks()) - longestItem_;
    while (it != items.begin()) {
        const auto& item = *--it;
        if (__int128(item->start.GetTicks()) < earliest) break;
        if (time < item->end && !visit(item)) return;
    }
}

InterfaceRef<ITrackItem> TrackImpl::GetTrackItemAt(TickTime time) const {
    // The first in track order, as a walk from the start would find it.
    std::shared_ptr<TrackItemImpl> first;
    // Items arrive latest start first, so each hit overwrites the previous one and the earliest
    // remains. For 0-10 and 5-15 at time 7, the second is visited first and the first is returned.
    // Answering false here would stop at the wrong item.
    VisitItemsAt(time, [&](const auto& item) {
        first = item;
        return true;
    });
    return first ? Ref<ITrackItem>(first) : InterfaceRef<ITrackItem>();
}

std::vector<InterfaceRef<ITrackItem>> TrackImpl::GetTrackItemsAt(TickTime time) const {
    std::vector<InterfaceRef<ITrackItem>> result;
    VisitItemsAt(time, [&](const auto& item) {
        result.push_back(Ref<ITrackItem>(item));
        return true;
    });
    // The visit runs from the latest start to the earliest; reversing puts the result back in
    // track order.
    std::reverse(result.begin(), result.end());
    return result;
}

namespace {
// Maps a layout to 0 for mono, 1 for stereo, 2 for 5.1 and 3 for anything else.
// ClipImpl::GetAudioChannelType casts these numbers straight to MF::AudioChannelType, so they have
// to stay in step with that enumeration.
int32_t ChannelTypeOf(const qelmediatypes::AudioChannelLayout& layout) {
    if (layout == qelmediatypes::CreateMonoChannelLayout()) return 0;
    if (layout == qelmediatypes::CreateStereoChannelLayout()) return 1;
    if (layout == qelmediatypes::Create51ChannelLayout()) return 2;
    return 3;
}
}  // namespace

int32_t TrackImpl::GetChannelType() const { return ChannelTypeOf(layout); }
MF::AudioChannelType ClipImpl::GetAudioChannelType() const {
    // A type set explicitly on the clip wins; otherwise it is derived from the layout on every
    // call, so it follows a layout change.
    return channelType ? *channelType : MF::AudioChannelType(ChannelTypeOf(GetChannelLayout()));
}

InterfaceRef<IAction> TrackImpl::CreateSetTrackModeAction(int32_t mode) {
    // Modes 0 to 4 are accepted; for -1 or 5 the caller gets an empty reference instead of an
    // action.
    if (mode < 0 || mode > 4) return {};
    auto self = std::dynamic_pointer_cast<TrackImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetTrackMode", GetProjectImpl(), [self, mode](ChangeSet& changes) -> int32_t {
        // Checked when the action runs, not when it is created, since the mode may have changed in
        // between. An unchanged mode leaves the modified flag alone.
        if (self->trackMode == mode) return 0;
        self->trackMode = mode;
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IComponentChain> TrackImpl::GetComponentChain() const { return Ref<IComponentChain>(chain); }

// Expects the item's start and end to be final, since both are read here, and the track to be
// owned by a shared pointer. The item takes on the track's media type, whatever it had before.
void TrackImpl::InsertItem(const std::shared_ptr<TrackItemImpl>& item) {
    item->track = std::dynamic_pointer_cast<TrackImpl>(GetSharedFromThis());
    item->mediaType = mediaType;
    // After the items that start at the same time: the order a stable sort would give.
    auto at = std::upper_bound(items.begin(), items.end(), item->start,
                               [](TickTime start, const auto& other) { return start < other->start; });
    items.insert(at, item);
    longestItem_ = std::max(longestItem_, LengthOf(*item));
}

void TrackImpl::SortItems() {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->start < b->start; });
    // The recorded maximum is only raised, even if the longest item was just shortened. A value
    // that is too large merely makes searches walk further back, while one that is too small would
    // make them miss items.
    for (const auto& item : items) longestItem_ = std::max(longestItem_, LengthOf(*item));
}

void* TrackGroupImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIAudioTrackGroup) return mediaType == kMediaType_Audio ? static_cast<IAudioTrackGroup*>(this) : nullptr;
    if (iid == ids::kIAudioRenderable) return mediaType == kMediaType_Audio ? static_cast<IAudioRenderable*>(this) : nullptr;
    if (iid == ids::kIVideoTrackGroup) return mediaType == kMediaType_Video ? static_cast<IVideoTrackGroup*>(this) : nullptr;
    if (void* p = QueryInterfaces<ITrackGroup>(this, iid)) return p;
    return QueryNode(iid);
}

std::vector<PlacedAudio> TrackGroupImpl::GetPlacedAudio() const {
    // The free function wants a reference to a non-const group, hence the cast in this const
    // method; HashAudioRender does the same and ignores its flag.
    return PlaceGroupAudio(qelcore::classref::RefTo<ITrackGroup>(const_cast<TrackGroupImpl*>(this)));
}

void TrackGroupImpl::HashAudioRender(qelcore::utility::HashValueMixerState& state, bool) const {
    HashGroupAudio(qelcore::classref::RefTo<ITrackGroup>(const_cast<TrackGroupImpl*>(this)), state);
}

InterfaceRef<ITrack> TrackGroupImpl::GetTrack(size_t index) const {
    return index < tracks.size() ? Ref<ITrack>(tracks[index]) : InterfaceRef<ITrack>();
}

std::vector<InterfaceRef<ITrack>> TrackGroupImpl::GetTracks() const {
    std::vector<InterfaceRef<ITrack>> result;
    for (const auto& track : tracks) result.push_back(Ref<ITrack>(track));
    return result;
}

InterfaceRef<ISequence> TrackGroupImpl::GetSequence() const { return Ref<ISequence>(sequence.lock()); }

std::shared_ptr<TrackImpl> TrackGroupImpl::AddTrack(const UTF16String& trackName) {
    auto track = NewTrack(trackName, 1);
    tracks.push_back(track);
    return track;
}

std::shared_ptr<TrackImpl> TrackGroupImpl::AddSubmixTrack(const UTF16String& trackName) {
    auto track = NewTrack(trackName, 2);
    submixes.push_back(track);
    return track;
}

std::shared_ptr<TrackImpl> TrackGroupImpl::SetMasterTrack(const UTF16String& trackName) {
    // Any earlier master is dropped from the group, and the new one gets a fresh id rather than
    // inheriting the old one.
    master = NewTrack(trackName, 3);
    return master;
}

int32_t TrackGroupImpl::GetMasterChannelType() const { return ChannelTypeOf(layout); }

std::vector<InterfaceRef<ITrack>> TrackGroupImpl::GetSubmixTracks() const {
    std::vector<InterfaceRef<ITrack>> result;
    for (const auto& t : submixes) result.push_back(Ref<ITrack>(t));
    return result;
}

InterfaceRef<ITrack> TrackGroupImpl::GetMasterTrack() const { return master ? Ref<ITrack>(master) : InterfaceRef<ITrack>(); }

// Only builds the track; the caller puts it in the right list. The layout is copied now, so a
// later change to the group's layout does not reach existing tracks.
std::shared_ptr<TrackImpl> TrackGroupImpl::NewTrack(const UTF16String& trackName, int32_t kind) {
    auto track = MakeObject<TrackImpl>();
    track->trackKind = kind;
    track->mediaType = mediaType;
    track->name = trackName;
    track->layout = layout;
    track->group = std::dynamic_pointer_cast<TrackGroupImpl>(GetSharedFromThis());
    // Ids come from one counter in the sequence, shared by tracks, submixes and masters of all its
    // groups: the first is 1, the next 2. A group without a sequence leaves the id at 0.
    if (auto s = sequence.lock()) track->trackId = s->NextTrackID();
    track->SetProjectImpl(GetProjectImpl());
    track->chain->SetProjectImpl(GetProjectImpl());
    return track;
}

// ---- Markers and sequences --------------------------------------------------------------

void* MarkerImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IMarker>(this, iid)) return p;
    return QueryNode(iid);
}

void* SequenceImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIAudioRenderable)
        return FindGroup(kMediaType_Audio) ? static_cast<IAudioRenderable*>(this) : nullptr;
    if (void* p = QueryInterfaces<ISequence, IMarkerOwner, ISequenceEditor, MF::IRenderableCutlistProvider>(this, iid))
        return p;
    return QueryNode(iid);
}

int32_t SequenceImpl::GetFieldType() const {
    auto video = FindGroup(kMediaType_Video);
    return video ? video->fieldType : qelmediatypes::kFieldType_Progressive;
}
qelmediatypes::PixelAspectRatio SequenceImpl::GetPixelAspectRatio() const {
    auto video = FindGroup(kMediaType_Video);
    return video ? video->pixelAspectRatio : qelmediatypes::kPixelAspectRatio_Square;
}

namespace {
// Shared entry point for the sequence's audio methods, which forward to what is found here. The
// result can be empty, so each caller checks it and falls back to an empty layout, an empty list
// or no hashing.
InterfaceRef<IAudioRenderable> GroupRenderable(const SequenceImpl& sequence) {
    return qelcore::classref::Query<IAudioRenderable>(
        GetSequenceRenderable(qelcore::classref::RefTo<ISequence>(const_cast<SequenceImpl*>(&sequence)), kMediaType_Audio));
}
}  // namespace

qelmediatypes::AudioChannelLayout SequenceImpl::GetChannelLayout() const {
    auto renderable = GroupRenderable(*this);
    return renderable ? renderable->GetChannelLayout() : qelmediatypes::AudioChannelLayout();
}

std::vector<PlacedAudio> SequenceImpl::GetPlacedAudio() const {
    auto renderable = GroupRenderable(*this);
    return renderable ? renderable->GetPlacedAudio() : std::vector<PlacedAudio>();
}

void SequenceImpl::HashAudioRender(qelcore::utility::HashValueMixerState& state, bool flag) const {
    if (auto renderable = GroupRenderable(*this)) renderable->HashAudioRender(state, flag);
}

// The latest item end over the ordinary tracks of all groups, and 0 for a sequence without items.
// Every item has to be looked at because tracks are ordered by start: with items 0-90 and 10-40
// the last one ends first.
TickTime SequenceImpl::GetDuration() const {
    TickTime end{0};
    for (const auto& g : groups)
        for (const auto& t : g->tracks)
            for (const auto& item : t->items) end = std::max(end, item->end);
    return end;
}

std::shared_ptr<TrackGroupImpl> SequenceImpl::FindGroup(int32_t mediaType) const {
    for (const auto& g : groups)
        if (g->mediaType == mediaType) return g;
    return nullptr;
}

// Calling this again for the same type returns the existing group, so a sequence gets at most one
// per type this way. Rates and frame size are copied at creation; changing them on the sequence
// later does not update the group.
std::shared_ptr<TrackGroupImpl> SequenceImpl::EnsureGroup(int32_t mediaType) {
    if (auto g = FindGroup(mediaType)) return g;
    auto g = MakeObject<TrackGroupImpl>();
    g->mediaType = mediaType;
    // Everything that is not audio, data groups included, runs at the video rate.
    g->frameRate = mediaType == kMediaType_Audio ? audioRate : videoRate;
    g->width = width;
    g->height = height;
    g->sequence = std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis());
    g->SetProjectImpl(GetProjectImpl());
    groups.push_back(g);
    return g;
}

InterfaceRef<ITrackGroup> SequenceImpl::GetVideoTrackGroup() const { return Ref<ITrackGroup>(FindGroup(kMediaType_Video)); }
InterfaceRef<ITrackGroup> SequenceImpl::GetAudioTrackGroup() const { return Ref<ITrackGroup>(FindGroup(kMediaType_Audio)); }
InterfaceRef<ITrackGroup> SequenceImpl::GetDataTrackGroup() const { return Ref<ITrackGroup>(FindGroup(kMediaType_Data)); }

}  // namespace BE::model

namespace BE::TrackItemUtils {

InterfaceRef<IMasterClip> GetMasterClip(const InterfaceRef<ITrackItem>& item) {
    auto impl = model::ImplOf<model::TrackItemImpl>(item);
    // Covers references that are not clip items as well as clip items that have no child clip;
    // both give an empty result.
    if (!impl || !impl->childClip) return {};
    return model::Ref<IMasterClip>(impl->childClip->masterClip);
}

}  // namespace BE::TrackItemUtils

namespace BE::model {

// ---- Builders ---------------------------------------------------------------------------

std::shared_ptr<MasterClipImpl> CreateMediaMasterClip(const std::shared_ptr<ProjectImpl>& project, const UTF16String& name,
                                                      const std::shared_ptr<MediaImpl>& media, TickTime length,
                                                      bool audio, bool video, uint32_t channels) {
    auto clip = MakeObject<MasterClipImpl>();
    clip->name = name;
    clip->content = MakeObject<ContentImpl>();
    clip->content->name_ = name;
    clip->content->length_ = length;
    clip->content->media = media;
    // Makes up to one clip per wanted type. With audio only and 6 channels there is a single clip
    // with channelCount 6; a video clip has 0 channels. All clips share the one content and span
    // it from 0 to its length.
    for (auto [wanted, type] : {std::pair{audio, int32_t(kMediaType_Audio)}, std::pair{video, int32_t(kMediaType_Video)}}) {
        if (!wanted) continue;
        auto c = MakeObject<ClipImpl>();
        c->content = clip->content;
        c->mediaType = type;
        c->outPoint = length;
        c->channelCount = type == kMediaType_Audio ? channels : 0;
        clip->clips[type] = c;
    }
    // Without a project the graph is still complete, only unattached, and is kept alive by the
    // returned pointer alone.
    if (project) {
        project->AdoptMasterClip(clip);
        clip->content->SetProjectImpl(project);
        for (auto& [type, c] : clip->clips) c->SetProjectImpl(project);
    }
    return clip;
}

std::shared_ptr<SequenceImpl> CreateSequence(const std::shared_ptr<ProjectImpl>& project, const UTF16String& name) {
    auto sequence = MakeObject<SequenceImpl>();
    sequence->name = name;
    sequence->guid = qelcore::utility::Guid::Create();
    if (project) {
        sequence->SetProjectImpl(project);
        project->AdoptSequence(sequence);
    }
    return sequence;
}

// Needs a non-null sequence. Name and length are taken once, so later edits to the sequence do not
// lengthen this content. No entries are added to clips, which is why AddClipItem has a branch for
// master clips that lack one.
std::shared_ptr<MasterClipImpl> CreateSequenceMasterClip(const std::shared_ptr<ProjectImpl>& project,
                                                         const std::shared_ptr<SequenceImpl>& sequence) {
    auto clip = MakeObject<MasterClipImpl>();
    clip->name = sequence->name;
    clip->content = MakeObject<ContentImpl>();
    clip->content->name_ = sequence->name;
    clip->content->isSequence = true;
    clip->content->sequence = sequence;
    clip->content->length_ = sequence->GetDuration();
    if (project) {
        clip->content->SetProjectImpl(project);
        project->AdoptMasterClip(clip);
    }
    return clip;
}

std::shared_ptr<TrackItemImpl> AddClipItem(const std::shared_ptr<TrackImpl>& track, const std::shared_ptr<MasterClipImpl>& clip,
                                           TickTime start, TickTime end, TickTime inPoint) {
    auto project = track->GetProjectImpl();
    auto item = MakeObject<TrackItemImpl>();
    item->start = start;
    item->end = end;
    item->SetProjectImpl(project);
    item->chain->SetProjectImpl(project);
    item->childClip = MakeObject<ChildClipImpl>();
    item->childClip->name = clip->name;
    item->childClip->masterClip = clip;
    item->childClip->SetProjectImpl(project);
    // The track decides which of the master clip's clips is used; a missing type is not an error.
    auto source = clip->clips.count(track->mediaType) ? clip->clips.at(track->mediaType) : nullptr;
    if (source) {
        // A copy keeps the trimming below from changing the master clip's own clip or other items
        // made from it.
        item->childClip->clip = source->Copy();
    } else {
        // Reached for sequence master clips and for a type the media lacks: a plain clip on the
        // same content, with default speed, gain and channel count.
        item->childClip->clip = MakeObject<ClipImpl>();
        item->childClip->clip->content = clip->content;
        item->childClip->clip->mediaType = track->mediaType;
        item->childClip->clip->SetProjectImpl(project);
    }
    item->childClip->clip->inPoint = inPoint;
    // The used range is as long as the place on the track: start 100, end 150 and in point 20 give
    // an out point of 70.
    item->childClip->clip->outPoint = inPoint + (end - start);
    // A clip used in a sequence runs at its group's rate (audio: one sample frame).
    if (auto group = track->group.lock()) item->childClip->clip->frameRate = group->frameRate;
    // Comes last because the insertion reads the item's start and end to find its place and to
    // update the track's longest length.
    track->InsertItem(item);
    return item;
}

}  // namespace BE::model

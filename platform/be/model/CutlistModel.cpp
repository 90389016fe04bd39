// Sequences built piece by piece (the sequence builder), new tracks, selections of clips and
// the editor actions that add tracks, place selections and route audio channels.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>

#include "be/SequenceEditing.h"
#include "be/model/Change.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/CallLog.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/ResultCodes.h"

namespace BE {
namespace {

using qelcore::classref::MakeObject;
using qelcore::classref::QueryInterfaces;

// A static inside the function is set up on first use, so calls during program start also work.
// The testing functions set the count and TakePannerlessTrack uses it up.
std::atomic<int>& PannerlessTracksToMake() {
    static std::atomic<int> count{0};
    return count;
}

// Read while a place action runs, not when it is created. When true, items are still placed but
// the caller's list gets nothing.
std::atomic<bool>& PlacedListsLeftEmpty() {
    static std::atomic<bool> empty{false};
    return empty;
}

// The code is copied into an audio group when the builder makes it, so a later change reaches only
// groups built afterwards. ResetSequenceEditingControls repeats this starting value; change both
// together.
std::atomic<int32_t>& BuiltAudioSampleFormat() {
    static std::atomic<int32_t> code{6};
    return code;
}

/// Takes one of the tracks a test asked to be made without panner.
bool TakePannerlessTrack() {
    // A failed exchange reloads `left`, so the loop tests the current count again. Two threads
    // can't take the same track and the count never drops below zero through this function.
    int left = PannerlessTracksToMake().load();
    while (left > 0 && !PannerlessTracksToMake().compare_exchange_weak(left, left - 1)) {
    }
    // `left` still holds the value before the decrement. With a count of 1, the first caller
    // stores 0 and returns true; the next one loads 0 and returns false.
    return left > 0;
}

/// Mono, stereo, 5.1, or `count` channels without speakers for type 3; empty otherwise.
qelmediatypes::AudioChannelLayout LayoutForChannelType(int64_t channelType, int32_t count) {
    // The count matters for type 3 alone. An empty result is how callers learn that no track or
    // group can be made.
    switch (channelType) {
    case 0: return qelmediatypes::CreateMonoChannelLayout();
    case 1: return qelmediatypes::CreateStereoChannelLayout();
    case 2: return qelmediatypes::Create51ChannelLayout();
    // The test comes before the cast because a negative count would become a huge unsigned one: -1
    // would ask for 4294967295 channels.
    case 3: return count > 0 ? qelmediatypes::CreateMultichannelChannelLayout(uint32_t(count)) : qelmediatypes::AudioChannelLayout{};
    default: return {};
    }
}

// The reverse of LayoutForChannelType, but the channel count is lost: a layout that equals none of
// the three fixed ones gives 3.
int32_t ChannelTypeOf(const qelmediatypes::AudioChannelLayout& layout) {
    if (layout == qelmediatypes::CreateMonoChannelLayout()) return 0;
    if (layout == qelmediatypes::CreateStereoChannelLayout()) return 1;
    if (layout == qelmediatypes::Create51ChannelLayout()) return 2;
    return 3;
}

// The track is made without a group, which is what CreateAddTrackAction requires of a track it is
// to add.
std::shared_ptr<model::TrackImpl> MakeTrack(int32_t mediaType, qelmediatypes::AudioChannelLayout layout) {
    auto track = MakeObject<model::TrackImpl>();
    track->mediaType = mediaType;
    track->layout = std::move(layout);
    return track;
}

/// Detached items waiting to be placed.
class TrackItemGroupImpl : public ITrackItemGroup {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override { return QueryInterfaces<ITrackItemGroup>(this, iid); }
    // kMediaType_Any counts the whole selection; other values must match the item's type exactly.
    size_t GetItemCount(int32_t mediaType) const override {
        return size_t(std::count_if(items.begin(), items.end(), [mediaType](const auto& item) {
            return mediaType == kMediaType_Any || item->mediaType == mediaType;
        }));
    }
    // The references lead to the selection's own items, in the order in which they will be placed,
    // not to copies.
    std::vector<InterfaceRef<ITrackItem>> GetItems() const override {
        std::vector<InterfaceRef<ITrackItem>> result;
        for (const auto& item : items) result.push_back(model::Ref<ITrackItem>(item));
        return result;
    }
    // Items that already sit on a track, or that have no child clip or no clip, are ignored
    // without an error. Placement relies on this, as it reads the clip without testing it again.
    void Add(const InterfaceRef<ITrackItem>& item, int32_t) override {
        auto impl = model::ImplOf<model::TrackItemImpl>(item);
        if (!impl || !impl->track.expired() || !impl->childClip || !impl->childClip->clip) return;
        items.push_back(impl);
        placedWhole.insert(impl.get());
    }
    // The order matters: PlanPlacement gives the audio items consecutive tracks in this order.
    std::vector<std::shared_ptr<model::TrackItemImpl>> items;
    /// Items added whole: placing puts these objects themselves on a track.
    std::set<const model::TrackItemImpl*> placedWhole;
};

/// An item using the child clip from its in to its out point, from `start`; none for an audio
/// clip without channels, a clip whose out point is not after its in point, or an item whose
/// start or end is no time (unset, or beyond the range).
std::shared_ptr<model::TrackItemImpl> ItemFor(const std::shared_ptr<model::ChildClipImpl>& child, TickTime start = TickTime(0)) {
    if (!child || !child->clip) return nullptr;
    // An audio clip without channels has nothing to place.
    if (child->clip->mediaType == kMediaType_Audio && child->clip->GetChannelLayout().empty()) return nullptr;
    if (child->clip->outPoint <= child->clip->inPoint) return nullptr;
    auto item = MakeObject<model::TrackItemImpl>();
    item->mediaType = child->clip->mediaType;
    item->start = start;
    // The item is as long as the used part of the clip: in point 10, out point 25 and start 100
    // give an end of 115.
    item->end = start + (child->clip->outPoint - child->clip->inPoint);
    if (item->end.IsUnset()) return nullptr;
    // The child clip is shared with the caller here. PlaceItem later makes a separate one for each
    // placed item.
    item->childClip = child;
    return item;
}

using PlacementPlan = std::vector<std::pair<std::shared_ptr<model::TrackImpl>, std::shared_ptr<model::TrackItemImpl>>>;

/// The track of every item of the selection: video items on video track `videoIndex`, audio
/// items on the audio tracks from `audioIndex` on, one each. False when one has none.
bool PlanPlacement(const model::SequenceImpl& sequence, const TrackItemGroupImpl& selection, int64_t videoIndex,
                   int64_t audioIndex, PlacementPlan& plan) {
    // Both indices must be valid even if the selection has no item of that type, so an audio-only
    // selection with a negative video index is refused too.
    if (videoIndex < 0 || audioIndex < 0) return false;
    size_t nextAudio = size_t(audioIndex);
    for (const auto& item : selection.items) {
        auto g = sequence.FindGroup(item->mediaType);
        if (!g) return false;
        // Only audio moves on to the next track. With `videoIndex` 0 and `audioIndex` 1, a video
        // item and two audio items go to video track 0 and audio tracks 1 and 2. Several video
        // items would all get the same track.
        const size_t index = item->mediaType == kMediaType_Audio ? nextAudio++ : size_t(videoIndex);
        if (index >= g->tracks.size()) return false;
        // On a later failure the plan keeps the entries made so far, so callers must drop it when
        // the result is false.
        plan.emplace_back(g->tracks[index], item);
    }
    // An empty selection ends here with an empty plan, which counts as success.
    return true;
}

/// A new clip item of the track from the selection's item: a new use of its clip, and for audio
/// the built-in volumes and a panner from the clip's layout to the group's.
std::shared_ptr<model::TrackItemImpl> PlaceItem(const std::shared_ptr<model::TrackImpl>& track,
                                                const model::TrackItemImpl& prototype, TickTime time) {
    const auto project = track->GetProjectImpl();
    auto item = MakeObject<model::TrackItemImpl>();
    // The prototype's times are offsets from the placing time: 0 to 50 placed at 1000 becomes 1000
    // to 1050.
    item->start = time + prototype.start;
    item->end = time + prototype.end;
    // A use of its own, so placing one selection twice makes two independent items.
    item->childClip = MakeObject<model::ChildClipImpl>();
    item->childClip->name = prototype.childClip->name;
    item->childClip->masterClip = prototype.childClip->masterClip;
    // The clip is copied because its frame rate may be changed below, which must not reach the
    // selection's clip. The master clip stays shared.
    item->childClip->clip = prototype.childClip->clip->Copy();
    // The project is handed to each part separately: item, chain, panner, child clip and clip. A
    // part added to the item later needs its own call as well.
    item->SetProjectImpl(project);
    item->chain->SetProjectImpl(project);
    item->panner->SetProjectImpl(project);
    item->childClip->SetProjectImpl(project);
    item->childClip->clip->SetProjectImpl(project);
    if (track->mediaType == kMediaType_Audio) {
        const auto layout = item->childClip->clip->GetChannelLayout();
        // The components are new for each item, so a level changed on one item leaves the others
        // alone. They and their parameters get the project one by one too.
        for (auto& component : model::MakeClipItemVolumeComponents(layout)) {
            component->SetProjectImpl(project);
            for (auto& param : component->params) param->SetProjectImpl(project);
            item->chain->components.push_back(component);
        }
        auto group = track->group.lock();
        // The group's layout is the target, and the track's own layout stands in when there is no
        // group. A stereo clip in a 5.1 group gets the processor for stereo to 5.1.
        const auto pan = model::PanProcessorFor(layout, group ? group->layout : track->layout);
        item->panner->SetProcessor(pan.className, pan.values);
        // An audio clip used on a track runs at its group's rate: one sample frame.
        if (group) item->childClip->clip->frameRate = group->frameRate;
    }
    // Inserted last, so the track receives the item with its times, clip and audio parts already
    // set.
    track->InsertItem(item);
    return item;
}

/// An item added whole (a render source's duplicate) goes on the track itself, with its own
/// clip, chain and panner.
std::shared_ptr<model::TrackItemImpl> PlaceWhole(const std::shared_ptr<model::TrackImpl>& track,
                                                 const std::shared_ptr<model::TrackItemImpl>& item, TickTime time) {
    // This overwrites the item's own times: 0 to 50 placed at 1000 becomes 1000 to 1050. Running
    // it twice on one item would add the time twice, which is why the place action first refuses
    // items that are on a track.
    item->start = time + item->start;
    item->end = time + item->end;
    track->InsertItem(item);
    return item;
}

// Log text holds the rate as its tick count, not as frames per second.
std::string RateText(qelmediatypes::FrameRate rate) { return std::to_string(rate.GetTicks()); }

/// The source factory of new sequences: it has no operations of its own yet.
class SourceFactoryImpl : public ISourceFactory {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override { return QueryInterfaces<ISourceFactory>(this, iid); }
};

// Constructing this constant at program start registers the class. Each call of the function makes
// a new factory object.
const qelcore::classref::ClassRegistration kSourceFactoryRegistration(ids::kSourceFactoryClassID, [] {
    return InterfaceRef<UnknownBase>::FromObject(qelcore::classref::RefTo<ISourceFactory>(MakeObject<SourceFactoryImpl>()));
});

}  // namespace

// ---- Groups, tracks, sequences ------------------------------------------------------------

namespace model {

// The latest end of an item on the group's tracks, measured from zero, so a gap at the front
// counts: a single item from 100 to 150 gives 150. A group without items gives 0.
TickTime TrackGroupImpl::GetDuration() const {
    TickTime end{0};
    for (const auto& t : tracks)
        for (const auto& item : t->items) end = std::max(end, item->end);
    return end;
}

// The range is kept as given, without comparing start and end, and GetDuration doesn't depend on
// it.
void TrackGroupImpl::SetTimeRange(TickTime start, TickTime end) {
    rangeStart = start;
    rangeEnd = end;
}

void TrackGroupImpl::GetTimeRange(TickTime& start, TickTime& end) const {
    start = rangeStart;
    end = rangeEnd;
}

// Gives one entry for each channel of the layout. Entries stored for channels beyond the layout
// are left out.
std::map<uint32_t, std::set<uint32_t>> TrackImpl::GetOutputAssignment() const {
    std::map<uint32_t, std::set<uint32_t>> result;
    for (uint32_t c = 0; c < layout.size(); ++c) {
        // An explicit set wins, even an empty one; then comes the single output channel, then the
        // channel's own index. With two channels, no sets and `outputChannels` holding just 1,
        // both channels go to output 1.
        if (auto set = outputSets.find(c); set != outputSets.end()) result[c] = set->second;
        else result[c].insert(c < outputChannels.size() ? uint32_t(outputChannels[c]) : c);
    }
    return result;
}

InterfaceRef<ITrackGroup> SequenceImpl::GetTrackGroup(int32_t mediaType) const {
    return Ref<ITrackGroup>(FindGroup(mediaType));
}

// A sequence without an audio group reports 3, the same value as a multichannel one, so 3 doesn't
// prove that there is a group.
int32_t SequenceImpl::GetAudioChannelType() const {
    auto audio = FindGroup(kMediaType_Audio);
    return audio ? ChannelTypeOf(audio->layout) : 3;
}

// Yields no action for a track that already belongs to a group. The action holds the sequence and
// the track, so both live as long as it does.
InterfaceRef<IAction> SequenceImpl::CreateAddTrackAction(const InterfaceRef<ITrack>& track) {
    auto impl = ImplOf<TrackImpl>(track);
    if (!impl || !impl->group.expired()) return {};
    auto self = std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.AddTrack", GetProjectImpl(), [self, impl](ChangeSet& changes) -> int32_t {
        auto group = self->FindGroup(impl->mediaType);
        // The group test is repeated here because another action may have added the track since
        // this one was created. It comes before any change, so a failed add takes no track id.
        if (!group || !impl->group.expired()) return qelcore::codes::kGeneralFailure;
        impl->group = group;
        impl->trackId = self->NextTrackID();
        impl->SetProjectImpl(self->GetProjectImpl());
        impl->chain->SetProjectImpl(self->GetProjectImpl());
        // Appending keeps the indices of the existing tracks, which callers use as placement
        // targets.
        group->tracks.push_back(impl);
        changes.modified = true;
        return 0;
    }));
}

// Uses the same plan as the place action, so both agree on which tracks exist. It looks at the
// tracks alone; the action also refuses whole items that are on a track by then.
int32_t SequenceImpl::CanPlaceSelection(const InterfaceRef<ITrackItemGroup>& selection, TickTime, int64_t videoTrackIndex,
                                        int64_t audioTrackIndex, bool, bool, int32_t, bool, int32_t) const {
    auto group = std::dynamic_pointer_cast<TrackItemGroupImpl>(selection.GetShared());
    PlacementPlan plan;
    if (!group || !PlanPlacement(*this, *group, videoTrackIndex, audioTrackIndex, plan))
        return qelcore::codes::kGeneralFailure;
    return 0;
}

InterfaceRef<IAction> SequenceImpl::CreatePlaceSelectionAction(const InterfaceRef<ITrackItemGroup>& selection, TickTime time,
                                                               int64_t videoTrackIndex, int64_t audioTrackIndex, bool, bool,
                                                               bool, int32_t mediaType, bool,
                                                               std::vector<InterfaceRef<ITrackItem>>& placed) {
    auto group = std::dynamic_pointer_cast<TrackItemGroupImpl>(selection.GetShared());
    // Negative indices yield no action at all, while an index beyond the last track is found only
    // when the action runs, since tracks may be added in between.
    if (!group || videoTrackIndex < 0 || audioTrackIndex < 0) return {};
    qelcore::testing::LogCall("BE::ISequenceEditor::CreatePlaceSelectionAction(" + std::to_string(time.GetTicks()) + ", " +
                              std::to_string(videoTrackIndex) + ", " + std::to_string(audioTrackIndex) + ", media type " +
                              std::to_string(mediaType) + ")");
    auto self = std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis());
    // The action keeps only this pointer, so the caller's list must outlive the action's run.
    auto* out = &placed;
    return Ref<IAction>(MakeAction("BE.PlaceSelection", GetProjectImpl(),
                                   [self, group, time, videoTrackIndex, audioTrackIndex, out](ChangeSet& changes) -> int32_t {
        // Every target first: a selection is placed whole or not at all.
        PlacementPlan plan;
        // The plan is made anew on each run, against the tracks the sequence has at that moment.
        if (!PlanPlacement(*self, *group, videoTrackIndex, audioTrackIndex, plan)) return qelcore::codes::kGeneralFailure;
        // This check has its own loop ahead of the placing loop, so a refusal leaves every track
        // as it was.
        for (auto& [track, prototype] : plan)
            if (group->placedWhole.count(prototype.get()) && !prototype->track.expired()) return qelcore::codes::kGeneralFailure;
        const bool report = !PlacedListsLeftEmpty();
        for (auto& [track, prototype] : plan) {
            const bool whole = group->placedWhole.count(prototype.get()) != 0;
            // A whole item is moved onto the track itself, while others serve as patterns for new
            // items and can be placed again.
            auto item = whole ? PlaceWhole(track, prototype, time) : PlaceItem(track, *prototype, time);
            // Results are appended in selection order, and what the list already held stays.
            if (report) out->push_back(Ref<ITrackItem>(item));
        }
        changes.modified = true;
        return 0;
    }));
}

// Returns the sequence itself, not a copy, so changes made through the result show in this
// sequence.
InterfaceRef<UnknownBase> SequenceImpl::PrepareCutlist(const qelcore::utility::ImmutableString&, bool) {
    return InterfaceRef<UnknownBase>::FromObject(Ref<ISequence>(std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis())));
}

}  // namespace model

// ---- Sequence builder ---------------------------------------------------------------------

namespace SequenceFactory {

struct SequenceBuilder::State {
    // Null once Build has handed the sequence over. The methods that make groups test for this and
    // then do nothing.
    std::shared_ptr<model::SequenceImpl> sequence;
};

// The sequence is created at once, without a project, and filled by the calls that follow.
SequenceBuilder::SequenceBuilder(const UTF16String& name, bool flag) : state_(new State) {
    state_->sequence = model::CreateSequence(nullptr, name);
    qelcore::testing::LogCall("BE::SequenceBuilder(" + qelcore::string::UTF16to8(name) + ", " + (flag ? "true" : "false") +
                              ")");
}

// Frees the state alone. A sequence already returned by Build lives on through its references.
SequenceBuilder::~SequenceBuilder() { delete state_; }

void SequenceBuilder::CreateVideoTrackGroup(qelmediatypes::FrameRate rate, const qelcore::geom::RectT<int>& rect,
                                            const qelmediatypes::PixelAspectRatio& par, int32_t fieldType,
                                            const MF::VRConfiguration& vr, MF::WorkingSpace::Type workingSpace,
                                            const qelmediatypes::color::ColorManagementSettings&) {
    auto& s = state_->sequence;
    // The first call decides: a second video group, or a call after Build, changes nothing and
    // logs nothing.
    if (!s || s->FindGroup(kMediaType_Video)) return;
    s->videoRate = rate;
    s->vrConfiguration = vr;
    s->width = rect.Width();
    s->height = rect.Height();
    auto g = s->EnsureGroup(kMediaType_Video);
    g->pixelAspectRatio = par;
    g->fieldType = fieldType;
    g->workingSpace = workingSpace;
    // Seven ints of at most 11 characters, six commas and the final zero need 84 bytes, so the
    // text fits.
    char vrText[96];
    std::snprintf(vrText, sizeof vrText, "%d,%d,%d,%d,%d,%d,%d", vr.projection, vr.horizontalCapture, vr.verticalCapture,
                  vr.horizontalView, vr.verticalView, vr.layout, vr.reserved);
    qelcore::testing::LogCall("BE::SequenceBuilder::CreateVideoTrackGroup(" + RateText(rate) + ", " +
                              std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + ", " +
                              std::to_string(par.GetNumerator()) + "/" + std::to_string(par.GetDenominator()) + ", " +
                              std::to_string(fieldType) + ", vr " + vrText + ")");
}

void SequenceBuilder::CreateAudioTrackGroup(qelmediatypes::FrameRate rate, const qelmediatypes::AudioChannelLayout& layout,
                                            const InterfaceRef<ISourceFactory>&) {
    auto& s = state_->sequence;
    // As with video, an existing audio group is kept unchanged, including its rate and layout.
    if (!s || s->FindGroup(kMediaType_Audio)) return;
    s->audioRate = rate;
    auto g = s->EnsureGroup(kMediaType_Audio);
    g->layout = layout;
    g->sampleFormat = BuiltAudioSampleFormat().load();
    qelcore::testing::LogCall("BE::SequenceBuilder::CreateAudioTrackGroup(" + RateText(rate) + ", " +
                              std::to_string(layout.size()) + " channels)");
}

void SequenceBuilder::CreateAudioTrackGroup(qelmediatypes::FrameRate rate, MF::AudioChannelType channelType,
                                            int32_t channelCount, const InterfaceRef<ISourceFactory>& sourceFactory) {
    auto layout = LayoutForChannelType(channelType, channelCount);
    auto& s = state_->sequence;
    // These tests are repeated before the other overload is called, because it returns without a
    // result when it refuses, and the code after it needs the group to exist. Type 3 with a count
    // of 0 stops here through the empty layout.
    if (!s || layout.empty() || s->FindGroup(kMediaType_Audio)) return;
    CreateAudioTrackGroup(rate, layout, sourceFactory);
    // Only this overload sets up a master track and fills its chain; the one that takes a layout
    // leaves that to its caller.
    auto master = s->FindGroup(kMediaType_Audio)->SetMasterTrack({});
    model::MakeNewTrackChain(*master->chain);
}

void SequenceBuilder::CreateDataTrackGroup(qelmediatypes::FrameRate rate) {
    auto& s = state_->sequence;
    if (!s || s->FindGroup(kMediaType_Data)) return;
    // The rate is stored on the group itself, whereas the video and audio rates are stored on the
    // sequence.
    s->EnsureGroup(kMediaType_Data)->frameRate = rate;
    qelcore::testing::LogCall("BE::SequenceBuilder::CreateDataTrackGroup(" + RateText(rate) + ")");
}

InterfaceRef<ISequence> SequenceBuilder::Build() {
    qelcore::testing::LogCall("BE::SequenceBuilder::Build()");
    // Ownership passes to the caller and the builder is left without a sequence, so it can't alter
    // the result afterwards.
    auto sequence = std::move(state_->sequence);
    state_->sequence.reset();
    return model::Ref<ISequence>(sequence);
}

}  // namespace SequenceFactory

// ---- Factories ----------------------------------------------------------------------------

namespace TrackFactory {

// The rate isn't stored, because a track takes its rate from the group it is added to
// (TrackImpl::GetFrameRate).
InterfaceRef<ITrack> CreateVideoClipTrack(qelmediatypes::FrameRate) {
    return model::Ref<ITrack>(MakeTrack(kMediaType_Video, {}));
}

// The master channel count sets the size of the layout for type 3 only; types 0 to 2 have fixed
// layouts.
InterfaceRef<ITrack> CreateAudioClipTrack(int32_t channelType, int32_t masterChannelCount, qelmediatypes::FrameRate rate,
                                          const InterfaceRef<ISourceFactory>& sourceFactory) {
    auto layout = LayoutForChannelType(channelType, masterChannelCount);
    if (layout.empty()) return {};
    return CreateAudioClipTrack(layout, masterChannelCount, rate, sourceFactory);
}

InterfaceRef<ITrack> CreateAudioClipTrack(const qelmediatypes::AudioChannelLayout& layout, int32_t, qelmediatypes::FrameRate,
                                          const InterfaceRef<ISourceFactory>&) {
    if (layout.empty()) return {};
    auto track = MakeTrack(kMediaType_Audio, layout);
    // Taken after the layout test, so a refused call doesn't use up one of the tracks asked for.
    track->hasPanner = !TakePannerlessTrack();
    model::MakeNewTrackChain(*track->chain);
    return model::Ref<ITrack>(track);
}

// Unlike clip tracks, mix tracks don't touch the count of tracks without panner.
InterfaceRef<ITrack> CreateAudioMixTrack(const qelmediatypes::AudioChannelLayout& layout, qelmediatypes::FrameRate,
                                         const InterfaceRef<ISourceFactory>&) {
    if (layout.empty()) return {};
    auto track = MakeTrack(kMediaType_Audio, layout);
    track->trackKind = 2;
    model::MakeNewTrackChain(*track->chain);
    return model::Ref<ITrack>(track);
}

}  // namespace TrackFactory

namespace TrackItemSelectionFactory {

// Starts empty and is filled through Add, so its items are placed whole rather than copied.
InterfaceRef<ITrackItemGroup> CreateSelection() {
    qelcore::testing::LogCall("BE::TrackItemSelectionFactory::CreateSelection()");
    return qelcore::classref::RefTo<ITrackItemGroup>(MakeObject<TrackItemGroupImpl>());
}

InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IMasterClip>& masterClip, qelmediatypes::FrameRate,
                                              const InterfaceRef<ISourceFactory>&, bool flag,
                                              TrackItemSelectionMode::Type videoMode, TrackItemSelectionMode::Type audioMode) {
    auto clip = model::ImplOf<model::MasterClipImpl>(masterClip);
    if (!clip) return {};
    qelcore::testing::LogCall("BE::TrackItemSelectionFactory::CreateSelection(master clip, " +
                              std::string(flag ? "true" : "false") + ", " + std::to_string(videoMode) + ", " +
                              std::to_string(audioMode) + ")");
    auto group = MakeObject<TrackItemGroupImpl>();
    // Just the first video clip is used, but every audio clip. Clips that ItemFor rejects are
    // skipped, so the selection may come back empty.
    if (auto item = ItemFor(clip->MakeChildClip(clip->ClipAt(kMediaType_Video, 0)))) group->items.push_back(item);
    for (size_t i = 0; i < clip->GetClipCount(kMediaType_Audio); ++i)
        if (auto item = ItemFor(clip->MakeChildClip(clip->ClipAt(kMediaType_Audio, i)))) group->items.push_back(item);
    return qelcore::classref::RefTo<ITrackItemGroup>(group);
}

InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IMasterClip>& masterClip, qelmediatypes::FrameRate,
                                              const InterfaceRef<ISourceFactory>&, TickTime start, bool video, bool audio,
                                              bool flag, TrackItemSelectionMode::Type mode, bool last) {
    auto clip = model::ImplOf<model::MasterClipImpl>(masterClip);
    if (!clip) return {};
    qelcore::testing::LogCall("BE::TrackItemSelectionFactory::CreateSelection(master clip, " +
                              std::to_string(start.GetTicks()) + ", " + (video ? "video" : "no video") + ", " +
                              (audio ? "audio" : "no audio") + ", " + (flag ? "true" : "false") + ", " +
                              std::to_string(mode) + ", " + (last ? "true" : "false") + ")");
    auto group = MakeObject<TrackItemGroupImpl>();
    // All items get the same `start`, which is added to the placing time: 200 placed at 1000
    // begins at 1200.
    if (video)
        for (const auto& c : clip->ClipsOf(kMediaType_Video))
            if (auto item = ItemFor(clip->MakeChildClip(c), start)) group->items.push_back(item);
    if (audio)
        for (const auto& c : clip->ClipsOf(kMediaType_Audio))
            if (auto item = ItemFor(clip->MakeChildClip(c), start)) group->items.push_back(item);
    // Here a selection without items is reported as none, unlike in the overload with two modes.
    if (group->items.empty()) return {};
    return qelcore::classref::RefTo<ITrackItemGroup>(group);
}

// The lead clip must be valid even when it isn't video, otherwise there is no selection. It adds
// an item of its own only when its clip is video.
InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IChildClip>& lead,
                                              const std::vector<InterfaceRef<IChildClip>>& childClips,
                                              const InterfaceRef<ISourceFactory>&, TickTime, qelmediatypes::FrameRate) {
    auto leadImpl = model::ImplOf<model::ChildClipImpl>(lead);
    if (!leadImpl) return {};
    qelcore::testing::LogCall("BE::TrackItemSelectionFactory::CreateSelection(child clips, " +
                              std::to_string(childClips.size()) + ")");
    auto group = MakeObject<TrackItemGroupImpl>();
    if (leadImpl->clip && leadImpl->clip->mediaType == kMediaType_Video) group->items.push_back(ItemFor(leadImpl));
    // The order of the child clips decides which audio track each one gets. Unusable ones are
    // skipped and leave no gap in the tracks.
    for (const auto& child : childClips)
        if (auto item = ItemFor(model::ImplOf<model::ChildClipImpl>(child))) group->items.push_back(item);
    return qelcore::classref::RefTo<ITrackItemGroup>(group);
}

}  // namespace TrackItemSelectionFactory

namespace testing {
// Replaces the count still left from an earlier call instead of adding to it.
void MakeNextAudioTracksWithoutPanner(int count) { PannerlessTracksToMake() = count; }
void SetPlacedListsLeftEmpty(bool empty) { PlacedListsLeftEmpty() = empty; }
void SetBuiltAudioSampleFormat(int32_t code) { BuiltAudioSampleFormat() = code; }
// The controls are shared by the whole process, so a test that changes them affects later ones
// until this is called.
void ResetSequenceEditingControls() {
    PannerlessTracksToMake() = 0;
    PlacedListsLeftEmpty() = false;
    BuiltAudioSampleFormat() = 6;
}
}  // namespace testing

}  // namespace BE

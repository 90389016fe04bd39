#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "be/Action.h"
#include "be/InterfaceIDs.h"
#include "be/Sequence.h"
#include "mf/AudioChannelType.h"
#include "mf/VRConfiguration.h"
#include "mf/WorkingSpace.h"
#include "qelcore/Geometry.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/ColorManagementSettings.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"

// Building sequences and placing clips through actions: the sequence builder, track and
// selection factories, the sequence editor and the audio track's pan processor.
namespace BE {

/// Track items gathered for placing: full uses of clips, each of one media type.
class ITrackItemGroup : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITrackItemGroup;
    /// Items of a media type (kMediaType_Any: all).
    virtual size_t GetItemCount(int32_t mediaType) const = 0;
    virtual std::vector<InterfaceRef<ITrackItem>> GetItems() const = 0;
    /// Adds an item on no track (a duplicate) that placing then puts on a track itself, with
    /// its clip, chain and panner (`flags` reserved, 0). Other items are ignored.
    virtual void Add(const InterfaceRef<ITrackItem>& item, int32_t flags) = 0;
};

/// Edits of a sequence's tracks and items, as actions.
class ISequenceEditor : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kISequenceEditor;
    /// Appends a new empty track (from TrackFactory) to the group of its media type. Empty for
    /// an empty or foreign track.
    virtual InterfaceRef<IAction> CreateAddTrackAction(const InterfaceRef<ITrack>& track) = 0;
    /// The insert test: 0 when the place-selection action below, given the same arguments, has
    /// a track for every item of the selection; non-zero (nothing placed) otherwise. The
    /// further flags and the trailing value are the editor's own and change nothing here.
    virtual int32_t CanPlaceSelection(const InterfaceRef<ITrackItemGroup>& selection, TickTime time,
                                      int64_t videoTrackIndex, int64_t audioTrackIndex, bool overwrite, bool ripple,
                                      int32_t mediaType, bool flag, int32_t reserved) const = 0;
    /// The insert action (also called the place-selection action): places each item `time`
    /// after its own start, video items on video track `videoTrackIndex`, the audio items on
    /// the audio tracks from `audioTrackIndex` on, one track each in selection order. Items may
    /// overlap items already there. The action fails, placing nothing, when an item has no
    /// track to go to. `placed` (kept by the caller until the action ran) gets the new items.
    /// Empty for a selection the back end did not make or a negative index.
    virtual InterfaceRef<IAction> CreatePlaceSelectionAction(const InterfaceRef<ITrackItemGroup>& selection,
                                                             TickTime time, int64_t videoTrackIndex,
                                                             int64_t audioTrackIndex, bool overwrite, bool ripple,
                                                             bool linked, int32_t mediaType, bool flag,
                                                             std::vector<InterfaceRef<ITrackItem>>& placed) = 0;
    /// 0 when the transition item (TrackItemFactory) fits the track of identifier `trackId`
    /// at `position`: single-sided, the clip item that starts at `position` and holds the
    /// whole transition takes it as its leading transition, else the one that ends there as
    /// its trailing one; not single-sided, the clip items ending and starting at `position`
    /// share it. Non-zero when no such item is free there or the media type differs.
    virtual int32_t CanAddTransition(const InterfaceRef<ITrackItem>& transition, uint32_t trackId, TickTime position,
                                     bool singleSided, int32_t mediaType) const = 0;
    /// The action that adds it as CanAddTransition describes (it checks again when run).
    virtual InterfaceRef<IAction> CreateAddTransitionAction(const InterfaceRef<ITrackItem>& transition, uint32_t trackId,
                                                            TickTime position, bool singleSided, int32_t mediaType) = 0;
};

/// The output routing of an audio track's channels.
class IDirectAudioPanProcessor : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIDirectAudioPanProcessor;
    /// Source channel i goes to output `outputs[i]`. Empty when the count differs from the
    /// track's channels.
    virtual InterfaceRef<IAction> CreateSetOutputAssignmentAction(const std::vector<int64_t>& outputs) = 0;
    /// Source channel → its output channels (a channel may fan out). Channels the map does
    /// not name keep their routing; the action fails when run with a channel past the track's.
    virtual InterfaceRef<IAction> CreateSetChannelMapAction(const std::map<uint64_t, std::set<uint64_t>>& map) = 0;
};

namespace SequenceFactory {

/// Builds a detached sequence: a name, then its groups, then Build.
class SequenceBuilder {
public:
    SequenceBuilder(const UTF16String& name, bool flag);
    ~SequenceBuilder();
    SequenceBuilder(const SequenceBuilder&) = delete;
    SequenceBuilder& operator=(const SequenceBuilder&) = delete;

    void CreateVideoTrackGroup(qelmediatypes::FrameRate rate, const qelcore::geom::RectT<int>& rect,
                               const qelmediatypes::PixelAspectRatio& par, int32_t fieldType,
                               const MF::VRConfiguration& vr, MF::WorkingSpace::Type workingSpace,
                               const qelmediatypes::color::ColorManagementSettings& colorManagement);
    void CreateAudioTrackGroup(qelmediatypes::FrameRate rate, const qelmediatypes::AudioChannelLayout& layout,
                               const InterfaceRef<ISourceFactory>& sourceFactory);
    /// The group's layout by channel type: mono 0, stereo 1, 5.1 2, else `channelCount`
    /// channels without speakers (no group for a count below 1),
    /// with its master track.
    void CreateAudioTrackGroup(qelmediatypes::FrameRate rate, MF::AudioChannelType channelType, int32_t channelCount,
                               const InterfaceRef<ISourceFactory>& sourceFactory);
    void CreateDataTrackGroup(qelmediatypes::FrameRate rate);
    /// The sequence with the groups made so far (each at most once); empty after the first call.
    InterfaceRef<ISequence> Build();

private:
    struct State;
    State* state_;
};

}  // namespace SequenceFactory

namespace TrackFactory {
InterfaceRef<ITrack> CreateVideoClipTrack(qelmediatypes::FrameRate rate);
/// Channel type 0 mono, 1 stereo, 2 5.1, 3 `masterChannelCount` channels without speakers;
/// other types (and type 3 with a count below 1) give an empty track.
InterfaceRef<ITrack> CreateAudioClipTrack(int32_t channelType, int32_t masterChannelCount, qelmediatypes::FrameRate rate,
                                          const InterfaceRef<ISourceFactory>& sourceFactory);
/// Empty for an empty layout.
InterfaceRef<ITrack> CreateAudioClipTrack(const qelmediatypes::AudioChannelLayout& layout, int32_t masterChannelCount,
                                          qelmediatypes::FrameRate rate, const InterfaceRef<ISourceFactory>& sourceFactory);
/// A detached submix (kind 2) of the layout, added by IAudioTrackGroup::CreateAddMixTrackAction.
/// Empty for an empty layout.
InterfaceRef<ITrack> CreateAudioMixTrack(const qelmediatypes::AudioChannelLayout& layout, qelmediatypes::FrameRate rate,
                                         const InterfaceRef<ISourceFactory>& sourceFactory);
}  // namespace TrackFactory

namespace TrackItemFactory {
/// A new detached transition item of the transition's kind, `length` long, placed so that
/// `alignment` (0 its start, 1 its end, 0.5 its middle) falls on the position it is added at.
/// `component` is reserved (may be empty). Empty for an empty transition or a length ≤ 0.
InterfaceRef<ITrackItem> CreateTransitionTrackItem(const InterfaceRef<ITransition>& transition, TickTime length,
                                                   float alignment, const InterfaceRef<IComponent>& component);
}  // namespace TrackItemFactory

namespace TrackItemSelectionMode {
enum Type : int32_t { kNone = 0, kAll = 1 };
}

namespace TrackItemSelectionFactory {
/// An empty selection; items are added with ITrackItemGroup::Add.
InterfaceRef<ITrackItemGroup> CreateSelection();
/// One item per clip of the master clip (its video clip, then its audio clips), each the
/// clip's whole length. Empty for an empty master clip.
InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IMasterClip>& masterClip, qelmediatypes::FrameRate rate,
                                              const InterfaceRef<ISourceFactory>& sourceFactory, bool flag,
                                              TrackItemSelectionMode::Type videoMode,
                                              TrackItemSelectionMode::Type audioMode);
/// One item per clip of the master clip of the media chosen by `video` and `audio` (its video
/// clip, then its audio clips), each from the clip's in to its out point, starting at `start`.
/// Empty for an empty master clip or when no item could be made (no clip of the media, or an
/// out point not after the in point).
InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IMasterClip>& masterClip, qelmediatypes::FrameRate rate,
                                              const InterfaceRef<ISourceFactory>& sourceFactory, TickTime start,
                                              bool video, bool audio, bool flag, TrackItemSelectionMode::Type mode,
                                              bool last);
/// Items of child clips: the lead's video clip when it is one, then every child clip of the
/// list. Empty for an empty lead.
InterfaceRef<ITrackItemGroup> CreateSelection(const InterfaceRef<IChildClip>& lead,
                                              const std::vector<InterfaceRef<IChildClip>>& childClips,
                                              const InterfaceRef<ISourceFactory>& sourceFactory, TickTime time,
                                              qelmediatypes::FrameRate rate);
}  // namespace TrackItemSelectionFactory

namespace testing {
/// The next `count` audio clip tracks made have no panner: their channels play to outputs
/// 0, 1, … and cannot be routed.
void MakeNextAudioTracksWithoutPanner(int count);
/// While set, place-selection actions place their items but leave the caller's list empty
/// (an editor that does not report what it placed).
void SetPlacedListsLeftEmpty(bool empty);
/// The sample type code that audio track groups made by SequenceBuilder report from now on
/// (default 6, 32-bit float).
void SetBuiltAudioSampleFormat(int32_t code);
void ResetSequenceEditingControls();
}  // namespace testing

}  // namespace BE

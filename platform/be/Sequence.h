#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "be/Action.h"
#include "be/InterfaceIDs.h"
#include "be/Project.h"
#include "mf/AudioChannelType.h"
#include "mf/Keyframe.h"
#include "mf/MediaType.h"
#include "mf/VRConfiguration.h"
#include "mf/WorkingSpace.h"
#include "qelcore/Geometry.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"

// The sequence side of the graph: sequences → track groups → tracks → track items →
// child clip → clip → content → media, with transitions, component chains and markers.
namespace AR {
class IAudioFilter;
}

namespace BE {

using qelmediatypes::TickTime;

class ITrack;
class ITrackItem;
class ITrackGroup;
class IChildClip;
class IClip;
class IContent;
class IMedia;
class IComponentChain;
class IComponent;
class IComponentParam;
class IMarker;
class ITimeRemapping;
class ITransitionTrackItem;
class IMediaInfo;
class IMediaStream;

/// Media types of groups, tracks and items.
enum MediaType : int32_t { kMediaType_Any = 0, kMediaType_Video = 1, kMediaType_Audio = 2, kMediaType_Data = 3 };

/// Kinds of track items.
enum TrackItemType : int32_t { kTrackItemType_Clip = 1, kTrackItemType_Transition = 2 };

class ISequence : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kISequence;
    virtual UTF16String GetName() const = 0;
    virtual qelcore::utility::Guid GetGuid() const = 0;
    /// The end of the last track item (0 when empty).
    virtual TickTime GetDuration() const = 0;
    virtual qelmediatypes::FrameRate GetVideoFrameRate() const = 0;
    /// One audio sample frame.
    virtual qelmediatypes::FrameRate GetAudioFrameRate() const = 0;
    virtual int32_t GetFrameWidth() const = 0;
    virtual int32_t GetFrameHeight() const = 0;
    /// Empty when the sequence has no group of the kind.
    virtual InterfaceRef<ITrackGroup> GetVideoTrackGroup() const = 0;
    virtual InterfaceRef<ITrackGroup> GetAudioTrackGroup() const = 0;
    virtual InterfaceRef<ITrackGroup> GetDataTrackGroup() const = 0;
    /// The group of a media type (video, audio, data); empty when there is none.
    virtual InterfaceRef<ITrackGroup> GetTrackGroup(int32_t mediaType) const = 0;
    /// From the audio group's layout: mono 0, stereo 1, 5.1 2, anything else 3.
    virtual int32_t GetAudioChannelType() const = 0;
    /// At the origin: the frame size in its third and fourth values.
    virtual qelcore::geom::RectT<int> GetFrameRect() const = 0;
    /// The video group's field type (qelmediatypes::FieldType); progressive without one.
    virtual int32_t GetFieldType() const = 0;
    /// The video group's pixel aspect ratio; square without one.
    virtual qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const = 0;
    /// How the sequence's video is projected for VR (all zero for plain video).
    virtual MF::VRConfiguration GetVideoRenderConfiguration() const = 0;
};

class ITrackGroup : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITrackGroup;
    virtual int32_t GetMediaType() const = 0;
    virtual size_t GetTrackCount() const = 0;
    /// Empty for an index past the end.
    virtual InterfaceRef<ITrack> GetTrack(size_t index) const = 0;
    virtual std::vector<InterfaceRef<ITrack>> GetTracks() const = 0;
    virtual InterfaceRef<ISequence> GetSequence() const = 0;
    /// "BE.AddTrack": appends a new detached track of the group's media type (TrackFactory).
    /// Empty for an empty, foreign or placed track.
    virtual InterfaceRef<IAction> CreateAddTrackAction(const InterfaceRef<ITrack>& track) = 0;
};

class IAudioTrackGroup : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioTrackGroup;
    /// One sample frame.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    virtual qelmediatypes::AudioChannelLayout GetChannelLayout() const = 0;
    /// The sample format code (6 by default).
    virtual int32_t GetSampleFormat() const = 0;
    /// The end of the group's last track item (0 when empty).
    virtual TickTime GetDuration() const = 0;
    /// Channels of the group's master (its layout's size).
    virtual int32_t GetMasterChannelCount() const = 0;
    /// Of the master's layout: mono 0, stereo 1, 5.1 2, other 3.
    virtual int32_t GetMasterChannelType() const = 0;
    /// The master's channel setting beside its layout: its channel count until one is set.
    virtual uint32_t GetMasterChannelValue() const = 0;
    /// Submix tracks (kind 2), in order; they are not among the group's tracks.
    virtual std::vector<InterfaceRef<ITrack>> GetSubmixTracks() const = 0;
    /// The master track (kind 3), or empty.
    virtual InterfaceRef<ITrack> GetMasterTrack() const = 0;
    /// "BE.AddMixTrack": appends a new detached submix (TrackFactory::CreateAudioMixTrack).
    /// Empty for an empty, foreign or placed track.
    virtual InterfaceRef<IAction> CreateAddMixTrackAction(const InterfaceRef<ITrack>& track) = 0;
    /// "BE.SetTrackOutput": the track (a clip track or submix of the group) outputs to the
    /// group's track of identifier `targetTrackId` (a submix or the master). Fails when run
    /// for a track outside the group, a target that is neither, or the track itself.
    virtual InterfaceRef<IAction> CreateSetTrackOutputAction(const InterfaceRef<ITrack>& track,
                                                             uint32_t targetTrackId) = 0;
    /// "BE.SetTrackState": the track's on/off state 0. Fails when run for a track outside
    /// the group.
    virtual InterfaceRef<IAction> CreateSetTrackStateAction(const InterfaceRef<ITrack>& track, bool on) = 0;
};

class IVideoTrackGroup : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIVideoTrackGroup;
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    virtual int32_t GetFrameWidth() const = 0;
    virtual int32_t GetFrameHeight() const = 0;
    virtual int32_t GetFieldType() const = 0;
    virtual qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const = 0;
    /// At the origin: the frame size in its third and fourth values.
    virtual qelcore::geom::RectT<int> GetFrameRect() const = 0;
    virtual MF::WorkingSpace::Type GetWorkingSpace() const = 0;
    /// The range that renders of the group cover.
    virtual void SetTimeRange(TickTime start, TickTime end) = 0;
    virtual void GetTimeRange(TickTime& start, TickTime& end) const = 0;
};

class ITrack : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITrack;
    /// Position in its group, from 0.
    virtual size_t GetIndex() const = 0;
    /// The track's identifier, unique in its sequence.
    virtual uint32_t GetID() const = 0;
    uint32_t GetIdentifier() const { return GetID(); }
    virtual int32_t GetMediaType() const = 0;
    virtual UTF16String GetName() const = 0;
    virtual bool IsMuted() const = 0;
    /// The track's switch (true: on).
    virtual bool GetSwitch() const = 0;
};

/// A track of clip items.
class IClipTrack : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClipTrack;
    /// Clip items (kind 1) in time order.
    virtual std::vector<InterfaceRef<ITrackItem>> GetTrackItems() const = 0;
    /// The clip item covering `time` (start ≤ time < end), or empty.
    virtual InterfaceRef<ITrackItem> GetTrackItemAt(TickTime time) const = 0;
    /// Every clip item covering `time`, in time order: items may overlap.
    virtual std::vector<InterfaceRef<ITrackItem>> GetTrackItemsAt(TickTime time) const = 0;
};

class IAudioTrack : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioTrack;
    /// 1 clip track, 2 submix, 3 master.
    virtual int32_t GetTrackKind() const = 0;
    /// Mono 0, stereo 1, 5.1 2, other 3, from the layout.
    virtual int32_t GetChannelType() const = 0;
    virtual qelmediatypes::AudioChannelLayout GetChannelLayout() const = 0;
    /// The track's panner (be/AudioMixing.h); the same object on every call.
    virtual InterfaceRef<UnknownBase> GetPannerComponent() const = 0;
    /// Source channel → output channels (each channel to its own number until set).
    virtual std::map<uint32_t, std::set<uint32_t>> GetOutputAssignment() const = 0;
    /// One audio sample frame of the track's group; unset outside a group.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    /// Inserts a component of the filter as the position-th effect before the fader
    /// (`postFader` false: after the track's own component) or after it; without a fader both
    /// sides follow the track's own component. Empty for a filter the back end did not make.
    virtual InterfaceRef<IAction> CreateInsertAudioFilterAction(uint32_t position, const InterfaceRef<AR::IAudioFilter>& filter,
                                                                bool postFader) = 0;
    /// The track's fader (level at parameter 0, switch at 1): the first component of its
    /// chain with BE::kTrackFaderMatchName; empty when the chain has none.
    virtual InterfaceRef<IComponent> GetVolumeComponent() const = 0;
    /// The id of the track this one outputs to; 0 for none.
    virtual uint32_t GetOutputTrackID() const = 0;
    /// One of five modes, 0 to 4.
    virtual int32_t GetTrackMode() const = 0;
    /// "BE.SetTrackMode"; empty for a mode outside 0 to 4.
    virtual InterfaceRef<IAction> CreateSetTrackModeAction(int32_t mode) = 0;
    /// The track's on/off states 0 and 1 (both on for a new track); false for any other.
    virtual bool GetState(uint32_t which) const = 0;
    /// The track's own component, which heads its chain and is never an effect: the first
    /// chain component when it answers IAudioComponentConfig and is no send; empty otherwise.
    virtual InterfaceRef<IComponent> GetTrackComponent() const = 0;
};

class ITrackItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITrackItem;
    virtual int32_t GetType() const = 0;
    virtual TickTime GetStart() const = 0;
    virtual TickTime GetEnd() const = 0;
    virtual int32_t GetMediaType() const = 0;
    virtual InterfaceRef<ITrack> GetTrack() const = 0;
    /// Moves or trims the item; refused (empty) when end ≤ start.
    virtual InterfaceRef<IAction> CreateSetStartAndEndAction(TickTime start, TickTime end) = 0;
    /// A deep copy on no track, held only by the caller: its own child clip, clip, chain (with
    /// the same components) and panner, so that editing it never touches this item. Empty for
    /// items that cannot be copied (transitions).
    virtual InterfaceRef<ITrackItem> Duplicate() const = 0;
};

class IClipTrackItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClipTrackItem;
    virtual InterfaceRef<IChildClip> GetChildClip() const = 0;
    /// The item's switch: false when the item is disabled.
    virtual bool IsEnabled() const = 0;
    /// Switches the item on or off ("BE.SetClipItemEnabled").
    virtual InterfaceRef<IAction> CreateSetEnabledAction(bool on) = 0;
    /// Transitions at the item's head and tail; empty when none.
    virtual InterfaceRef<ITransitionTrackItem> GetLeadingTransition() const = 0;
    virtual InterfaceRef<ITransitionTrackItem> GetTrailingTransition() const = 0;
};

class ITransition : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITransition;
    virtual int32_t GetMediaType() const = 0;
    virtual qelcore::utility::ImmutableString GetMatchName() const = 0;
};

/// A transition at a clip item's head or tail (a crossfade is one item shared by both clips).
/// Its object also answers ITrackItem (type kTrackItemType_Transition).
class ITransitionTrackItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITransitionTrackItem;
    virtual InterfaceRef<ITransition> GetTransition() const = 0;
    virtual TickTime GetStart() const = 0;
    virtual TickTime GetEnd() const = 0;
};

class IMasterClip : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMasterClip;
    virtual UTF16String GetName() const = 0;
    /// The clip of a media type (kMediaType_Audio, kMediaType_Video), or empty.
    virtual InterfaceRef<IClip> GetClip(int32_t mediaType) const = 0;
    virtual InterfaceRef<IContent> GetContent() const = 0;
    virtual bool HasMedia(int32_t mediaType) const = 0;
    virtual size_t GetClipCount(int32_t mediaType) const = 0;
    /// Clip `index` of a media type (audio may have several), or empty.
    virtual InterfaceRef<IClip> GetClip(int32_t mediaType, size_t index) const = 0;
    /// A new use of the master clip's first clip (its video clip, else its first audio clip).
    virtual InterfaceRef<IChildClip> GetChildClip(size_t index) const = 0;
    /// A new use of audio clip `index`; empty past the last.
    virtual InterfaceRef<IChildClip> GetAudioChildClip(size_t index, qelmediatypes::FrameRate rate,
                                                       int32_t flags) const = 0;
    /// The clip project item that shows the master clip; empty when none does.
    virtual InterfaceRef<IProjectItem> GetProjectItem() const = 0;
    /// Moves the in or out point of every clip of a media type (what new uses of the master
    /// clip take). Each point is checked on its own, so the two may be set in either order:
    /// refused when an in point is not before the media end, an out point not after 0 or past
    /// the media end, or the master clip has no clip of the type (the action is then empty).
    virtual InterfaceRef<IAction> CreateSetInPointAction(int32_t mediaType, TickTime inPoint) = 0;
    virtual InterfaceRef<IAction> CreateSetOutPointAction(int32_t mediaType, TickTime outPoint) = 0;
};

/// A use of a master clip's clip in a track item.
class IChildClip : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIChildClip;
    virtual InterfaceRef<IClip> GetClip() const = 0;
    virtual UTF16String GetName() const = 0;
    virtual InterfaceRef<IMasterClip> GetMasterClip() const = 0;
    /// Renames this use of the clip (an empty name too).
    virtual InterfaceRef<IAction> CreateSetNameAction(const UTF16String& name) = 0;
    /// The child clip whose clip this one shows: itself unless it refers to another.
    virtual InterfaceRef<IChildClip> GetReferredChildClip() const = 0;
    /// Points the child clip at `masterClip` at once (no action): its clip keeps its channel
    /// count and type and takes the master clip's clip of its media type whole (content, in
    /// and out, rate, start offset; routing back to the content's own channels). `replaced`
    /// gets the old content's node id → the new one's. Negative, and nothing changed, when the
    /// master clip has no clip of that type.
    virtual int32_t Retarget(const InterfaceRef<IMasterClip>& masterClip, std::map<uint64_t, uint64_t>& replaced) = 0;
};

class IClip : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClip;
    virtual InterfaceRef<IContent> GetContent() const = 0;
    virtual int32_t GetMediaType() const = 0;
    /// Source in and out points of the content.
    virtual TickTime GetInPoint() const = 0;
    virtual TickTime GetOutPoint() const = 0;
    virtual double GetSpeed() const = 0;
    virtual bool IsReversed() const = 0;
    /// Where the content's media ends (its length), in media time.
    virtual TickTime GetMediaEnd() const = 0;
    /// One frame of the clip's media (a sample frame for audio); unset when unknown.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    /// The clip's time remapping; empty when it has none.
    virtual InterfaceRef<ITimeRemapping> GetTimeRemapping() const = 0;
    /// Move the in or out point; refused (empty) when the point would leave 0..media end
    /// or pass the other point.
    virtual InterfaceRef<IAction> CreateSetInPointAction(TickTime inPoint) = 0;
    virtual InterfaceRef<IAction> CreateSetOutPointAction(TickTime outPoint) = 0;
    /// Where the clip's media time starts (0 for media without a start time of its own).
    virtual TickTime GetStartOffset() const = 0;
};

class IAudioClip : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioClip;
    virtual uint32_t GetChannelCount() const = 0;
    /// Linear gain.
    virtual float GetGain() const = 0;
    /// The layout of its media stream, or one by channel count.
    virtual qelmediatypes::AudioChannelLayout GetChannelLayout() const = 0;
    /// Sets the gain (also called the clip's value); the action fails for a negative or
    /// non-finite gain.
    virtual InterfaceRef<IAction> CreateSetGainAction(float gain) = 0;
    /// Where clip channel `channel` takes its audio from: the source content and its channel.
    /// Both are left untouched when the channel is not routed (callers start the index at
    /// kUnroutedChannel).
    virtual void GetChannelSource(uint32_t channel, InterfaceRef<IContent>& content, uint64_t& sourceChannel) const = 0;
    static constexpr uint64_t kUnroutedChannel = UINT64_MAX;
    /// One sample frame of the clip's audio; unset when not known.
    virtual qelmediatypes::FrameRate GetAudioFrameRate() const = 0;
    /// Of its layout (mono 0, stereo 1, 5.1 2, any other 3) until one is set.
    virtual MF::AudioChannelType GetAudioChannelType() const = 0;
    /// Tells apart the audio clips of one master clip (0 for the first).
    virtual uint64_t GetNumber() const = 0;
    /// Sets the channel type GetAudioChannelType answers from now on, at once (no action).
    virtual void SetChannelType(MF::AudioChannelType channelType) = 0;
    /// "BE.SetChannelSource": clip channel `clipChannel` takes channel `sourceChannel` of
    /// `content`. Fails when run for a clip channel past the clip's channels or an empty content.
    virtual InterfaceRef<IAction> CreateSetChannelSourceAction(const InterfaceRef<IContent>& content, uint32_t sourceChannel,
                                                               uint32_t clipChannel) = 0;
};

/// The picture of a video track item.
class IVideoSegments : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIVideoSegments;
    /// The item's media frame rate; unset when it is not known.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    /// At the origin: the frame size in its third and fourth values.
    virtual qelcore::geom::RectT<int> GetFrameRect() const = 0;
    /// A qelmediatypes::FieldType code.
    virtual int32_t GetFieldType() const = 0;
};

/// Speed changes of a clip over time.
class ITimeRemapping : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kITimeRemapping;
    /// True in the plain state: media time runs with clip time.
    virtual bool IsPlain() const = 0;
};

class IContent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIContent;
    virtual UTF16String GetName() const = 0;
    virtual TickTime GetLength() const = 0;
    /// The content's yes/no flag (opaque to the back end's callers).
    virtual bool GetContentFlag() const = 0;
};

/// Content that is a media file.
class IMediaContent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMediaContent;
    virtual InterfaceRef<IMedia> GetMedia() const = 0;
};

/// Content that is a nested sequence.
class ISequenceContent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kISequenceContent;
    virtual InterfaceRef<ISequence> GetSequence() const = 0;
};

class IMedia : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMedia;
    virtual UTF16String GetPath() const = 0;
    virtual qelcore::utility::ImmutableString GetStation() const = 0;
    /// What the importer knows of the file; empty for media that was only named.
    virtual InterfaceRef<IMediaInfo> GetMediaInfo() const = 0;
    /// This media's stream of a media type, or empty.
    virtual InterfaceRef<IMediaStream> GetStream(int32_t mediaType) const = 0;
    /// True while the media cannot deliver frames (for example while it is relinked).
    virtual bool IsBusy() const = 0;
    virtual MF::BinaryData GetImporterPrivateData() const = 0;
};

/// Objects with effects (tracks, track items).
class IComponentOwner : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponentOwner;
    virtual InterfaceRef<IComponentChain> GetComponentChain() const = 0;
};

class IComponentChain : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponentChain;
    static constexpr uint32_t kNotInChain = 0xFFFFFFFFu;
    virtual size_t GetComponentCount() const = 0;
    /// Appends the components in chain order.
    virtual void GetComponents(std::vector<InterfaceRef<IComponent>>& components) const = 0;
    virtual InterfaceRef<IComponent> GetComponentAt(size_t index) const = 0;
    /// The component's index; kNotInChain when it is not in this chain.
    virtual uint32_t GetComponentIndex(const InterfaceRef<IComponent>& component) const = 0;
    /// The first component with the component id; empty when none has it.
    virtual InterfaceRef<IComponent> GetComponentByID(uint32_t componentId) const = 0;
};

class IComponent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponent;
    virtual UTF16String GetDisplayName() const = 0;
    /// Interned: equal match names are the same object.
    virtual qelcore::utility::ImmutableString GetMatchName() const = 0;
    virtual uint32_t GetComponentID() const = 0;
    virtual size_t GetParamCount() const = 0;
    /// Appends the parameters in index order.
    virtual void GetParams(std::vector<InterfaceRef<IComponentParam>>& params) const = 0;
    virtual InterfaceRef<IComponentParam> GetParamAt(size_t index) const = 0;
    /// The component's own bypass switch (parameter 0 is a second, animatable one).
    virtual bool IsBypassed() const = 0;
    virtual InterfaceRef<IAction> CreateBypassAction(bool bypassed) = 0;
    /// True when the component carries the interned id (a kind marker such as
    /// "ZNW.AdjustmentsModeID").
    virtual bool HasID(const qelcore::utility::ImmutableString& id) const = 0;
    /// The component's count value: the number of keys over all its parameters.
    virtual int64_t GetKeyCount() const = 0;
};

/// The channel configuration of an audio component.
class IAudioComponentConfig : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioComponentConfig;
    /// Bit 0 of the configuration flags: the component is an audio-configuration component.
    virtual bool IsAudioConfiguration() const = 0;
};

/// A parameter of a component: a static value, and keyframes when it varies over time.
/// A read of the other value type is a programming error: the stand-in throws
/// std::logic_error and leaves the output untouched.
class IComponentParam : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponentParam;
    /// MF::kValueType_Float (9) or MF::kValueType_Bool (12).
    virtual int32_t GetValueType() const = 0;
    /// True when the value does not vary over time (no keyframes).
    virtual bool IsConstant() const = 0;
    /// Appends the keys in start ≤ time ≤ end, in time order, each whole.
    virtual bool GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<float>& range) const = 0;
    virtual bool GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<bool>& range) const = 0;
    /// The static (current) value into the key's value field; the other fields are kept.
    virtual bool GetStaticValue(MF::Keyframe<float>& key) const = 0;
    virtual bool GetStaticValue(MF::Keyframe<bool>& key) const = 0;
    /// The same read, under its other name.
    template <typename T>
    bool GetCurrentValue(MF::Keyframe<T>& key) const {
        return GetStaticValue(key);
    }
    /// True when the parameter has a handle to its current value (the back end's own; only
    /// its presence is asked).
    virtual bool HasCurrentValueHandle() const = 0;
};

class IMarkers;

class IMarkerOwner : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMarkerOwner;
    /// The owner's marker collection (be/Markers.h); may be empty.
    virtual InterfaceRef<IMarkers> GetMarkers() const = 0;
};

class IMarker : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMarker;
    virtual UTF16String GetType() const = 0;
    virtual UTF16String GetName() const = 0;
    virtual UTF16String GetComment() const = 0;
    virtual TickTime GetStart() const = 0;
    virtual TickTime GetDuration() const = 0;
};

namespace TrackItemUtils {
/// The master clip behind a clip track item (its child clip's); empty when there is none.
InterfaceRef<IMasterClip> GetMasterClip(const InterfaceRef<ITrackItem>& item);
}  // namespace TrackItemUtils

/// Answered by a track item that renders without a clip (its object also answers
/// IAudioRenderable).
class IClipLessRenderableItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClipLessItemRenderable;
};

/// Makes sources for new sequences (the `{5CC3ADF1-363F-4987-AA9F-D50918CFAE31}` class);
/// its operations come with the sequence write side.
class ISourceFactory : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kISourceFactory;
};

}  // namespace BE

#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "be/AudioMixing.h"
#include "be/AudioRenderable.h"
#include "be/Markers.h"
#include "be/MediaFactory.h"
#include "be/MediaInfo.h"
#include "be/ComponentEditing.h"
#include "be/Sequence.h"
#include "ml/QELAudioFilter.h"
#include "be/SequenceEditing.h"
#include "be/model/Change.h"
#include "be/model/Node.h"
#include "mf/RenderableCutlistProvider.h"

namespace BE::model {

class SequenceImpl;
class TrackGroupImpl;
class TrackImpl;
class ClipImpl;
class MasterClipImpl;
class ChildClipImpl;
class ProjectItemImpl;
class ComponentChainImpl;
class PannerImpl;

/// A media file of a project.
class MediaImpl : public Node, public IMedia, public INotification {
public:
    explicit MediaImpl(UTF16String path) : path_(std::move(path)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetPath() const override { return path_; }
    qelcore::utility::ImmutableString GetStation() const override { return Node::GetStation(); }
    InterfaceRef<IMediaInfo> GetMediaInfo() const override { return mediaInfo; }
    InterfaceRef<IMediaStream> GetStream(int32_t mediaType) const override;
    bool IsBusy() const override;
    MF::BinaryData GetImporterPrivateData() const override { return privateData; }

    // Media of an opened file (MediaFactory): its importer's view and which audio stream it is.
    InterfaceRef<IMediaInfo> mediaInfo;
    size_t mediaIndex = 0;
    size_t audioStreamIndex = 0;
    MF::BinaryData privateData;
    /// Offline media (MediaFactory::CreateOfflineMedia): what it describes, no file behind it.
    std::shared_ptr<const MediaFactory::OfflineMediaInfo> offline;

private:
    UTF16String path_;
};

/// How a master clip was logged (IClipLoggingInfo's values).
struct ClipLogging {
    UTF16String name;
    UTF16String description;
    int32_t mediaKind = 0;
    TickTime timeBase = qelmediatypes::kTime_Unset;
    friend bool operator==(const ClipLogging&, const ClipLogging&) = default;
};

class ClipLoggingInfoImpl : public IClipLoggingInfo {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetClipName() const override { return values.name; }
    void SetClipName(const UTF16String& name) override { values.name = name; }
    UTF16String GetDescription() const override { return values.description; }
    void SetDescription(const UTF16String& text) override { values.description = text; }
    int32_t GetMediaKind() const override { return values.mediaKind; }
    void SetMediaKind(int32_t kind) override { values.mediaKind = kind; }
    qelmediatypes::FrameRate GetTimeBase() const override { return values.timeBase; }
    void SetTimeBase(qelmediatypes::FrameRate rate) override { values.timeBase = rate; }

    ClipLogging values;
};

/// Content of a master clip: a media file or a nested sequence.
class ContentImpl : public Node, public IContent, public IMediaContent, public ISequenceContent {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetName() const override { return name_; }
    TickTime GetLength() const override { return length_; }
    bool GetContentFlag() const override { return flag; }
    InterfaceRef<IMedia> GetMedia() const override;
    InterfaceRef<ISequence> GetSequence() const override;

    UTF16String name_;
    TickTime length_{0};
    std::shared_ptr<MediaImpl> media;           // media content
    std::weak_ptr<SequenceImpl> sequence;       // sequence content
    bool isSequence = false;
    bool flag = false;
};

class TimeRemappingImpl : public Node, public ITimeRemapping {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    bool IsPlain() const override { return plain; }

    bool plain = true;
};

/// Where one clip channel takes its audio from (ClipImpl::channelSources).
struct ChannelSource {
    std::shared_ptr<ContentImpl> content;  ///< empty: no content is named
    uint64_t channel = IAudioClip::kUnroutedChannel;
};

/// A clip: a range of a content, of one media type.
class ClipImpl : public Node, public IClip, public IAudioClip, public IPropertyActions {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    InterfaceRef<IAction> CreateSetPropertyAction(const IProperties::Key& key, const SerializeableValueBase& value,
                                                  bool flag) override {
        return MakeSetPropertyAction(*this, key, value, flag);
    }
    InterfaceRef<IContent> GetContent() const override;
    int32_t GetMediaType() const override { return mediaType; }
    TickTime GetInPoint() const override { return inPoint; }
    TickTime GetOutPoint() const override { return outPoint; }
    double GetSpeed() const override { return speed; }
    bool IsReversed() const override { return reversed; }
    TickTime GetMediaEnd() const override;
    qelmediatypes::FrameRate GetFrameRate() const override { return frameRate; }
    InterfaceRef<ITimeRemapping> GetTimeRemapping() const override;
    InterfaceRef<IAction> CreateSetInPointAction(TickTime inPoint) override;
    InterfaceRef<IAction> CreateSetOutPointAction(TickTime outPoint) override;
    uint32_t GetChannelCount() const override { return channelCount; }
    float GetGain() const override { return gain; }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override;
    InterfaceRef<IAction> CreateSetGainAction(float gain) override;
    void GetChannelSource(uint32_t channel, InterfaceRef<IContent>& content, uint64_t& sourceChannel) const override;
    qelmediatypes::FrameRate GetAudioFrameRate() const override { return frameRate; }
    MF::AudioChannelType GetAudioChannelType() const override;
    uint64_t GetNumber() const override { return number; }
    void SetChannelType(MF::AudioChannelType type) override;
    InterfaceRef<IAction> CreateSetChannelSourceAction(const InterfaceRef<IContent>& content, uint32_t sourceChannel,
                                                       uint32_t clipChannel) override;
    TickTime GetStartOffset() const override { return startOffset; }
    /// A copy for a new use of the clip (same content).
    std::shared_ptr<ClipImpl> Copy() const;

    std::shared_ptr<ContentImpl> content;
    int32_t mediaType = kMediaType_Audio;
    TickTime inPoint{0};
    TickTime outPoint{0};
    double speed = 1.0;
    bool reversed = false;
    uint32_t channelCount = 2;
    float gain = 1.0f;
    /// Unset: the content's media rate is not known.
    qelmediatypes::FrameRate frameRate{qelmediatypes::TickTime::kUnsetTicks};
    std::shared_ptr<TimeRemappingImpl> timeRemapping;
    /// Per clip channel; a channel past the end takes its own number of the clip's content.
    std::vector<ChannelSource> channelSources;
    /// The audio clip's number among its master clip's audio clips.
    uint64_t number = 0;
    /// Unset: from the layout.
    std::optional<MF::AudioChannelType> channelType;
    TickTime startOffset{0};
};

class MasterClipImpl : public Node, public IMasterClip {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetName() const override { return name; }
    InterfaceRef<IClip> GetClip(int32_t mediaType) const override;
    InterfaceRef<IContent> GetContent() const override;
    bool HasMedia(int32_t mediaType) const override { return clips.count(mediaType) != 0; }
    size_t GetClipCount(int32_t mediaType) const override;
    InterfaceRef<IClip> GetClip(int32_t mediaType, size_t index) const override;
    InterfaceRef<IChildClip> GetChildClip(size_t index) const override;
    InterfaceRef<IChildClip> GetAudioChildClip(size_t index, qelmediatypes::FrameRate rate, int32_t flags) const override;
    InterfaceRef<IProjectItem> GetProjectItem() const override;
    InterfaceRef<IAction> CreateSetInPointAction(int32_t mediaType, TickTime inPoint) override;
    InterfaceRef<IAction> CreateSetOutPointAction(int32_t mediaType, TickTime outPoint) override;
    std::shared_ptr<ClipImpl> ClipAt(int32_t mediaType, size_t index) const;
    /// Every clip of a media type (audio: the first, then the others).
    std::vector<std::shared_ptr<ClipImpl>> ClipsOf(int32_t mediaType) const;
    /// A new child clip using `clip` whole.
    std::shared_ptr<ChildClipImpl> MakeChildClip(const std::shared_ptr<ClipImpl>& clip) const;

    UTF16String name;
    std::shared_ptr<ContentImpl> content;
    std::map<int32_t, std::shared_ptr<ClipImpl>> clips;  // by media type
    /// Audio clips after the first (`clips`) of media with several audio streams.
    std::vector<std::shared_ptr<ClipImpl>> moreAudioClips;
    /// Set for master clips made with a logging info (offline clips).
    std::optional<ClipLogging> logging;
    /// The clip item that shows it (set by ProjectItemImpl::SetMasterClip).
    std::weak_ptr<ProjectItemImpl> projectItem;
};

class ChildClipImpl : public Node, public IChildClip {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    InterfaceRef<IClip> GetClip() const override;
    UTF16String GetName() const override { return name; }
    InterfaceRef<IMasterClip> GetMasterClip() const override;
    InterfaceRef<IAction> CreateSetNameAction(const UTF16String& name) override;
    InterfaceRef<IChildClip> GetReferredChildClip() const override;
    int32_t Retarget(const InterfaceRef<IMasterClip>& masterClip, std::map<uint64_t, uint64_t>& replaced) override;

    UTF16String name;
    std::shared_ptr<MasterClipImpl> masterClip;
    std::shared_ptr<ClipImpl> clip;
    /// The child clip this one refers to; empty: itself.
    std::shared_ptr<ChildClipImpl> referred;
};

/// A parameter keeps its keys whole (every field as added or loaded).
class ComponentParamImpl : public Node, public IComponentParam, public IComponentParamEditor {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    int32_t GetValueType() const override { return valueType; }
    bool IsConstant() const override { return valueType == kTypeCode_Bool ? boolKeys.empty() : floatKeys.empty(); }
    bool GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<float>& range) const override;
    bool GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<bool>& range) const override;
    bool GetStaticValue(MF::Keyframe<float>& key) const override;
    bool GetStaticValue(MF::Keyframe<bool>& key) const override;
    InterfaceRef<IAction> CreateAddKeyframeAction(const MF::Keyframe<float>& key) override;
    InterfaceRef<IAction> CreateAddKeyframeAction(const MF::Keyframe<bool>& key) override;
    int32_t SetValue(const MF::ParamValueBase& value, bool flag) override;
    InterfaceRef<IAction> CreateTimeOffsetAction(TickTime offset) override;
    /// Moves every key at or after `start` by `offset` (the time-offset actions).
    void OffsetKeys(TickTime start, TickTime offset);
    bool HasCurrentValueHandle() const override { return hasCurrentValueHandle; }
    /// Reads of the other value type are programming errors: they throw std::logic_error.
    void RequireValueType(int32_t wanted) const;

    /// Fixture helpers: the value type follows the value.
    void SetStatic(float value);
    void SetStatic(bool value);

    int32_t valueType = kTypeCode_Float;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::vector<MF::Keyframe<float>> floatKeys;  // time order
    std::vector<MF::Keyframe<bool>> boolKeys;    // time order
    /// The flag of every SetValue, in call order.
    std::vector<bool> setValueFlags;
    bool hasCurrentValueHandle = true;
};

/// The audio filter run by a component.
class AudioFilterImpl : public AR::IAudioFilter, public ML::IQELAudioFilter {
public:
    enum Intrinsic : int32_t { kNotIntrinsic = 0, kIntrinsicVolume = 1, kIntrinsicChannelVolume = 2 };
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelcore::utility::ImmutableString GetMatchName() const override { return matchName; }
    bool IsChannelEnabled(uint32_t channel) const override { return !disabledChannels.count(channel); }
    MF::BinaryData GetState() const override;
    void SetState(const MF::BinaryData& state) override;
    std::string GetText() const override { return text; }
    std::shared_ptr<qelaudiofilterhost::AudioFilter> GetAudioFilter() const override { return hosted; }

    qelcore::utility::ImmutableString matchName;
    int32_t intrinsic = kNotIntrinsic;
    std::set<uint32_t> disabledChannels;
    std::string text;
    /// What a component made for the filter shows and takes (ComponentFactory).
    UTF16String displayName;
    std::vector<float> parameterDefaults;
    /// Answers ML::IQELAudioFilter: translation carries the filter over.
    bool carriedOver = false;
    /// The plug-in host's filter (ML::IQELAudioFilter::GetAudioFilter); may be empty.
    std::shared_ptr<qelaudiofilterhost::AudioFilter> hosted;

private:
    mutable std::mutex stateMutex_;
    MF::BinaryData state_;
};

class ComponentImpl : public Node,
                      public IComponent,
                      public IAudioFilterComponent,
                      public IAudioComponentConfig,
                      public IPropertyActions {
public:
    InterfaceRef<IAction> CreateSetPropertyAction(const IProperties::Key& key, const SerializeableValueBase& value,
                                                  bool flag) override;
    InterfaceRef<AR::IAudioFilter> GetAudioFilter() const override;
    qelcore::utility::ImmutableString GetFilterID() const override {
        return filter ? filter->matchName : qelcore::utility::ImmutableString();
    }
    /// Audio components answer IAudioFilterComponent.
    int32_t mediaType = kMediaType_Audio;
    std::shared_ptr<AudioFilterImpl> filter;

    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetDisplayName() const override { return displayName; }
    qelcore::utility::ImmutableString GetMatchName() const override { return matchName; }
    uint32_t GetComponentID() const override { return componentId; }
    size_t GetParamCount() const override { return params.size(); }
    void GetParams(std::vector<InterfaceRef<IComponentParam>>& out) const override;
    InterfaceRef<IComponentParam> GetParamAt(size_t index) const override;
    bool IsBypassed() const override { return bypassed; }
    InterfaceRef<IAction> CreateBypassAction(bool bypassed) override;
    bool HasID(const qelcore::utility::ImmutableString& id) const override;
    int64_t GetKeyCount() const override;
    bool IsAudioConfiguration() const override { return (configFlags & 1u) != 0; }

    UTF16String displayName;
    qelcore::utility::ImmutableString matchName;
    uint32_t componentId = 0;
    bool bypassed = false;
    std::vector<std::shared_ptr<ComponentParamImpl>> params;
    std::vector<qelcore::utility::ImmutableString> ids;
    /// The component answers IAudioComponentConfig only with this set.
    bool hasAudioConfig = false;
    uint32_t configFlags = 0;
};

class ComponentChainImpl : public Node, public IComponentChain, public IComponentChainEditor {
public:
    int32_t GetComponentPosition(const InterfaceRef<IComponent>& component) const override;
    InterfaceRef<IAction> CreateAddComponentAction(const InterfaceRef<IComponent>& component, int32_t flags) override;
    InterfaceRef<IAction> CreateInsertComponentAction(const InterfaceRef<IComponent>& component, uint32_t position) override;
    InterfaceRef<IAction> CreateRemoveComponentAtPositionAction(int32_t position) override;
    InterfaceRef<IAction> CreateRemoveComponentAction(const InterfaceRef<IComponent>& component) override;
    InterfaceRef<IAction> CreateClearAction() override;
    InterfaceRef<IAction> CreateTimeOffsetAction(TickTime start, TickTime offset) override;

    void* QueryMap(const qelcore::utility::Guid& iid) override;
    size_t GetComponentCount() const override { return components.size(); }
    void GetComponents(std::vector<InterfaceRef<IComponent>>& out) const override;
    InterfaceRef<IComponent> GetComponentAt(size_t index) const override;
    uint32_t GetComponentIndex(const InterfaceRef<IComponent>& component) const override;
    InterfaceRef<IComponent> GetComponentByID(uint32_t componentId) const override;

    std::vector<std::shared_ptr<ComponentImpl>> components;
};

/// A transition kind made by the audio transition factory (not placed anywhere).
class TransitionImpl : public Node, public ITransition {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    int32_t GetMediaType() const override { return mediaType; }
    qelcore::utility::ImmutableString GetMatchName() const override { return matchName; }

    int32_t mediaType = kMediaType_Audio;
    qelcore::utility::ImmutableString matchName;
};

/// A transition item: its own transition kind, placed at a clip item's edge (or shared by the
/// two clip items of a crossfade).
class TransitionItemImpl : public Node, public ITransitionTrackItem, public ITransition, public ITrackItem {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    InterfaceRef<ITransition> GetTransition() const override;
    int32_t GetType() const override { return kTrackItemType_Transition; }
    TickTime GetStart() const override { return start; }
    TickTime GetEnd() const override { return end; }
    int32_t GetMediaType() const override { return mediaType; }
    qelcore::utility::ImmutableString GetMatchName() const override { return matchName; }
    InterfaceRef<ITrack> GetTrack() const override;
    /// Transitions move with their clips: refused (empty).
    InterfaceRef<IAction> CreateSetStartAndEndAction(TickTime, TickTime) override { return {}; }
    /// Transitions belong to the clips they join: never copied alone.
    InterfaceRef<ITrackItem> Duplicate() const override { return {}; }

    int32_t mediaType = kMediaType_Audio;
    qelcore::utility::ImmutableString matchName;
    TickTime start{0};
    TickTime end{0};
    /// Where the position it is added at falls (TrackItemFactory::CreateTransitionTrackItem).
    float alignment = 0.0f;
    std::weak_ptr<TrackImpl> track;
};

/// A clip track item.
class TrackItemImpl : public Node,
                      public ITrackItem,
                      public IClipTrackItem,
                      public IAudioClipTrackItem,
                      public IComponentOwner,
                      public IClipLessRenderableItem,
                      public IVideoSegments,
                      public IPropertyActions {
public:
    TrackItemImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    InterfaceRef<IAction> CreateSetPropertyAction(const IProperties::Key& key, const SerializeableValueBase& value,
                                                  bool flag) override {
        return MakeSetPropertyAction(*this, key, value, flag);
    }
    int32_t GetType() const override { return kTrackItemType_Clip; }
    TickTime GetStart() const override { return start; }
    TickTime GetEnd() const override { return end; }
    int32_t GetMediaType() const override { return mediaType; }
    InterfaceRef<ITrack> GetTrack() const override;
    InterfaceRef<IAction> CreateSetStartAndEndAction(TickTime start, TickTime end) override;
    InterfaceRef<ITrackItem> Duplicate() const override;
    void Reset() override;
    InterfaceRef<IChildClip> GetChildClip() const override;
    bool IsEnabled() const override { return enabled; }
    InterfaceRef<IAction> CreateSetEnabledAction(bool on) override;
    InterfaceRef<ITransitionTrackItem> GetLeadingTransition() const override;
    InterfaceRef<ITransitionTrackItem> GetTrailingTransition() const override;
    InterfaceRef<IComponentChain> GetComponentChain() const override;
    /// Audio items only (they answer IAudioClipTrackItem).
    InterfaceRef<UnknownBase> GetPannerComponent() const override;
    /// Video items: the clip's frame rate, the video group's frame and field type.
    qelmediatypes::FrameRate GetFrameRate() const override;
    qelcore::geom::RectT<int> GetFrameRect() const override;
    int32_t GetFieldType() const override;

    int32_t mediaType = kMediaType_Audio;
    TickTime start{0};
    TickTime end{0};
    bool enabled = true;
    std::shared_ptr<ChildClipImpl> childClip;
    std::shared_ptr<TransitionItemImpl> leading;
    std::shared_ptr<TransitionItemImpl> trailing;
    std::shared_ptr<ComponentChainImpl> chain;
    /// The item's own panner, made with the item.
    std::shared_ptr<PannerImpl> panner;
    std::weak_ptr<TrackImpl> track;
    /// Set for an item that renders without a clip: the item then answers
    /// IClipLessRenderableItem and IAudioRenderable (this object's).
    std::shared_ptr<IAudioRenderable> clipLessRenderable;
};

class TrackImpl : public Node, public ITrack, public IClipTrack, public IAudioTrack, public IComponentOwner {
public:
    TrackImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    size_t GetIndex() const override;
    uint32_t GetID() const override { return trackId; }
    int32_t GetMediaType() const override { return mediaType; }
    UTF16String GetName() const override { return name; }
    bool IsMuted() const override { return muted; }
    bool GetSwitch() const override { return switchOn; }
    std::vector<InterfaceRef<ITrackItem>> GetTrackItems() const override;
    InterfaceRef<ITrackItem> GetTrackItemAt(TickTime time) const override;
    std::vector<InterfaceRef<ITrackItem>> GetTrackItemsAt(TickTime time) const override;
    int32_t GetTrackKind() const override { return trackKind; }
    int32_t GetChannelType() const override;
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override { return layout; }
    InterfaceRef<IComponentChain> GetComponentChain() const override;
    InterfaceRef<UnknownBase> GetPannerComponent() const override;
    std::map<uint32_t, std::set<uint32_t>> GetOutputAssignment() const override;
    qelmediatypes::FrameRate GetFrameRate() const override;
    InterfaceRef<IAction> CreateInsertAudioFilterAction(uint32_t position, const InterfaceRef<AR::IAudioFilter>& filter,
                                                        bool postFader) override;
    InterfaceRef<IComponent> GetVolumeComponent() const override;
    uint32_t GetOutputTrackID() const override { return outputTrackId; }
    int32_t GetTrackMode() const override { return trackMode; }
    InterfaceRef<IAction> CreateSetTrackModeAction(int32_t mode) override;
    bool GetState(uint32_t which) const override { return which < 2 && states[which]; }
    InterfaceRef<IComponent> GetTrackComponent() const override;

    /// Places an item in time order and makes it this track's.
    void InsertItem(const std::shared_ptr<TrackItemImpl>& item);
    /// Puts the items back in time order after their times changed.
    void SortItems();

    int32_t mediaType = kMediaType_Audio;
    uint32_t trackId = 0;
    UTF16String name;
    bool muted = false;
    int32_t trackKind = 1;
    qelmediatypes::AudioChannelLayout layout = qelmediatypes::CreateStereoChannelLayout();
    std::vector<std::shared_ptr<TrackItemImpl>> items;
    std::shared_ptr<ComponentChainImpl> chain;
    std::weak_ptr<TrackGroupImpl> group;
    /// Output of each source channel; empty: channel i to output i.
    std::vector<int64_t> outputChannels;
    /// Channels that feed several outputs (fan-out); an entry here replaces the one above.
    std::map<uint32_t, std::set<uint32_t>> outputSets;
    /// Without one the routing above stays as it is.
    bool hasPanner = true;
    /// The track's own panner, made with the track; it learns its track when first handed out.
    std::shared_ptr<PannerImpl> panner;
    uint32_t outputTrackId = 0;
    int32_t trackMode = 0;
    bool states[2] = {true, true};
    bool switchOn = true;

private:
    /// Calls `visit` for each item covering `time`, latest start first, until it answers false.
    template <class Visit>
    void VisitItemsAt(TickTime time, Visit visit) const;

    mutable std::once_flag pannerLinked_;
    /// At least the length of every item on the track, so that a search by time knows how far
    /// back an item covering it may start; InsertItem and SortItems keep it.
    int64_t longestItem_ = 0;
};

/// A track group; an audio group is also the renderable of its audio (IAudioRenderable).
class TrackGroupImpl : public Node,
                       public ITrackGroup,
                       public IAudioTrackGroup,
                       public IVideoTrackGroup,
                       public IAudioRenderable {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    std::vector<PlacedAudio> GetPlacedAudio() const override;
    void HashAudioRender(qelcore::utility::HashValueMixerState& state, bool flag) const override;
    int32_t GetMediaType() const override { return mediaType; }
    size_t GetTrackCount() const override { return tracks.size(); }
    InterfaceRef<ITrack> GetTrack(size_t index) const override;
    std::vector<InterfaceRef<ITrack>> GetTracks() const override;
    InterfaceRef<ISequence> GetSequence() const override;
    qelmediatypes::FrameRate GetFrameRate() const override { return frameRate; }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override { return layout; }
    int32_t GetSampleFormat() const override { return sampleFormat; }
    int32_t GetFrameWidth() const override { return width; }
    int32_t GetFrameHeight() const override { return height; }
    int32_t GetFieldType() const override { return fieldType; }
    TickTime GetDuration() const override;
    int32_t GetMasterChannelCount() const override { return int32_t(layout.size()); }
    int32_t GetMasterChannelType() const override;
    uint32_t GetMasterChannelValue() const override {
        return masterChannelValue != 0 ? masterChannelValue : uint32_t(layout.size());
    }
    std::vector<InterfaceRef<ITrack>> GetSubmixTracks() const override;
    InterfaceRef<ITrack> GetMasterTrack() const override;
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const override { return pixelAspectRatio; }
    qelcore::geom::RectT<int> GetFrameRect() const override { return {0, 0, width, height}; }
    MF::WorkingSpace::Type GetWorkingSpace() const override { return workingSpace; }
    void SetTimeRange(TickTime start, TickTime end) override;
    void GetTimeRange(TickTime& start, TickTime& end) const override;
    InterfaceRef<IAction> CreateAddTrackAction(const InterfaceRef<ITrack>& track) override;
    InterfaceRef<IAction> CreateAddMixTrackAction(const InterfaceRef<ITrack>& track) override;
    InterfaceRef<IAction> CreateSetTrackOutputAction(const InterfaceRef<ITrack>& track, uint32_t targetTrackId) override;
    InterfaceRef<IAction> CreateSetTrackStateAction(const InterfaceRef<ITrack>& track, bool on) override;
    /// A track, submix or the master of this group.
    bool Contains(const TrackImpl* track) const;

    /// A new empty track at the end (ids unique in the sequence).
    std::shared_ptr<TrackImpl> AddTrack(const UTF16String& name);
    /// A new submix (kind 2) after the others, or the master (kind 3, replacing any), with
    /// the group's layout; ids unique in the sequence.
    std::shared_ptr<TrackImpl> AddSubmixTrack(const UTF16String& name);
    std::shared_ptr<TrackImpl> SetMasterTrack(const UTF16String& name);
    std::shared_ptr<TrackImpl> NewTrack(const UTF16String& name, int32_t kind);

    int32_t mediaType = kMediaType_Audio;
    qelmediatypes::FrameRate frameRate{0};
    qelmediatypes::AudioChannelLayout layout = qelmediatypes::CreateStereoChannelLayout();
    int32_t sampleFormat = 6;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fieldType = qelmediatypes::kFieldType_Progressive;
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
    MF::WorkingSpace::Type workingSpace = MF::WorkingSpace::OR709;
    TickTime rangeStart{0};
    TickTime rangeEnd{0};
    std::vector<std::shared_ptr<TrackImpl>> tracks;
    std::vector<std::shared_ptr<TrackImpl>> submixes;
    std::shared_ptr<TrackImpl> master;
    /// 0: not set (the layout's channel count is answered).
    uint32_t masterChannelValue = 0;
    std::weak_ptr<SequenceImpl> sequence;
};

class MarkerImpl : public Node, public IMarker {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    UTF16String GetType() const override { return type; }
    UTF16String GetName() const override { return name; }
    UTF16String GetComment() const override { return comment; }
    TickTime GetStart() const override { return start; }
    TickTime GetDuration() const override { return duration; }

    UTF16String type;
    UTF16String name;
    UTF16String comment;
    TickTime start{0};
    TickTime duration{0};
};

class SequenceImpl : public Node,
                     public ISequence,
                     public IMarkerOwner,
                     public ISequenceEditor,
                     public MF::IRenderableCutlistProvider,
                     public IAudioRenderable {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    // IAudioRenderable (answered while the sequence has an audio track group): its audio.
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override;
    qelmediatypes::FrameRate GetFrameRate() const override { return audioRate; }
    std::vector<PlacedAudio> GetPlacedAudio() const override;
    void HashAudioRender(qelcore::utility::HashValueMixerState& state, bool flag) const override;
    UTF16String GetName() const override { return name; }
    qelcore::utility::Guid GetGuid() const override { return guid; }
    TickTime GetDuration() const override;
    qelmediatypes::FrameRate GetVideoFrameRate() const override { return videoRate; }
    qelmediatypes::FrameRate GetAudioFrameRate() const override { return audioRate; }
    int32_t GetFrameWidth() const override { return width; }
    int32_t GetFrameHeight() const override { return height; }
    InterfaceRef<ITrackGroup> GetVideoTrackGroup() const override;
    InterfaceRef<ITrackGroup> GetAudioTrackGroup() const override;
    InterfaceRef<ITrackGroup> GetDataTrackGroup() const override;
    InterfaceRef<IMarkers> GetMarkers() const override;
    InterfaceRef<ITrackGroup> GetTrackGroup(int32_t mediaType) const override;
    int32_t GetAudioChannelType() const override;
    qelcore::geom::RectT<int> GetFrameRect() const override { return {0, 0, width, height}; }
    int32_t GetFieldType() const override;
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const override;
    MF::VRConfiguration GetVideoRenderConfiguration() const override { return vrConfiguration; }
    InterfaceRef<IAction> CreateAddTrackAction(const InterfaceRef<ITrack>& track) override;
    int32_t CanPlaceSelection(const InterfaceRef<ITrackItemGroup>& selection, TickTime time, int64_t videoTrackIndex,
                              int64_t audioTrackIndex, bool overwrite, bool ripple, int32_t mediaType, bool flag,
                              int32_t reserved) const override;
    InterfaceRef<IAction> CreatePlaceSelectionAction(const InterfaceRef<ITrackItemGroup>& selection, TickTime time,
                                                     int64_t videoTrackIndex, int64_t audioTrackIndex, bool overwrite,
                                                     bool ripple, bool linked, int32_t mediaType, bool flag,
                                                     std::vector<InterfaceRef<ITrackItem>>& placed) override;
    InterfaceRef<UnknownBase> PrepareCutlist(const qelcore::utility::ImmutableString& name, bool flag) override;
    int32_t CanAddTransition(const InterfaceRef<ITrackItem>& transition, uint32_t trackId, TickTime position,
                             bool singleSided, int32_t mediaType) const override;
    InterfaceRef<IAction> CreateAddTransitionAction(const InterfaceRef<ITrackItem>& transition, uint32_t trackId,
                                                    TickTime position, bool singleSided, int32_t mediaType) override;

    /// The group of a media type, made when missing (rates and size from the sequence).
    std::shared_ptr<TrackGroupImpl> EnsureGroup(int32_t mediaType);
    std::shared_ptr<TrackGroupImpl> FindGroup(int32_t mediaType) const;
    uint32_t NextTrackID() { return ++lastTrackId; }

    UTF16String name;
    qelcore::utility::Guid guid;
    qelmediatypes::FrameRate videoRate{qelmediatypes::TickTime::kTicksPerSecond / 25};
    qelmediatypes::FrameRate audioRate{qelmediatypes::TickTime::kTicksPerSecond / 48000};
    int32_t width = 1920;
    int32_t height = 1080;
    uint32_t lastTrackId = 0;
    std::vector<std::shared_ptr<TrackGroupImpl>> groups;  // video, audio, data as made
    /// In order; a null entry stands for a marker the collection cannot hand out.
    std::vector<std::shared_ptr<MarkerImpl>> markers;
    /// False: the owner answers an empty marker collection (a test control).
    bool hasMarkerCollection = true;
    MF::VRConfiguration vrConfiguration;
};

/// The marker collection of a sequence: a view of its `markers`.
class MarkersImpl : public Node, public IMarkers {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    void GetMarkers(std::vector<InterfaceRef<IMarker>>& out, const InterfaceRef<UnknownBase>& filter) const override;
    InterfaceRef<IAction> CreateAddMarkerAction(const InterfaceRef<IMarker>& marker) override;

    std::weak_ptr<SequenceImpl> sequence;
};

/// A detached audio filter component of the filter: the bypass switch, then the filter's
/// parameters at their defaults (ComponentFactory, the track's insert action).
std::shared_ptr<ComponentImpl> MakeAudioFilterComponent(const std::shared_ptr<AudioFilterImpl>& filter);
/// The built-in volume and channel volume of a new audio clip item of the layout, at unity
/// ("Internal Volume <layout>", "Internal Channel Volume <layout>").
std::vector<std::shared_ptr<ComponentImpl>> MakeClipItemVolumeComponents(const qelmediatypes::AudioChannelLayout& layout);

/// Helpers that fixtures and the project file use to build the graph.
std::shared_ptr<MasterClipImpl> CreateMediaMasterClip(const std::shared_ptr<ProjectImpl>& project, const UTF16String& name,
                                                      const std::shared_ptr<MediaImpl>& media, TickTime length,
                                                      bool audio, bool video, uint32_t channels);
std::shared_ptr<SequenceImpl> CreateSequence(const std::shared_ptr<ProjectImpl>& project, const UTF16String& name);
/// A master clip whose content is `sequence` (named and as long as it), adopted by the project.
std::shared_ptr<MasterClipImpl> CreateSequenceMasterClip(const std::shared_ptr<ProjectImpl>& project,
                                                         const std::shared_ptr<SequenceImpl>& sequence);
/// A clip item on the track using the master clip's clip of the track's media type from `inPoint`.
std::shared_ptr<TrackItemImpl> AddClipItem(const std::shared_ptr<TrackImpl>& track, const std::shared_ptr<MasterClipImpl>& clip,
                                           TickTime start, TickTime end, TickTime inPoint);

/// The audio of an audio track group as its renderable answers it (AudioRenderableModel.cpp).
std::vector<PlacedAudio> PlaceGroupAudio(const InterfaceRef<ITrackGroup>& group);
void HashGroupAudio(const InterfaceRef<ITrackGroup>& group, qelcore::utility::HashValueMixerState& state);

}  // namespace BE::model

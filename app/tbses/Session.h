#pragma once

#include <cstdint>

#include "tbsdk/InterfacePtr.h"

// The application's multitrack session, as the library sees it (README.md beside this file
// describes what each interface holds).
//
// Use counting: a getter hands its object out without adding a use; the caller takes one
// while it holds the object (tbsdk::InterfacePtr does so from a raw pointer) and releases it
// when done. Objects belong to their session and never outlive it. Any getter may answer
// null; the caller then skips that step.
//
// Edit-side track indices are 1-based and made or found; query-side indices are 0-based
// positions, and a query track's id is its edit index. Times are whole session frames.
namespace tbses {

/// A host string: UTF-16 units.
class IQueryString : public tbsdk::ICounted {
public:
    /// UTF-16 code units, without a terminator.
    virtual uint32_t GetLength() const = 0;
    /// Null for a string without data; NUL-terminated otherwise.
    virtual const char16_t* GetData() const = 0;
};

/// The session's channel layout: channel codes by index.
class IQueryChannelList : public tbsdk::ICounted {
public:
    virtual uint32_t GetCount() const = 0;
    /// 0 past the end.
    virtual uint32_t GetCode(uint32_t index) const = 0;
};

// ---- Automation -----------------------------------------------------------------------------

/// An automation lane, edit side: keys are kept in call order.
class IEditLane : public tbsdk::ICounted {
public:
    virtual void SetCurve(bool curve) = 0;
    virtual void AddKey(float value, int64_t frame, bool hold, bool second) = 0;
};

/// An automation lane, query side.
class IQueryLane : public tbsdk::ICounted {
public:
    virtual uint32_t GetKeyCount() const = 0;
    virtual bool GetCurve() const = 0;
    /// False (outputs untouched) for an index past the end.
    virtual bool GetKey(uint32_t index, float& value, int64_t& frame, bool& hold, bool& second) const = 0;
};

/// A parameterised component (effect, panner, volume, state, on/off, send level), edit side.
/// Each numbered parameter has a static value and an automation lane.
class IEditAudioComponent : public tbsdk::ICounted {
public:
    virtual void SetEffectId(const char16_t* id) = 0;
    virtual void SetDisplayName(const char16_t* name) = 0;
    virtual void SetParameter(uint32_t index, float value) = 0;
    /// The lane of a parameter, made on first use.
    virtual IEditLane* GetParameterLane(uint32_t index) = 0;
    /// The effect's opaque state; a null `data` clears it.
    virtual void SetFilterState(const uint8_t* data, uint32_t size) = 0;
    virtual void SetInstanceId(const char16_t* id) = 0;
    virtual void SetActive(bool active) = 0;
};

/// A parameterised component, query side.
class IQueryAudioComponent : public tbsdk::ICounted {
public:
    virtual IQueryString* GetEffectId() const = 0;
    virtual IQueryString* GetDisplayName() const = 0;
    /// True when the parameter has a static value (then written to `value`).
    virtual bool GetParameter(uint32_t index, float& value) const = 0;
    /// Null when the parameter has no lane.
    virtual IQueryLane* GetParameterLane(uint32_t index) const = 0;
    /// Bytes of the effect's state.
    virtual int32_t GetStateSize() const = 0;
    /// Copies the state; false (nothing copied) when `size` is below the state's size.
    virtual bool CopyState(uint8_t* buffer, int32_t size) const = 0;
    virtual bool IsActive() const = 0;
    virtual IQueryString* GetInstanceId() const = 0;
};

// ---- Effects racks --------------------------------------------------------------------------

/// One effect of a rack, edit side.
class IEditRackEffect : public tbsdk::ICounted {
public:
    virtual void SetPosition(uint32_t position) = 0;
    virtual void SetBypass(bool bypass) = 0;
    virtual IEditAudioComponent* GetComponent() = 0;
    /// Channel maps: entry `index` names a channel.
    virtual void SetInputChannel(int32_t index, int32_t channel) = 0;
    virtual void SetOutputChannel(int32_t index, int32_t channel) = 0;
    virtual void SetFilterText(const char16_t* text) = 0;
};

/// The effects of a clip or a track, edit side. Holds at most kMaxEffects.
class IEditEffectsRack : public tbsdk::ICounted {
public:
    static constexpr uint32_t kMaxEffects = 16;
    /// One switch for all the effects of a track rack.
    virtual void SetPreFader(bool preFader) = 0;
    /// A new effect after the others; null when the rack is full.
    virtual IEditRackEffect* AddRackEffect() = 0;
};

class IQueryRackEffect : public tbsdk::ICounted {
public:
    virtual bool IsBypassed() const = 0;
    virtual IQueryAudioComponent* GetComponent() const = 0;
    virtual uint32_t GetPosition() const = 0;
    /// -1 for an entry never set.
    virtual int32_t GetInputChannel(int32_t index) const = 0;
    virtual int32_t GetOutputChannel(int32_t index) const = 0;
    virtual IQueryString* GetFilterText() const = 0;
};

class IQueryEffectsRack : public tbsdk::ICounted {
public:
    virtual bool IsPreFader() const = 0;
    virtual uint32_t GetEffectCount() const = 0;
    /// In the order the effects were added; null past the end.
    virtual IQueryRackEffect* GetEffect(uint32_t index) const = 0;
};

// ---- Clips ----------------------------------------------------------------------------------

/// A fade of a clip; times are relative to the clip's start.
class IEditFade : public tbsdk::ICounted {
public:
    virtual void SetStart(int64_t frame) = 0;
    virtual void SetEnd(int64_t frame) = 0;
    virtual void SetConstantPower(bool constantPower) = 0;
    virtual void SetCurveType(int32_t type) = 0;
    virtual void SetCurveOption(int32_t option) = 0;
};

class IQueryFade : public tbsdk::ICounted {
public:
    virtual int64_t GetStart() const = 0;
    virtual int64_t GetEnd() const = 0;
    virtual int32_t GetCurveType() const = 0;
    virtual bool IsConstantPower() const = 0;
    virtual int32_t GetCurveOption() const = 0;
};

/// A clip's speed as a stretch of its length.
class IEditStretch : public tbsdk::ICounted {
public:
    virtual void SetMode(int32_t mode) = 0;
    virtual void SetRatio(double ratio) = 0;
};

class IQueryStretch : public tbsdk::ICounted {
public:
    virtual int32_t GetMode() const = 0;
    /// 1.0 until set.
    virtual double GetRatio() const = 0;
};

/// The clip's adjustments, carried as JSON text.
class IEditAdjustments : public tbsdk::ICounted {
public:
    virtual void SetText(const char16_t* json) = 0;
};

/// What audio and video clips share, edit side.
class IEditClip : public tbsdk::ICounted {
public:
    /// The session file (its id) that the clip plays.
    virtual void SetFileIndex(uint32_t index) = 0;
    virtual void SetSourceOffset(int64_t frames) = 0;
    virtual void SetDuration(int64_t frames) = 0;
    virtual void SetStart(int64_t frames) = 0;
    virtual void SetColorHue(double hue) = 0;
    virtual void SetOption(int32_t option) = 0;
    virtual void SetName(const char16_t* name) = 0;
    /// The index of the back-end item the clip came from.
    virtual void SetIndex(uint32_t index) = 0;
    /// The clip track's on/off flag.
    virtual void SetFlag(bool flag) = 0;
    /// Larger lies on top.
    virtual void SetStackingOrder(int32_t order) = 0;
};

/// What audio and video clips share, query side.
class IQueryClip : public tbsdk::ICounted {
public:
    virtual uint32_t GetFileIndex() const = 0;
    virtual int64_t GetStart() const = 0;
    virtual double GetColorHue() const = 0;
    /// Its data is null when the clip has no name.
    virtual IQueryString* GetName() const = 0;
    virtual int64_t GetSourceOffset() const = 0;
    virtual int64_t GetDuration() const = 0;
    virtual uint32_t GetIndex() const = 0;
    virtual int32_t GetStackingOrder() const = 0;
    virtual int32_t GetOption() const = 0;
    virtual bool GetFlag() const = 0;
};

class IEditAudioClip : public IEditClip {
public:
    /// Session channel `channel` plays source channel `sourceChannel`.
    virtual void SetChannelSource(uint32_t channel, uint32_t sourceChannel) = 0;
    virtual IEditStretch* GetStretch() = 0;
    virtual IEditEffectsRack* GetEffectsRack() = 0;
    /// The volume component (parameter 0 the level and its lane, parameter 1 the gain).
    virtual IEditAudioComponent* GetVolume() = 0;
    /// The state component (parameter 1).
    virtual IEditAudioComponent* GetState() = 0;
    virtual IEditAudioComponent* GetPanner() = 0;
    virtual IEditAdjustments* GetAdjustments() = 0;
    virtual IEditFade* GetFadeIn() = 0;
    virtual IEditFade* GetFadeOut() = 0;
    /// The clip (by index) that shares a crossfade; 0xFFFFFFFF for none.
    virtual void SetFadeInPartner(uint32_t clipIndex) = 0;
    virtual void SetFadeOutPartner(uint32_t clipIndex) = 0;
    /// The component and parameter shown for automation editing.
    virtual void SetActiveAutomation(int32_t position, int32_t parameter) = 0;
};

class IQueryAudioClip : public IQueryClip {
public:
    virtual IQueryAudioComponent* GetVolume() const = 0;
    virtual IQueryAudioComponent* GetPanner() const = 0;
    virtual IQueryEffectsRack* GetEffectsRack() const = 0;
    /// Null when the clip has no such fade.
    virtual IQueryFade* GetFadeIn() const = 0;
    virtual IQueryFade* GetFadeOut() const = 0;
    /// -1 for none.
    virtual int32_t GetFadeInPartner() const = 0;
    virtual int32_t GetFadeOutPartner() const = 0;
    /// One more than the highest channel with a source.
    virtual uint32_t GetChannelCount() const = 0;
    /// -1 when the channel has no source.
    virtual int32_t GetSourceChannel(uint32_t channel) const = 0;
    virtual IQueryAudioComponent* GetState() const = 0;
    virtual IQueryStretch* GetStretch() const = 0;
    /// The adjustments text (data null when none was set).
    virtual IQueryString* GetAdjustments() const = 0;
    /// False (outputs untouched) when no selection was set.
    virtual bool GetActiveAutomation(int32_t& position, int32_t& parameter) const = 0;
};

// ---- Audio tracks ---------------------------------------------------------------------------

/// The parameters of a send: its level and mute lanes as a component, plus its switch.
class IEditSendParameters : public IEditAudioComponent {
public:
    virtual void SetFlag(bool flag) = 0;
};

class IQuerySendParameters : public IQueryAudioComponent {
public:
    virtual bool GetFlag() const = 0;
};

class IEditSend : public tbsdk::ICounted {
public:
    virtual void SetPosition(uint32_t position) = 0;
    /// A session track index.
    virtual void SetTarget(uint32_t target) = 0;
    virtual void SetPreFader(bool preFader) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual IEditSendParameters* GetParameters() = 0;
    virtual IEditAudioComponent* GetPanTarget() = 0;
};

class IQuerySend : public tbsdk::ICounted {
public:
    virtual uint32_t GetPosition() const = 0;
    virtual uint32_t GetTarget() const = 0;
    virtual bool IsPreFader() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual IQuerySendParameters* GetParameters() const = 0;
    virtual IQueryAudioComponent* GetPanTarget() const = 0;
};

class IEditSendContainer : public tbsdk::ICounted {
public:
    /// A new send after the others.
    virtual IEditSend* NewSend() = 0;
};

/// Which output channel each source channel of a track goes to, edit side.
class IEditChannelRouting : public tbsdk::ICounted {
public:
    virtual void SetOutputChannel(uint32_t channel, uint32_t output) = 0;
};

/// Answers the output channel of a source channel.
class IQueryChannelRouting : public tbsdk::ICounted {
public:
    /// -1 when the channel is not routed.
    virtual int32_t GetOutputChannel(uint32_t channel) const = 0;
};

/// Track types: 1 audio, 2 submix, 3 master, 1000 anything else.
class IEditAudioTrack : public tbsdk::ICounted {
public:
    virtual void SetIndex(uint32_t index) = 0;
    virtual void SetType(uint32_t type) = 0;
    virtual void SetTargeted(bool targeted) = 0;
    virtual void SetSplit(bool split) = 0;
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual void SetChannelCount(uint32_t count) = 0;
    /// Two on/off states, 0 and 1; others are ignored.
    virtual void SetState(uint32_t which, bool on) = 0;
    /// A session track index.
    virtual void SetOutput(uint32_t target) = 0;
    /// 0 to 4.
    virtual void SetMode(uint32_t mode) = 0;
    virtual void SetKeyframesShown(bool shown) = 0;
    /// A new clip for the back-end item at `index` (indices may be sparse).
    virtual IEditAudioClip* NewClip(uint32_t index) = 0;
    virtual IEditEffectsRack* GetEffectsRack() = 0;
    /// The volume component: parameter 0 and its lane carry the level.
    virtual IEditAudioComponent* GetVolume() = 0;
    /// The on/off component: parameter 1 and its lane carry the switch.
    virtual IEditAudioComponent* GetOnOff() = 0;
    virtual IEditAudioComponent* GetPanner() = 0;
    virtual IEditSendContainer* GetSends() = 0;
    virtual void SetActiveAutomation(int32_t position, int32_t parameter) = 0;
    virtual void SetCollapsed(bool collapsed) = 0;
    /// The effect that follows the rack.
    virtual IEditAudioComponent* GetExtraEffect() = 0;
    virtual IEditChannelRouting* GetChannelRouting() = 0;
};

class IQueryAudioTrack : public tbsdk::ICounted {
public:
    /// The edit side's index.
    virtual uint32_t GetId() const = 0;
    virtual uint32_t GetKind() const = 0;
    virtual bool IsTargeted() const = 0;
    virtual IQueryString* GetName() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsCollapsed() const = 0;
    virtual uint32_t GetChannelCount() const = 0;
    /// On/off state 0 or 1 of the edit side; false for others.
    virtual bool GetState(uint32_t which) const = 0;
    virtual uint32_t GetOutputTargetId() const = 0;
    virtual uint32_t GetClipCount() const = 0;
    /// In the order made; null past the end.
    virtual IQueryAudioClip* GetClip(uint32_t index) const = 0;
    /// Null until the edit side made it.
    virtual IQueryAudioComponent* GetVolume() const = 0;
    virtual IQueryAudioComponent* GetOnOff() const = 0;
    virtual IQueryAudioComponent* GetPanner() const = 0;
    virtual uint32_t GetMode() const = 0;
    virtual IQueryChannelRouting* GetChannelRouting() const = 0;
    virtual IQueryEffectsRack* GetEffectsRack() const = 0;
    virtual IQueryAudioComponent* GetExtraEffect() const = 0;
    virtual bool IsSplit() const = 0;
    virtual bool GetKeyframesShown() const = 0;
    virtual uint32_t GetSendCount() const = 0;
    virtual IQuerySend* GetSend(uint32_t index) const = 0;
    virtual bool GetActiveAutomation(int32_t& position, int32_t& parameter) const = 0;
};

// ---- Files and video ------------------------------------------------------------------------

/// A media file of the session; its id is the index it was made at.
class IEditFile : public tbsdk::ICounted {
public:
    virtual void SetPath(const char16_t* path) = 0;
    virtual void SetTypeId(const char16_t* typeId) = 0;
    virtual void SetPrivateData(const char16_t* data) = 0;
};

class IQueryFile : public tbsdk::ICounted {
public:
    virtual uint32_t GetId() const = 0;
    virtual IQueryString* GetPath() const = 0;
    virtual IQueryString* GetPrivateData() const = 0;
    virtual IQueryString* GetTypeId() const = 0;
};

class IEditVideoSettings : public tbsdk::ICounted {
public:
    virtual void SetFrameRate(int64_t numerator, int64_t denominator) = 0;
    virtual void SetFrameSize(int32_t width, int32_t height) = 0;
    virtual void SetFieldOrder(int32_t order) = 0;
    virtual void SetPixelAspect(uint32_t numerator, uint32_t denominator) = 0;
};

/// The format of a video clip, as the edit side's settings left it (pixel aspect 1/1 until set).
class IQueryVideoFormat : public tbsdk::ICounted {
public:
    virtual uint32_t GetRateNumerator() const = 0;
    virtual uint32_t GetRateDenominator() const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetPixelAspectNumerator() const = 0;
    virtual uint32_t GetPixelAspectDenominator() const = 0;
    virtual uint32_t GetFieldOrder() const = 0;
};

class IEditVideoClip : public IEditClip {
public:
    virtual void SetWholeSequence(bool whole) = 0;
    virtual IEditVideoSettings* GetVideoSettings() = 0;
    /// The video track's switch.
    virtual void SetSwitch(bool on) = 0;
};

class IQueryVideoClip : public IQueryClip {
public:
    virtual IQueryVideoFormat* GetVideoFormat() const = 0;
    virtual bool GetSwitch() const = 0;
    virtual bool IsWholeSequence() const = 0;
};

class IEditVideoTrack : public tbsdk::ICounted {
public:
    /// The clip at an index, made on first use (with the ones before it); null for an index the
    /// session cannot hold.
    virtual IEditVideoClip* GetClip(uint32_t index) = 0;
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetTargeted(bool targeted) = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual void SetCollapsed(bool collapsed) = 0;
};

class IQueryVideoTrack : public tbsdk::ICounted {
public:
    virtual uint32_t GetClipCount() const = 0;
    virtual IQueryVideoClip* GetClip(uint32_t index) const = 0;
    virtual bool IsTargeted() const = 0;
    virtual IQueryString* GetName() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsCollapsed() const = 0;
};

// ---- The session ----------------------------------------------------------------------------

/// The session written by the read side of a translation.
class IEditSession : public tbsdk::ICounted {
public:
    /// Whole samples per second: also the session's frames per second.
    virtual void SetSampleRate(int64_t samplesPerSecond) = 0;
    virtual void SetDuration(int64_t frames) = 0;
    virtual void SetBitDepth(uint32_t bits) = 0;
    /// The file with this id, made or found.
    virtual IEditFile* GetFile(uint32_t index) = 0;
    virtual void SetSelection(int64_t start, int64_t length) = 0;
    virtual void SetCurrentTime(int64_t frame) = 0;
    /// The time ruler's format code, its frames per second (of the video) and two flags.
    virtual void SetTimeDisplayFormat(int32_t format, uint32_t framesPerSecond, bool flagA, bool flagB,
                                      int32_t reserved) = 0;
    /// Whether a pan law applies, and its level.
    virtual void SetPanLaw(bool enabled, double decibels) = 0;
    virtual void SetZeroPoint(int64_t frame) = 0;
    /// The session's XMP packet.
    virtual void SetMetadata(const char16_t* packet) = 0;
    /// Back-end gain to the session's automation lane value.
    virtual float MapGain(float gain) const = 0;
    /// The master's channels: this sets the session's channel layout.
    virtual void SetMasterChannels(uint32_t setting) = 0;
    /// The track at a 1-based index, made or found; null for index 0.
    virtual IEditAudioTrack* GetAudioTrack(uint32_t index) = 0;
    /// Only index 0 exists.
    virtual IEditVideoTrack* GetVideoTrack(uint32_t index) = 0;
    /// Progress as numerator/denominator; answers false to stop.
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags,
                                const char16_t* description) = 0;
};

/// The session read by the write side of a translation.
class IQuerySession : public tbsdk::ICounted {
public:
    virtual IQueryString* GetName() const = 0;
    /// Whole samples per second; 0 = none.
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint32_t GetVideoTrackCount() const = 0;
    /// Only index 0 exists.
    virtual IQueryVideoTrack* GetVideoTrack(uint32_t index) const = 0;
    virtual uint32_t GetAudioTrackCount() const = 0;
    /// 0-based, in ascending edit index; null past the end.
    virtual IQueryAudioTrack* GetAudioTrack(uint32_t index) const = 0;
    virtual void GetSelection(int64_t& start, int64_t& length) const = 0;
    virtual void GetCurrentTime(int64_t& frame) const = 0;
    virtual void GetZeroPoint(int64_t& frame) const = 0;
    /// The XMP packet (data null when none was set).
    virtual IQueryString* GetMetadata() const = 0;
    /// Session lane value to back-end gain (the inverse of the edit side's).
    virtual float MapGain(float value) const = 0;
    virtual IQueryChannelList* GetChannelLayout() const = 0;
    /// The session's frames are sample frames: the sample rate.
    virtual uint32_t GetFramesPerSecond() const = 0;
    virtual uint32_t GetFileCount() const = 0;
    /// 0-based, in ascending id; null past the end.
    virtual IQueryFile* GetFile(uint32_t index) const = 0;
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags,
                                const char16_t* description) = 0;
    virtual int64_t GetDuration() const = 0;
    virtual uint32_t GetBitDepth() const = 0;
    virtual void GetTimeDisplayFormat(int32_t& format, uint32_t& framesPerSecond, bool& flagA,
                                      bool& flagB) const = 0;
    virtual void GetPanLaw(bool& enabled, double& decibels) const = 0;
    /// The channel count of the channel layout (which the edit side's master setting made).
    virtual uint32_t GetMasterChannels() const = 0;
};

}  // namespace tbses

#pragma once

#include <cstdint>

#include "tbsdk/InterfacePtr.h"

// The application's multitrack session, as the library sees it. Every object a getter
// answers carries one use for the caller (held by tbsdk::InterfacePtr). Operations are
// added here as library code calls them.
namespace tbses {

/// A host string: UTF-16 units.
class IQueryString : public tbsdk::ICounted {
public:
    virtual uint32_t GetLength() const = 0;
    /// Null for a string without data.
    virtual const char16_t* GetData() const = 0;
};

/// The session's channel layout: channel codes by index.
class IQueryChannelList : public tbsdk::ICounted {
public:
    virtual uint32_t GetCount() const = 0;
    virtual uint32_t GetCode(uint32_t index) const = 0;
};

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

/// An effect, panner or other parameterised component, edit side.
class IEditAudioComponent : public tbsdk::ICounted {
public:
    virtual void SetEffectId(const char16_t* id) = 0;
    virtual void SetParameter(uint32_t index, float value) = 0;
    /// The lane of a parameter, made on first use.
    virtual IEditLane* GetParameterLane(uint32_t index) = 0;
};

class IQueryAudioComponent : public tbsdk::ICounted {
public:
    virtual IQueryString* GetEffectId() const = 0;
    /// True when the parameter has a static value.
    virtual bool GetParameter(uint32_t index, float& value) const = 0;
    /// Null when the parameter has no lane.
    virtual IQueryLane* GetParameterLane(uint32_t index) const = 0;
};

/// The effects of a track, by slot.
class IEditEffectRack : public tbsdk::ICounted {
public:
    /// The component in a slot, made on first use.
    virtual IEditAudioComponent* GetComponent(uint32_t slot) = 0;
};

/// The parameters of a send.
class IEditSendParameters : public tbsdk::ICounted {
public:
    virtual void SetParameter(uint32_t index, float value) = 0;
    virtual void SetFlag(bool flag) = 0;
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

class IEditSendContainer : public tbsdk::ICounted {
public:
    virtual IEditSend* NewSend() = 0;
};

class IEditClip : public tbsdk::ICounted {
public:
    virtual void SetIndex(uint32_t index) = 0;
    virtual void SetFlag(bool flag) = 0;
};

class IQueryClip : public tbsdk::ICounted {
public:
    virtual uint32_t GetIndex() const = 0;
    virtual uint32_t GetFileId() const = 0;
    // Whole frames.
    virtual int64_t GetSourceOffset() const = 0;
    virtual int64_t GetLength() const = 0;
    virtual int64_t GetStart() const = 0;
    /// Larger lies on top.
    virtual int32_t GetStackingOrder() const = 0;
    virtual void GetFadeIn(int64_t& start, int64_t& end) const = 0;
    virtual void GetFadeOut(int64_t& start, int64_t& end) const = 0;
    /// -1 when unknown.
    virtual int32_t GetPreviousIndex() const = 0;
    virtual int32_t GetNextIndex() const = 0;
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
    /// Two on/off states, 0 and 1.
    virtual void SetState(uint32_t which, bool on) = 0;
    /// A session track index.
    virtual void SetOutput(uint32_t target) = 0;
    /// 0 to 4.
    virtual void SetMode(uint32_t mode) = 0;
    virtual void SetKeyframesShown(bool shown) = 0;
    virtual IEditClip* NewClip(uint32_t index) = 0;
    virtual IEditEffectRack* GetEffectRack() = 0;
    virtual IEditLane* GetVolumeLane() = 0;
    virtual IEditLane* GetOnOffLane() = 0;
    virtual IEditAudioComponent* GetPanner() = 0;
    virtual IEditSendContainer* GetSends() = 0;
};

class IQueryAudioTrack : public tbsdk::ICounted {
public:
    virtual uint32_t GetId() const = 0;
    virtual uint32_t GetKind() const = 0;
    virtual bool IsTargeted() const = 0;
    virtual IQueryString* GetName() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsCollapsed() const = 0;
    virtual uint32_t GetChannelCount() const = 0;
    /// State 0 of the edit side.
    virtual bool GetState() const = 0;
    virtual uint32_t GetOutputTargetId() const = 0;
    virtual uint32_t GetClipCount() const = 0;
    /// Null past the end.
    virtual IQueryClip* GetClip(uint32_t index) const = 0;
    virtual IQueryLane* GetVolumeLane() const = 0;
    virtual IQueryLane* GetOnOffLane() const = 0;
    virtual IQueryAudioComponent* GetPanner() const = 0;
    virtual uint32_t GetMode() const = 0;
    virtual IQueryChannelRouting* GetChannelRouting() const = 0;
};

class IEditFileEntry : public tbsdk::ICounted {
public:
    virtual void SetPath(const char16_t* path) = 0;
    virtual void SetTypeId(const char16_t* typeId) = 0;
    virtual void SetPrivateData(const char16_t* data) = 0;
};

class IEditVideoClip : public tbsdk::ICounted {
public:
    virtual void SetFileIndex(uint32_t index) = 0;
    virtual void SetSwitch(bool on) = 0;
};

class IQueryVideoClip : public tbsdk::ICounted {
public:
    virtual uint32_t GetFileIndex() const = 0;
    virtual bool GetSwitch() const = 0;
};

class IEditVideoTrack : public tbsdk::ICounted {
public:
    /// The clip at an index, made on first use.
    virtual IEditVideoClip* GetClip(uint32_t index) = 0;
    virtual void SetName(const char16_t* name) = 0;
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

/// The session written by the read side of a translation.
class IEditSession : public tbsdk::ICounted {
public:
    virtual void SetSampleRate(uint32_t samplesPerSecond) = 0;
    virtual void SetMasterChannels(uint32_t setting) = 0;
    /// The track at a 1-based index, made or found; null for index 0.
    virtual IEditAudioTrack* GetTrack(uint32_t index) = 0;
    virtual IEditFileEntry* GetFileEntry(uint32_t index) = 0;
    /// Only index 0 exists.
    virtual IEditVideoTrack* GetVideoTrack(uint32_t index) = 0;
    virtual void SetXMPPacket(const char16_t* packet) = 0;
    /// Back-end gain to the session's automation lane value.
    virtual float MapGain(float gain) const = 0;
    /// Progress as numerator/denominator; answers false to stop.
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) = 0;
};

/// The session read by the write side of a translation.
class IQuerySession : public tbsdk::ICounted {
public:
    virtual IQueryString* GetName() const = 0;
    /// Whole samples per second; 0 = none.
    virtual uint32_t GetSampleRate() const = 0;
    /// Session lane value to back-end gain (the inverse of the edit side's).
    virtual float MapGain(float value) const = 0;
    virtual IQueryChannelList* GetChannelLayout() const = 0;
    /// Whole frames per second; 0 = none.
    virtual uint32_t GetFramesPerSecond() const = 0;
    virtual uint32_t GetTrackCount() const = 0;
    /// 0-based; null past the end.
    virtual IQueryAudioTrack* GetTrack(uint32_t index) const = 0;
    /// Only index 0 exists.
    virtual IQueryVideoTrack* GetVideoTrack(uint32_t index) const = 0;
    virtual IQueryString* GetXMPPacket() const = 0;
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) = 0;
};

}  // namespace tbses

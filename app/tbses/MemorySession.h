#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tbses/Session.h"

namespace tbses {

/// Use counting of every session object: counted per object, and summed over the process so
/// tests can compare against a baseline. A release below zero throws std::logic_error.
class CountedObject {
public:
    CountedObject();
    virtual ~CountedObject();
    void AddUseCount();
    void ReleaseUseCount();
    int32_t GetUseCount() const { return uses_.load(); }

private:
    std::atomic<int32_t> uses_{0};
};

/// A progress report as the session received it.
struct ProgressReport {
    int32_t numerator = 0;
    int32_t denominator = 0;
    int32_t flags = 0;
    std::u16string description;
    bool operator==(const ProgressReport&) const = default;
};

class MemoryString : public IQueryString, public CountedObject {
public:
    explicit MemoryString(std::u16string text) : text_(std::move(text)) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    uint32_t GetLength() const override { return static_cast<uint32_t>(text_.size()); }
    const char16_t* GetData() const override { return text_.c_str(); }
    void SetText(std::u16string text) { text_ = std::move(text); }

private:
    std::u16string text_;
};

class MemoryChannelList : public IQueryChannelList, public CountedObject {
public:
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    uint32_t GetCount() const override;
    uint32_t GetCode(uint32_t index) const override;
    void SetCodes(std::vector<uint32_t> codes);

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> codes_;
};


// ---- Session objects ----------------------------------------------------------------------
// Each one answers its edit and its query interface from the same state, so what the read side
// writes is what the write side reads. They belong to their session (no handed-out use may
// outlive it) and are used by one thread at a time.

/// Hands one use of `object` to the caller (null stays null).
template <typename T>
T* HandOut(T* object) {
    if (object) object->AddUse();
    return object;
}

inline std::u16string TextOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

#define TBSES_COUNTED                                   \
    void AddUse() override { AddUseCount(); }           \
    void ReleaseUse() override { ReleaseUseCount(); }

struct LaneKey {
    float value = 0;
    int64_t frame = 0;
    bool hold = false;
    bool second = false;
    bool operator==(const LaneKey&) const = default;
};

class MemoryLane : public IEditLane, public IQueryLane, public CountedObject {
public:
    TBSES_COUNTED
    void SetCurve(bool curve) override { curve_ = curve; }
    void AddKey(float value, int64_t frame, bool hold, bool second) override { keys_.push_back({value, frame, hold, second}); }
    uint32_t GetKeyCount() const override { return static_cast<uint32_t>(keys_.size()); }
    bool GetCurve() const override { return curve_; }
    bool GetKey(uint32_t index, float& value, int64_t& frame, bool& hold, bool& second) const override;
    const std::vector<LaneKey>& Keys() const { return keys_; }

private:
    bool curve_ = false;
    std::vector<LaneKey> keys_;
};

class MemoryComponent : public IEditAudioComponent, public IQueryAudioComponent, public CountedObject {
public:
    TBSES_COUNTED
    void SetEffectId(const char16_t* id) override { effectId_.SetText(TextOf(id)); }
    void SetParameter(uint32_t index, float value) override { values_[index] = value; }
    IEditLane* GetParameterLane(uint32_t index) override;
    IQueryString* GetEffectId() const override { return HandOut(&effectId_); }
    bool GetParameter(uint32_t index, float& value) const override;
    IQueryLane* GetParameterLane(uint32_t index) const override;
    const std::map<uint32_t, float>& Parameters() const { return values_; }

private:
    mutable MemoryString effectId_{u""};
    std::map<uint32_t, float> values_;
    std::map<uint32_t, std::unique_ptr<MemoryLane>> lanes_;
};

class MemoryEffectRack : public IEditEffectRack, public CountedObject {
public:
    TBSES_COUNTED
    IEditAudioComponent* GetComponent(uint32_t slot) override;
    /// Null when the slot was never used.
    MemoryComponent* Slot(uint32_t slot) const;
    size_t GetSlotCount() const { return slots_.size(); }

private:
    std::map<uint32_t, std::unique_ptr<MemoryComponent>> slots_;
};

class MemorySendParameters : public IEditSendParameters, public CountedObject {
public:
    TBSES_COUNTED
    void SetParameter(uint32_t index, float value) override { values[index] = value; }
    void SetFlag(bool on) override { flag = on; }
    std::map<uint32_t, float> values;
    bool flag = false;
};

class MemorySend : public IEditSend, public CountedObject {
public:
    TBSES_COUNTED
    void SetPosition(uint32_t value) override { position = value; }
    void SetTarget(uint32_t value) override { target = value; }
    void SetPreFader(bool value) override { preFader = value; }
    void SetEnabled(bool value) override { enabled = value; }
    IEditSendParameters* GetParameters() override { return HandOut(&parameters); }
    IEditAudioComponent* GetPanTarget() override { return HandOut(&panTarget); }
    uint32_t position = 0;
    uint32_t target = 0;
    bool preFader = false;
    bool enabled = false;
    MemorySendParameters parameters;
    MemoryComponent panTarget;
};

class MemorySendContainer : public IEditSendContainer, public CountedObject {
public:
    TBSES_COUNTED
    IEditSend* NewSend() override;
    const std::vector<std::unique_ptr<MemorySend>>& Sends() const { return sends_; }

private:
    std::vector<std::unique_ptr<MemorySend>> sends_;
};

/// A clip: the edit side sets its index and flag; the rest is what the application's session
/// holds, set here directly.
class MemoryClip : public IEditClip, public IQueryClip, public CountedObject {
public:
    TBSES_COUNTED
    void SetIndex(uint32_t value) override { index = value; }
    void SetFlag(bool value) override { flag = value; }
    uint32_t GetIndex() const override { return index; }
    uint32_t GetFileId() const override { return fileId; }
    int64_t GetSourceOffset() const override { return sourceOffset; }
    int64_t GetLength() const override { return length; }
    int64_t GetStart() const override { return start; }
    int32_t GetStackingOrder() const override { return stackingOrder; }
    void GetFadeIn(int64_t& s, int64_t& e) const override { s = fadeIn[0], e = fadeIn[1]; }
    void GetFadeOut(int64_t& s, int64_t& e) const override { s = fadeOut[0], e = fadeOut[1]; }
    int32_t GetPreviousIndex() const override { return previous; }
    int32_t GetNextIndex() const override { return next; }

    uint32_t index = 0;
    bool flag = false;
    uint32_t fileId = 0;
    int64_t sourceOffset = 0;
    int64_t length = 0;
    int64_t start = 0;
    int32_t stackingOrder = 0;
    int64_t fadeIn[2] = {0, 0};
    int64_t fadeOut[2] = {0, 0};
    int32_t previous = -1;
    int32_t next = -1;
};

class MemoryChannelRouting : public IQueryChannelRouting, public CountedObject {
public:
    TBSES_COUNTED
    int32_t GetOutputChannel(uint32_t channel) const override;
    /// Source channel → output channel.
    std::map<uint32_t, uint32_t> outputs;
};

class MemoryTrack : public IEditAudioTrack, public IQueryAudioTrack, public CountedObject {
public:
    TBSES_COUNTED
    void SetIndex(uint32_t value) override { index = value; }
    void SetType(uint32_t value) override { type = value; }
    void SetTargeted(bool value) override { targeted = value; }
    void SetSplit(bool value) override { split = value; }
    void SetName(const char16_t* value) override { name.SetText(TextOf(value)); }
    void SetHeight(int32_t value) override { height = value; }
    void SetChannelCount(uint32_t value) override { channelCount = value; }
    /// Only states 0 and 1 exist; others are ignored.
    void SetState(uint32_t which, bool on) override {
        if (which < 2) states[which] = on;
    }
    void SetOutput(uint32_t value) override { output = value; }
    void SetMode(uint32_t value) override { mode = value; }
    void SetKeyframesShown(bool value) override { keyframesShown = value; }
    IEditClip* NewClip(uint32_t clipIndex) override;
    IEditEffectRack* GetEffectRack() override { return HandOut(&effects); }
    IEditLane* GetVolumeLane() override;
    IEditLane* GetOnOffLane() override;
    IEditAudioComponent* GetPanner() override;
    IEditSendContainer* GetSends() override { return HandOut(&sends); }

    uint32_t GetId() const override { return index; }
    uint32_t GetKind() const override { return type; }
    bool IsTargeted() const override { return targeted; }
    IQueryString* GetName() const override { return HandOut(&name); }
    int32_t GetHeight() const override { return height; }
    bool IsCollapsed() const override { return collapsed; }
    uint32_t GetChannelCount() const override { return channelCount; }
    bool GetState() const override { return states[0]; }
    uint32_t GetOutputTargetId() const override { return output; }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(clips.size()); }
    IQueryClip* GetClip(uint32_t at) const override { return at < clips.size() ? HandOut(clips[at].get()) : nullptr; }
    IQueryLane* GetVolumeLane() const override { return HandOut(volume.get()); }
    IQueryLane* GetOnOffLane() const override { return HandOut(onOff.get()); }
    IQueryAudioComponent* GetPanner() const override { return HandOut(panner.get()); }
    uint32_t GetMode() const override { return mode; }
    IQueryChannelRouting* GetChannelRouting() const override { return HandOut(&routing); }

    /// A clip the application's session holds, for the write side to read.
    MemoryClip& AddClip();

    uint32_t index = 0;
    uint32_t type = 1;
    bool targeted = false;
    bool split = false;
    mutable MemoryString name{u""};
    int32_t height = 0;
    bool collapsed = false;
    uint32_t channelCount = 0;
    bool states[2] = {false, false};
    uint32_t output = 0;
    uint32_t mode = 0;
    bool keyframesShown = false;
    std::vector<std::unique_ptr<MemoryClip>> clips;
    MemoryEffectRack effects;
    std::unique_ptr<MemoryLane> volume;
    std::unique_ptr<MemoryLane> onOff;
    std::unique_ptr<MemoryComponent> panner;
    MemorySendContainer sends;
    mutable MemoryChannelRouting routing;
};

class MemoryFileEntry : public IEditFileEntry, public CountedObject {
public:
    TBSES_COUNTED
    void SetPath(const char16_t* value) override { path = TextOf(value); }
    void SetTypeId(const char16_t* value) override { typeId = TextOf(value); }
    void SetPrivateData(const char16_t* value) override { privateData = TextOf(value); }
    std::u16string path;
    std::u16string typeId;
    std::u16string privateData;
};

class MemoryVideoClip : public IEditVideoClip, public IQueryVideoClip, public CountedObject {
public:
    TBSES_COUNTED
    void SetFileIndex(uint32_t value) override { fileIndex = value; }
    void SetSwitch(bool value) override { on = value; }
    uint32_t GetFileIndex() const override { return fileIndex; }
    bool GetSwitch() const override { return on; }
    uint32_t fileIndex = 0;
    bool on = false;
};

class MemoryVideoTrack : public IEditVideoTrack, public IQueryVideoTrack, public CountedObject {
public:
    TBSES_COUNTED
    IEditVideoClip* GetClip(uint32_t index) override;
    void SetName(const char16_t* value) override { name.SetText(TextOf(value)); }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(clips.size()); }
    IQueryVideoClip* GetClip(uint32_t index) const override {
        return index < clips.size() ? HandOut(clips[index].get()) : nullptr;
    }
    bool IsTargeted() const override { return targeted; }
    IQueryString* GetName() const override { return HandOut(&name); }
    int32_t GetHeight() const override { return height; }
    bool IsCollapsed() const override { return collapsed; }

    std::vector<std::unique_ptr<MemoryVideoClip>> clips;
    mutable MemoryString name{u""};
    bool targeted = false;
    int32_t height = 0;
    bool collapsed = false;
};

#undef TBSES_COUNTED

class MemorySession;

/// The edit side of a MemorySession.
class MemoryEditSession : public IEditSession, public CountedObject {
public:
    explicit MemoryEditSession(MemorySession& model) : model_(model) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    void SetSampleRate(uint32_t samplesPerSecond) override;
    void SetMasterChannels(uint32_t setting) override;
    IEditAudioTrack* GetTrack(uint32_t index) override;
    IEditFileEntry* GetFileEntry(uint32_t index) override;
    IEditVideoTrack* GetVideoTrack(uint32_t index) override;
    void SetXMPPacket(const char16_t* packet) override;
    /// lane = gain × 0.5 (not the identity, so a missing or misplaced mapping shows).
    float MapGain(float gain) const override { return gain * 0.5f; }
    bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) override;

private:
    MemorySession& model_;
};

/// The query side of a MemorySession.
class MemoryQuerySession : public IQuerySession, public CountedObject {
public:
    explicit MemoryQuerySession(MemorySession& model) : model_(model) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    IQueryString* GetName() const override;
    uint32_t GetSampleRate() const override;
    /// gain = lane × 2, the inverse of the edit side.
    float MapGain(float value) const override { return value * 2.0f; }
    IQueryChannelList* GetChannelLayout() const override;
    uint32_t GetFramesPerSecond() const override;
    uint32_t GetTrackCount() const override;
    IQueryAudioTrack* GetTrack(uint32_t index) const override;
    IQueryVideoTrack* GetVideoTrack(uint32_t index) const override;
    IQueryString* GetXMPPacket() const override;
    bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) override;

private:
    MemorySession& model_;
};

/// The in-memory session: one model that the edit and the query side both answer from.
/// Progress answers are scripted (true unless a script says otherwise).
class MemorySession {
public:
    MemorySession();
    ~MemorySession();
    MemorySession(const MemorySession&) = delete;
    MemorySession& operator=(const MemorySession&) = delete;

    /// The sides, each with a new use for the caller.
    tbsdk::InterfacePtr<IEditSession> Edit();
    tbsdk::InterfacePtr<IQuerySession> Query();
    MemoryEditSession& EditSide() { return edit_; }
    MemoryQuerySession& QuerySide() { return query_; }

    void SetName(const std::u16string& name);
    void SetSampleRate(uint32_t samplesPerSecond);
    uint32_t GetSampleRate() const;
    void SetChannelCodes(std::vector<uint32_t> codes);
    /// The next reports answer these, in order; afterwards true.
    void ScriptProgressAnswers(std::vector<bool> answers);
    std::vector<ProgressReport> GetProgressReports() const;

    void SetFramesPerSecond(uint32_t framesPerSecond);
    uint32_t GetMasterChannels() const;
    std::u16string GetXMPPacket() const;
    void SetXMPPacket(const std::u16string& packet);
    /// The track at a 1-based index, made on first use (as the edit side does).
    MemoryTrack& Track(uint32_t index);
    /// Null when there is none.
    MemoryTrack* FindTrack(uint32_t index) const;
    size_t GetTrackCount() const;
    /// Null when the entry was never written.
    MemoryFileEntry* FindFileEntry(uint32_t index) const;
    MemoryVideoTrack& VideoTrack() { return video_; }

private:
    friend class MemoryEditSession;
    friend class MemoryQuerySession;
    bool Report(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description);

    mutable std::mutex mutex_;
    uint32_t sampleRate_ = 0;
    uint32_t framesPerSecond_ = 0;
    uint32_t masterChannels_ = 0;
    MemoryString xmp_{u""};
    std::map<uint32_t, std::unique_ptr<MemoryTrack>> tracks_;
    std::map<uint32_t, std::unique_ptr<MemoryFileEntry>> files_;
    MemoryVideoTrack video_;
    MemoryString name_{u""};
    MemoryChannelList channels_;
    std::deque<bool> answers_;
    std::vector<ProgressReport> reports_;
    MemoryEditSession edit_{*this};
    MemoryQuerySession query_{*this};
};

namespace testing {
/// The sum of the uses of every live session object.
int64_t GetLiveUseCount();
}  // namespace testing

}  // namespace tbses

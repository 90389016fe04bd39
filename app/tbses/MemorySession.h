#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tbses/Session.h"

// The in-memory multitrack session. Each object answers its edit and its query interface from
// the same state, so what the read side of a translation writes is what the write side reads.
// Objects belong to their session (no use may outlive it) and are used by one thread at a
// time; only the session's own values and progress are locked.
namespace tbses {

/// The test switches of one session, shared by all its objects.
struct SessionControls {
    std::atomic<bool> logging{false};
    std::atomic<bool> anyNull{false};
    std::atomic<bool> videoTrackHidden{false};
    /// Uses taken on the session's objects and not given back; an object that dies holding
    /// uses leaves them here, so a leak shows while the session lives.
    std::atomic<int64_t> uses{0};
    /// The part of `uses` that objects still held when they died.
    std::atomic<int64_t> usesAtDestruction{0};
    std::mutex mutex;
    std::set<std::string> nullGetters;
    /// `getter` is "Interface::Operation"; a control names it so or by the operation alone.
    bool IsNull(const char* getter);
};

/// Use counting of every session object: counted per object, per session (when it has
/// controls) and over the process, so tests can compare against a baseline. A release below
/// zero throws std::logic_error.
class CountedObject {
public:
    explicit CountedObject(SessionControls* controls = nullptr) : controls_(controls) {}
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;
    virtual ~CountedObject();
    void AddUseCount();
    void ReleaseUseCount();
    int32_t GetUseCount() const { return uses_.load(); }
    /// The most uses held at once so far (shows that an object was held at all).
    int32_t GetPeakUseCount() const { return peak_.load(); }

protected:
    SessionControls* const controls_;

private:
    std::atomic<int32_t> uses_{0};
    std::atomic<int32_t> peak_{0};
};

/// A session object: counted, with its call log and the session's null-answer switch.
class SessionObject : public CountedObject {
public:
    explicit SessionObject(SessionControls* controls = nullptr) : CountedObject(controls) {}
    ~SessionObject() override;
    std::vector<std::string> GetCallLog() const;
    void ClearCallLog();

protected:
    /// Logs the getter; true when a control says it answers null.
    bool Refuses(const char* getter) const {
        if (!controls_) return false;
        Note(getter);
        return controls_->anyNull.load(std::memory_order_relaxed) && controls_->IsNull(getter);
    }
    /// `object`, or null when a control says the getter answers null.
    template <typename T>
    T* Answer(const char* getter, T* object) const {
        return Refuses(getter) ? nullptr : object;
    }
    /// The object in `slot`, made on first use; a refused getter makes nothing.
    template <typename T>
    T* AnswerMade(const char* getter, std::unique_ptr<T>& slot) {
        if (Refuses(getter)) return nullptr;
        if (!slot) slot = std::make_unique<T>(controls_);
        return slot.get();
    }
    /// Logs a call when the session's log is on; costs one flag test otherwise.
    template <typename... Args>
    void Note(const char* call, const Args&... args) const {
        if (controls_ && controls_->logging.load(std::memory_order_relaxed)) Record(Format(call, args...));
    }

private:
    template <typename... Args>
    static std::string Format(const char* call, const Args&... args) {
        std::ostringstream text;
        text << call << '(';
        const char* separator = "";
        ((text << separator << Show(args), separator = ", "), ...);
        (void)separator;
        text << ')';
        return text.str();
    }
    template <typename T>
    static const T& Show(const T& value) {
        return value;
    }
    static std::string Show(const char16_t* text);
    static int Show(bool value) { return value ? 1 : 0; }
    void Record(std::string entry) const;

    struct CallLog {
        std::mutex mutex;
        std::vector<std::string> entries;
    };
    /// The log, made on the first entry: a session holds many objects and few ever log.
    CallLog& Log() const;

    mutable std::atomic<CallLog*> log_{nullptr};
};

#define TBSES_COUNTED                         \
    void AddUse() override { AddUseCount(); } \
    void ReleaseUse() override { ReleaseUseCount(); }

/// A host string; its data is null until a text is set.
class MemoryString : public IQueryString, public CountedObject {
public:
    explicit MemoryString(SessionControls* controls = nullptr) : CountedObject(controls) {}
    TBSES_COUNTED
    uint32_t GetLength() const override { return text_ ? static_cast<uint32_t>(text_->size()) : 0; }
    const char16_t* GetData() const override { return text_ ? text_->c_str() : nullptr; }
    /// A null text takes the data away.
    void SetText(const char16_t* text);
    void SetText(std::u16string text) { text_ = std::move(text); }
    bool HasText() const { return text_.has_value(); }
    std::u16string Text() const { return text_.value_or(std::u16string()); }

private:
    std::optional<std::u16string> text_;
};

/// The channel layout: the session's one channel value, which the master setting writes.
class MemoryChannelList : public IQueryChannelList, public CountedObject {
public:
    using CountedObject::CountedObject;
    TBSES_COUNTED
    uint32_t GetCount() const override;
    uint32_t GetCode(uint32_t index) const override;
    void SetCodes(std::vector<uint32_t> codes);
    std::vector<uint32_t> GetCodes() const;

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> codes_;
};

struct LaneKey {
    float value = 0;
    int64_t frame = 0;
    bool hold = false;
    bool second = false;
    bool operator==(const LaneKey&) const = default;
};

class MemoryLane : public IEditLane, public IQueryLane, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetCurve(bool curve) override;
    void AddKey(float value, int64_t frame, bool hold, bool second) override;
    uint32_t GetKeyCount() const override;
    bool GetCurve() const override;
    bool GetKey(uint32_t index, float& value, int64_t& frame, bool& hold, bool& second) const override;
    const std::vector<LaneKey>& Keys() const { return keys_; }

private:
    bool curve_ = false;
    std::vector<LaneKey> keys_;
};

/// The body of every component; `Edit` and `Query` are the interfaces it answers.
template <typename Edit, typename Query>
class BasicComponent : public Edit, public Query, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetEffectId(const char16_t* id) override;
    void SetDisplayName(const char16_t* name) override;
    void SetParameter(uint32_t index, float value) override;
    IEditLane* GetParameterLane(uint32_t index) override;
    void SetFilterState(const uint8_t* data, uint32_t size) override;
    void SetInstanceId(const char16_t* id) override;
    void SetActive(bool active) override;
    IQueryString* GetEffectId() const override;
    IQueryString* GetDisplayName() const override;
    bool GetParameter(uint32_t index, float& value) const override;
    IQueryLane* GetParameterLane(uint32_t index) const override;
    int32_t GetStateSize() const override;
    bool CopyState(uint8_t* buffer, int32_t size) const override;
    bool IsActive() const override;
    IQueryString* GetInstanceId() const override;

    const std::map<uint32_t, float>& Parameters() const { return values; }
    /// Null when the parameter has no lane.
    MemoryLane* FindLane(uint32_t index) const;

    mutable MemoryString effectId{controls_};
    mutable MemoryString displayName{controls_};
    mutable MemoryString instanceId{controls_};
    std::map<uint32_t, float> values;
    std::map<uint32_t, std::unique_ptr<MemoryLane>> lanes;
    std::vector<uint8_t> state;
    bool active = false;
};

using MemoryComponent = BasicComponent<IEditAudioComponent, IQueryAudioComponent>;

class MemorySendParameters : public BasicComponent<IEditSendParameters, IQuerySendParameters> {
public:
    using BasicComponent::BasicComponent;
    void SetFlag(bool on) override;
    bool GetFlag() const override;
    bool flag = false;
};

class MemoryRackEffect : public IEditRackEffect, public IQueryRackEffect, public SessionObject {
public:
    explicit MemoryRackEffect(SessionControls* controls = nullptr)
        : SessionObject(controls), component(controls) {}
    TBSES_COUNTED
    void SetPosition(uint32_t value) override;
    void SetBypass(bool value) override;
    IEditAudioComponent* GetComponent() override;
    void SetInputChannel(int32_t index, int32_t channel) override;
    void SetOutputChannel(int32_t index, int32_t channel) override;
    void SetFilterText(const char16_t* text) override;
    bool IsBypassed() const override;
    IQueryAudioComponent* GetComponent() const override;
    uint32_t GetPosition() const override;
    int32_t GetInputChannel(int32_t index) const override;
    int32_t GetOutputChannel(int32_t index) const override;
    IQueryString* GetFilterText() const override;

    uint32_t position = 0;
    bool bypass = false;
    mutable MemoryComponent component;
    std::map<int32_t, int32_t> inputs;
    std::map<int32_t, int32_t> outputs;
    mutable MemoryString filterText{controls_};
};

class MemoryEffectsRack : public IEditEffectsRack, public IQueryEffectsRack, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetPreFader(bool value) override;
    IEditRackEffect* AddRackEffect() override;
    bool IsPreFader() const override;
    uint32_t GetEffectCount() const override;
    IQueryRackEffect* GetEffect(uint32_t index) const override;

    bool preFader = false;
    std::vector<std::unique_ptr<MemoryRackEffect>> effects;
};

class MemoryFade : public IEditFade, public IQueryFade, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetStart(int64_t frame) override;
    void SetEnd(int64_t frame) override;
    void SetConstantPower(bool value) override;
    void SetCurveType(int32_t type) override;
    void SetCurveOption(int32_t option) override;
    int64_t GetStart() const override { return start; }
    int64_t GetEnd() const override { return end; }
    int32_t GetCurveType() const override { return curveType; }
    bool IsConstantPower() const override { return constantPower; }
    int32_t GetCurveOption() const override { return curveOption; }

    int64_t start = 0;
    int64_t end = 0;
    bool constantPower = false;
    int32_t curveType = 0;
    int32_t curveOption = 0;
};

class MemoryStretch : public IEditStretch, public IQueryStretch, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetMode(int32_t value) override;
    void SetRatio(double value) override;
    int32_t GetMode() const override { return mode; }
    double GetRatio() const override { return ratio; }

    int32_t mode = 0;
    double ratio = 1.0;
};

class MemoryAdjustments : public IEditAdjustments, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetText(const char16_t* json) override;
    mutable MemoryString text{controls_};
};

/// The body that audio and video clips share.
template <typename Edit, typename Query>
class BasicClip : public Edit, public Query, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetFileIndex(uint32_t value) override;
    void SetSourceOffset(int64_t frames) override;
    void SetDuration(int64_t frames) override;
    void SetStart(int64_t frames) override;
    void SetColorHue(double hue) override;
    void SetOption(int32_t value) override;
    void SetName(const char16_t* value) override;
    void SetIndex(uint32_t value) override;
    void SetFlag(bool value) override;
    void SetStackingOrder(int32_t value) override;
    uint32_t GetFileIndex() const override { return fileIndex; }
    int64_t GetStart() const override { return start; }
    double GetColorHue() const override { return colorHue; }
    IQueryString* GetName() const override;
    int64_t GetSourceOffset() const override { return sourceOffset; }
    int64_t GetDuration() const override { return duration; }
    uint32_t GetIndex() const override { return index; }
    int32_t GetStackingOrder() const override { return stackingOrder; }
    int32_t GetOption() const override { return option; }
    bool GetFlag() const override { return flag; }

    uint32_t fileIndex = 0;
    int64_t sourceOffset = 0;
    int64_t duration = 0;
    int64_t start = 0;
    double colorHue = 0.0;
    int32_t option = 0;
    mutable MemoryString name{controls_};
    uint32_t index = 0;
    bool flag = false;
    int32_t stackingOrder = 0;
};

/// An active-automation selection: a position and a parameter.
struct AutomationSelection {
    int32_t position = 0;
    int32_t parameter = 0;
    bool operator==(const AutomationSelection&) const = default;
};

class MemoryClip : public BasicClip<IEditAudioClip, IQueryAudioClip> {
public:
    using BasicClip::BasicClip;
    void SetChannelSource(uint32_t channel, uint32_t sourceChannel) override;
    IEditStretch* GetStretch() override;
    IEditEffectsRack* GetEffectsRack() override;
    IEditAudioComponent* GetVolume() override;
    IEditAudioComponent* GetState() override;
    IEditAudioComponent* GetPanner() override;
    IEditAdjustments* GetAdjustments() override;
    IEditFade* GetFadeIn() override;
    IEditFade* GetFadeOut() override;
    void SetFadeInPartner(uint32_t clipIndex) override;
    void SetFadeOutPartner(uint32_t clipIndex) override;
    void SetActiveAutomation(int32_t position, int32_t parameter) override;

    IQueryAudioComponent* GetVolume() const override;
    IQueryAudioComponent* GetPanner() const override;
    IQueryEffectsRack* GetEffectsRack() const override;
    IQueryFade* GetFadeIn() const override;
    IQueryFade* GetFadeOut() const override;
    int32_t GetFadeInPartner() const override { return fadeInPartner; }
    int32_t GetFadeOutPartner() const override { return fadeOutPartner; }
    uint32_t GetChannelCount() const override;
    int32_t GetSourceChannel(uint32_t channel) const override;
    IQueryAudioComponent* GetState() const override;
    IQueryStretch* GetStretch() const override;
    IQueryString* GetAdjustments() const override;
    bool GetActiveAutomation(int32_t& position, int32_t& parameter) const override;

    std::map<uint32_t, uint32_t> channelSources;
    std::unique_ptr<MemoryStretch> stretch;
    std::unique_ptr<MemoryEffectsRack> rack;
    std::unique_ptr<MemoryComponent> volume;
    std::unique_ptr<MemoryComponent> clipState;
    std::unique_ptr<MemoryComponent> panner;
    std::unique_ptr<MemoryAdjustments> adjustments;
    std::unique_ptr<MemoryFade> fadeIn;
    std::unique_ptr<MemoryFade> fadeOut;
    int32_t fadeInPartner = -1;
    int32_t fadeOutPartner = -1;
    std::optional<AutomationSelection> activeAutomation;
};

class MemoryChannelRouting : public IEditChannelRouting, public IQueryChannelRouting, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetOutputChannel(uint32_t channel, uint32_t output) override;
    int32_t GetOutputChannel(uint32_t channel) const override;
    /// Source channel → output channel.
    std::map<uint32_t, uint32_t> outputs;
};

class MemorySend : public IEditSend, public IQuerySend, public SessionObject {
public:
    explicit MemorySend(SessionControls* controls = nullptr)
        : SessionObject(controls), parameters(controls), panTarget(controls) {}
    TBSES_COUNTED
    void SetPosition(uint32_t value) override;
    void SetTarget(uint32_t value) override;
    void SetPreFader(bool value) override;
    void SetEnabled(bool value) override;
    IEditSendParameters* GetParameters() override;
    IEditAudioComponent* GetPanTarget() override;
    uint32_t GetPosition() const override { return position; }
    uint32_t GetTarget() const override { return target; }
    bool IsPreFader() const override { return preFader; }
    bool IsEnabled() const override { return enabled; }
    IQuerySendParameters* GetParameters() const override;
    IQueryAudioComponent* GetPanTarget() const override;

    uint32_t position = 0;
    uint32_t target = 0;
    bool preFader = false;
    bool enabled = false;
    mutable MemorySendParameters parameters;
    mutable MemoryComponent panTarget;
};

class MemorySendContainer : public IEditSendContainer, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    IEditSend* NewSend() override;
    std::vector<std::unique_ptr<MemorySend>> sends;
};

class MemoryTrack : public IEditAudioTrack, public IQueryAudioTrack, public SessionObject {
public:
    explicit MemoryTrack(SessionControls* controls = nullptr)
        : SessionObject(controls), sendContainer(controls) {}
    TBSES_COUNTED
    void SetIndex(uint32_t value) override;
    void SetType(uint32_t value) override;
    void SetTargeted(bool value) override;
    void SetSplit(bool value) override;
    void SetName(const char16_t* value) override;
    void SetHeight(int32_t value) override;
    void SetChannelCount(uint32_t value) override;
    void SetState(uint32_t which, bool on) override;
    void SetOutput(uint32_t value) override;
    void SetMode(uint32_t value) override;
    void SetKeyframesShown(bool value) override;
    IEditAudioClip* NewClip(uint32_t clipIndex) override;
    IEditEffectsRack* GetEffectsRack() override;
    IEditAudioComponent* GetVolume() override;
    IEditAudioComponent* GetOnOff() override;
    IEditAudioComponent* GetPanner() override;
    IEditSendContainer* GetSends() override;
    void SetActiveAutomation(int32_t position, int32_t parameter) override;
    void SetCollapsed(bool value) override;
    IEditAudioComponent* GetExtraEffect() override;
    IEditChannelRouting* GetChannelRouting() override;

    uint32_t GetId() const override { return index; }
    uint32_t GetKind() const override { return type; }
    bool IsTargeted() const override { return targeted; }
    IQueryString* GetName() const override;
    int32_t GetHeight() const override { return height; }
    bool IsCollapsed() const override { return collapsed; }
    uint32_t GetChannelCount() const override { return channelCount; }
    bool GetState(uint32_t which) const override { return which < 2 && states[which]; }
    uint32_t GetOutputTargetId() const override { return output; }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(clips.size()); }
    IQueryAudioClip* GetClip(uint32_t at) const override;
    IQueryAudioComponent* GetVolume() const override;
    IQueryAudioComponent* GetOnOff() const override;
    IQueryAudioComponent* GetPanner() const override;
    uint32_t GetMode() const override { return mode; }
    IQueryChannelRouting* GetChannelRouting() const override;
    IQueryEffectsRack* GetEffectsRack() const override;
    IQueryAudioComponent* GetExtraEffect() const override;
    bool IsSplit() const override { return split; }
    bool GetKeyframesShown() const override { return keyframesShown; }
    uint32_t GetSendCount() const override { return static_cast<uint32_t>(sendContainer.sends.size()); }
    IQuerySend* GetSend(uint32_t at) const override;
    bool GetActiveAutomation(int32_t& position, int32_t& parameter) const override;

    uint32_t index = 0;
    uint32_t type = 1;
    bool targeted = false;
    bool split = false;
    mutable MemoryString name{controls_};
    int32_t height = 0;
    bool collapsed = false;
    uint32_t channelCount = 0;
    bool states[2] = {false, false};
    uint32_t output = 0;
    uint32_t mode = 0;
    bool keyframesShown = false;
    std::vector<std::unique_ptr<MemoryClip>> clips;
    std::unique_ptr<MemoryEffectsRack> rack;
    std::unique_ptr<MemoryComponent> volume;
    std::unique_ptr<MemoryComponent> onOff;
    std::unique_ptr<MemoryComponent> panner;
    std::unique_ptr<MemoryComponent> extraEffect;
    std::unique_ptr<MemoryChannelRouting> routing;
    MemorySendContainer sendContainer;
    std::optional<AutomationSelection> activeAutomation;
};

class MemoryFile : public IEditFile, public IQueryFile, public SessionObject {
public:
    MemoryFile(SessionControls* controls, uint32_t fileId) : SessionObject(controls), id(fileId) {}
    TBSES_COUNTED
    void SetPath(const char16_t* value) override;
    void SetTypeId(const char16_t* value) override;
    void SetPrivateData(const char16_t* value) override;
    uint32_t GetId() const override { return id; }
    IQueryString* GetPath() const override;
    IQueryString* GetPrivateData() const override;
    IQueryString* GetTypeId() const override;

    uint32_t id;
    mutable MemoryString path{controls_};
    mutable MemoryString typeId{controls_};
    mutable MemoryString privateData{controls_};
};

class MemoryVideoSettings : public IEditVideoSettings, public IQueryVideoFormat, public SessionObject {
public:
    using SessionObject::SessionObject;
    TBSES_COUNTED
    void SetFrameRate(int64_t numerator, int64_t denominator) override;
    void SetFrameSize(int32_t width, int32_t height) override;
    void SetFieldOrder(int32_t order) override;
    void SetPixelAspect(uint32_t numerator, uint32_t denominator) override;
    uint32_t GetRateNumerator() const override { return static_cast<uint32_t>(rateNumerator); }
    uint32_t GetRateDenominator() const override { return static_cast<uint32_t>(rateDenominator); }
    uint32_t GetWidth() const override { return static_cast<uint32_t>(width); }
    uint32_t GetHeight() const override { return static_cast<uint32_t>(height); }
    uint32_t GetPixelAspectNumerator() const override { return pixelAspectNumerator; }
    uint32_t GetPixelAspectDenominator() const override { return pixelAspectDenominator; }
    uint32_t GetFieldOrder() const override { return static_cast<uint32_t>(fieldOrder); }

    int64_t rateNumerator = 0;
    int64_t rateDenominator = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fieldOrder = 0;
    uint32_t pixelAspectNumerator = 1;
    uint32_t pixelAspectDenominator = 1;
};

class MemoryVideoClip : public BasicClip<IEditVideoClip, IQueryVideoClip> {
public:
    using BasicClip::BasicClip;
    void SetWholeSequence(bool whole) override;
    IEditVideoSettings* GetVideoSettings() override;
    void SetSwitch(bool value) override;
    /// Null until the edit side made the settings.
    IQueryVideoFormat* GetVideoFormat() const override;
    bool GetSwitch() const override { return on; }
    bool IsWholeSequence() const override { return wholeSequence; }

    bool wholeSequence = false;
    bool on = false;
    std::unique_ptr<MemoryVideoSettings> settings;
};

class MemoryVideoTrack : public IEditVideoTrack, public IQueryVideoTrack, public SessionObject {
public:
    static constexpr uint32_t kMaxVideoClips = 65536;
    using SessionObject::SessionObject;
    TBSES_COUNTED
    IEditVideoClip* GetClip(uint32_t index) override;
    void SetName(const char16_t* value) override;
    void SetTargeted(bool value) override;
    void SetHeight(int32_t value) override;
    void SetCollapsed(bool value) override;
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(clips.size()); }
    IQueryVideoClip* GetClip(uint32_t index) const override;
    bool IsTargeted() const override { return targeted; }
    IQueryString* GetName() const override;
    int32_t GetHeight() const override { return height; }
    bool IsCollapsed() const override { return collapsed; }

    std::vector<std::unique_ptr<MemoryVideoClip>> clips;
    mutable MemoryString name{controls_};
    bool targeted = false;
    int32_t height = 0;
    bool collapsed = false;
};

#undef TBSES_COUNTED

class MemorySession;

/// The edit side of a MemorySession.
class MemoryEditSession : public IEditSession, public SessionObject {
public:
    MemoryEditSession(MemorySession& model, SessionControls* controls)
        : SessionObject(controls), model_(model) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    void SetSampleRate(int64_t samplesPerSecond) override;
    void SetDuration(int64_t frames) override;
    void SetBitDepth(uint32_t bits) override;
    IEditFile* GetFile(uint32_t index) override;
    void SetSelection(int64_t start, int64_t length) override;
    void SetCurrentTime(int64_t frame) override;
    void SetTimeDisplayFormat(int32_t format, uint32_t framesPerSecond, bool flagA, bool flagB,
                              int32_t reserved) override;
    void SetPanLaw(bool enabled, double decibels) override;
    void SetZeroPoint(int64_t frame) override;
    void SetMetadata(const char16_t* packet) override;
    /// lane = gain × 0.5 (not the identity, so a missing or misplaced mapping shows).
    float MapGain(float gain) const override { return gain * 0.5f; }
    void SetMasterChannels(uint32_t setting) override;
    IEditAudioTrack* GetAudioTrack(uint32_t index) override;
    IEditVideoTrack* GetVideoTrack(uint32_t index) override;
    bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags,
                        const char16_t* description) override;

private:
    MemorySession& model_;
};

/// The query side of a MemorySession.
class MemoryQuerySession : public IQuerySession, public SessionObject {
public:
    MemoryQuerySession(MemorySession& model, SessionControls* controls)
        : SessionObject(controls), model_(model) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    IQueryString* GetName() const override;
    uint32_t GetSampleRate() const override;
    uint32_t GetVideoTrackCount() const override;
    IQueryVideoTrack* GetVideoTrack(uint32_t index) const override;
    uint32_t GetAudioTrackCount() const override;
    IQueryAudioTrack* GetAudioTrack(uint32_t index) const override;
    void GetSelection(int64_t& start, int64_t& length) const override;
    void GetCurrentTime(int64_t& frame) const override;
    void GetZeroPoint(int64_t& frame) const override;
    IQueryString* GetMetadata() const override;
    /// gain = lane × 2, the inverse of the edit side.
    float MapGain(float value) const override { return value * 2.0f; }
    IQueryChannelList* GetChannelLayout() const override;
    uint32_t GetFramesPerSecond() const override { return GetSampleRate(); }
    uint32_t GetFileCount() const override;
    IQueryFile* GetFile(uint32_t index) const override;
    bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags,
                        const char16_t* description) override;
    int64_t GetDuration() const override;
    uint32_t GetBitDepth() const override;
    void GetTimeDisplayFormat(int32_t& format, uint32_t& framesPerSecond, bool& flagA,
                              bool& flagB) const override;
    void GetPanLaw(bool& enabled, double& decibels) const override;
    uint32_t GetMasterChannels() const override;

private:
    MemorySession& model_;
};

/// A progress report as the session received it.
struct ProgressReport {
    int32_t numerator = 0;
    int32_t denominator = 0;
    int32_t flags = 0;
    std::u16string description;
    bool operator==(const ProgressReport&) const = default;
};

/// The time ruler's format as the edit side set it.
struct TimeDisplayFormat {
    int32_t format = 0;
    uint32_t framesPerSecond = 0;
    bool flagA = false;
    bool flagB = false;
    int32_t reserved = 0;
};

/// The in-memory session: one model that the edit and the query side both answer from.
/// Progress answers are scripted (true unless a script says otherwise).
class MemorySession {
public:
    MemorySession();
    ~MemorySession();
    MemorySession(const MemorySession&) = delete;
    MemorySession& operator=(const MemorySession&) = delete;

    /// The sides, held for the caller.
    tbsdk::InterfacePtr<IEditSession> Edit();
    tbsdk::InterfacePtr<IQuerySession> Query();
    MemoryEditSession& EditSide() { return edit_; }
    MemoryQuerySession& QuerySide() { return query_; }

    /// The session's name (the application gives it; no translation writes it).
    void SetName(const std::u16string& name);
    /// The same value as the edit side's SetSampleRate.
    void SetSampleRate(uint32_t samplesPerSecond);
    uint32_t GetSampleRate() const;
    /// Writes the channel layout directly (the value the master setting writes).
    void SetChannelCodes(std::vector<uint32_t> codes);
    /// The next reports answer these, in order; afterwards true.
    void ScriptProgressAnswers(std::vector<bool> answers);
    std::vector<ProgressReport> GetProgressReports() const;

    /// The track at a 1-based index, made on first use (as the edit side does).
    MemoryTrack& Track(uint32_t index);
    /// Null when there is none.
    MemoryTrack* FindTrack(uint32_t index) const;
    size_t GetTrackCount() const;
    /// Null when the file was never made.
    MemoryFile* FindFile(uint32_t id) const;
    MemoryVideoTrack& VideoTrack() { return video_; }
    SessionControls& Controls() { return controls_; }
    const SessionControls& Controls() const { return controls_; }

private:
    friend class MemoryEditSession;
    friend class MemoryQuerySession;
    friend struct SessionDumper;
    bool Report(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description);

    SessionControls controls_;
    mutable std::mutex mutex_;
    // Samples per second; the session's frames are sample frames, so also its frames per second.
    int64_t sampleRate_ = 0;
    int64_t duration_ = 0;
    uint32_t bitDepth_ = 0;
    int64_t selectionStart_ = 0;
    int64_t selectionLength_ = 0;
    int64_t currentTime_ = 0;
    int64_t zeroPoint_ = 0;
    TimeDisplayFormat timeDisplay_;
    bool panLawEnabled_ = false;
    double panLawDecibels_ = 0.0;
    MemoryString metadata_{&controls_};
    std::map<uint32_t, std::unique_ptr<MemoryTrack>> tracks_;
    std::map<uint32_t, std::unique_ptr<MemoryFile>> files_;
    MemoryVideoTrack video_{&controls_};
    MemoryString name_{&controls_};
    MemoryChannelList channels_{&controls_};
    std::deque<bool> answers_;
    std::vector<ProgressReport> reports_;
    MemoryEditSession edit_{*this, &controls_};
    MemoryQuerySession query_{*this, &controls_};
};

/// Session test controls; the library never calls them.
namespace testing {
/// The uses taken on session objects over the process and not given back, including those
/// that objects still held when they died.
int64_t GetLiveUseCount();
/// The uses taken on this session's objects and not given back, including those its objects
/// still held when they died: 0 once every holder released. Check it while the session lives.
int64_t GetUsesHeld(const MemorySession& session);
/// The uses this session's objects still held when they died.
int64_t GetUsesHeldAtDestruction(const MemorySession& session);
/// Makes a getter of this session answer null: "IEditAudioClip::GetPanner" names one
/// interface's getter, "GetPanner" every getter of that name.
void AnswerNull(MemorySession& session, const std::string& getter);
void ClearNullAnswers(MemorySession& session);
/// Makes the query side answer no video track (the session always has one otherwise).
void HideVideoTrack(MemorySession& session, bool hidden);
/// Turns the per-object call logs of this session on or off (off by default).
void SetCallLogging(MemorySession& session, bool on);
/// The calls logged on one session object, as "Operation(arguments)".
std::vector<std::string> GetCallLog(const tbsdk::ICounted* object);
/// The whole session as JSON text (stable key order), for snapshot tests.
std::string DumpSession(const MemorySession& session);
}  // namespace testing

}  // namespace tbses

#include "tbses/MemorySession.h"

#include <iterator>
#include <stdexcept>

namespace tbses {
namespace {

std::atomic<int64_t>& LiveUses() {
    static std::atomic<int64_t> uses{0};
    return uses;
}

}  // namespace

CountedObject::CountedObject() = default;
CountedObject::~CountedObject() { LiveUses().fetch_sub(uses_.load()); }

void CountedObject::AddUseCount() {
    uses_.fetch_add(1);
    LiveUses().fetch_add(1);
}

void CountedObject::ReleaseUseCount() {
    int32_t current = uses_.load();
    do {
        if (current <= 0) throw std::logic_error("tbses: a use released that was never taken");
    } while (!uses_.compare_exchange_weak(current, current - 1));
    LiveUses().fetch_sub(1);
}

uint32_t MemoryChannelList::GetCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(codes_.size());
}

uint32_t MemoryChannelList::GetCode(uint32_t index) const {
    std::lock_guard lock(mutex_);
    return index < codes_.size() ? codes_[index] : 0;
}

void MemoryChannelList::SetCodes(std::vector<uint32_t> codes) {
    std::lock_guard lock(mutex_);
    codes_ = std::move(codes);
}

bool MemoryLane::GetKey(uint32_t index, float& value, int64_t& frame, bool& hold, bool& second) const {
    if (index >= keys_.size()) return false;
    const LaneKey& key = keys_[index];
    value = key.value, frame = key.frame, hold = key.hold, second = key.second;
    return true;
}

IEditLane* MemoryComponent::GetParameterLane(uint32_t index) {
    auto& lane = lanes_[index];
    if (!lane) lane = std::make_unique<MemoryLane>();
    return HandOut(lane.get());
}

bool MemoryComponent::GetParameter(uint32_t index, float& value) const {
    auto found = values_.find(index);
    if (found == values_.end()) return false;
    value = found->second;
    return true;
}

IQueryLane* MemoryComponent::GetParameterLane(uint32_t index) const {
    auto found = lanes_.find(index);
    return found == lanes_.end() ? nullptr : HandOut(found->second.get());
}

IEditAudioComponent* MemoryEffectRack::GetComponent(uint32_t slot) {
    auto& component = slots_[slot];
    if (!component) component = std::make_unique<MemoryComponent>();
    return HandOut(component.get());
}

MemoryComponent* MemoryEffectRack::Slot(uint32_t slot) const {
    auto found = slots_.find(slot);
    return found == slots_.end() ? nullptr : found->second.get();
}

IEditSend* MemorySendContainer::NewSend() {
    sends_.push_back(std::make_unique<MemorySend>());
    return HandOut(sends_.back().get());
}

int32_t MemoryChannelRouting::GetOutputChannel(uint32_t channel) const {
    auto found = outputs.find(channel);
    return found == outputs.end() ? -1 : static_cast<int32_t>(found->second);
}

IEditClip* MemoryTrack::NewClip(uint32_t clipIndex) {
    MemoryClip& clip = AddClip();
    clip.index = clipIndex;
    return HandOut(&clip);
}

MemoryClip& MemoryTrack::AddClip() {
    clips.push_back(std::make_unique<MemoryClip>());
    return *clips.back();
}

namespace {
template <typename T>
T* Ensure(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return slot.get();
}
}  // namespace

IEditLane* MemoryTrack::GetVolumeLane() { return HandOut(Ensure(volume)); }
IEditLane* MemoryTrack::GetOnOffLane() { return HandOut(Ensure(onOff)); }
IEditAudioComponent* MemoryTrack::GetPanner() { return HandOut(Ensure(panner)); }

IEditVideoClip* MemoryVideoTrack::GetClip(uint32_t index) {
    // Clips are made in index order; an index past the end makes the ones before it too.
    while (clips.size() <= index) clips.push_back(std::make_unique<MemoryVideoClip>());
    return HandOut(clips[index].get());
}

void MemoryEditSession::SetSampleRate(uint32_t samplesPerSecond) { model_.SetSampleRate(samplesPerSecond); }
bool MemoryEditSession::ReportProgress(int32_t n, int32_t d, int32_t flags, const char16_t* text) {
    return model_.Report(n, d, flags, text);
}

IQueryString* MemoryQuerySession::GetName() const {
    std::lock_guard lock(model_.mutex_);
    model_.name_.AddUse();
    return &model_.name_;
}
uint32_t MemoryQuerySession::GetSampleRate() const { return model_.GetSampleRate(); }

void MemoryEditSession::SetMasterChannels(uint32_t setting) {
    std::lock_guard lock(model_.mutex_);
    model_.masterChannels_ = setting;
}
IEditAudioTrack* MemoryEditSession::GetTrack(uint32_t index) {
    if (index == 0) return nullptr;  // session track indices start at 1
    return HandOut(&model_.Track(index));
}
IEditFileEntry* MemoryEditSession::GetFileEntry(uint32_t index) {
    std::lock_guard lock(model_.mutex_);
    auto& entry = model_.files_[index];
    if (!entry) entry = std::make_unique<MemoryFileEntry>();
    return HandOut(entry.get());
}
IEditVideoTrack* MemoryEditSession::GetVideoTrack(uint32_t index) { return index == 0 ? HandOut(&model_.video_) : nullptr; }
void MemoryEditSession::SetXMPPacket(const char16_t* packet) { model_.SetXMPPacket(TextOf(packet)); }

uint32_t MemoryQuerySession::GetFramesPerSecond() const {
    std::lock_guard lock(model_.mutex_);
    return model_.framesPerSecond_;
}
uint32_t MemoryQuerySession::GetTrackCount() const { return static_cast<uint32_t>(model_.GetTrackCount()); }
IQueryAudioTrack* MemoryQuerySession::GetTrack(uint32_t index) const {
    std::lock_guard lock(model_.mutex_);
    if (index >= model_.tracks_.size()) return nullptr;
    return HandOut(std::next(model_.tracks_.begin(), index)->second.get());
}
IQueryVideoTrack* MemoryQuerySession::GetVideoTrack(uint32_t index) const {
    return index == 0 ? HandOut(&model_.video_) : nullptr;
}
IQueryString* MemoryQuerySession::GetXMPPacket() const {
    std::lock_guard lock(model_.mutex_);
    return HandOut(&model_.xmp_);
}
IQueryChannelList* MemoryQuerySession::GetChannelLayout() const {
    model_.channels_.AddUse();
    return &model_.channels_;
}
bool MemoryQuerySession::ReportProgress(int32_t n, int32_t d, int32_t flags, const char16_t* text) {
    return model_.Report(n, d, flags, text);
}

MemorySession::MemorySession() = default;
MemorySession::~MemorySession() = default;

tbsdk::InterfacePtr<IEditSession> MemorySession::Edit() { return tbsdk::InterfacePtr<IEditSession>::Share(&edit_); }
tbsdk::InterfacePtr<IQuerySession> MemorySession::Query() { return tbsdk::InterfacePtr<IQuerySession>::Share(&query_); }

void MemorySession::SetName(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    name_.SetText(name);
}

void MemorySession::SetSampleRate(uint32_t samplesPerSecond) {
    std::lock_guard lock(mutex_);
    sampleRate_ = samplesPerSecond;
}

uint32_t MemorySession::GetSampleRate() const {
    std::lock_guard lock(mutex_);
    return sampleRate_;
}

void MemorySession::SetChannelCodes(std::vector<uint32_t> codes) { channels_.SetCodes(std::move(codes)); }

void MemorySession::ScriptProgressAnswers(std::vector<bool> answers) {
    std::lock_guard lock(mutex_);
    answers_.assign(answers.begin(), answers.end());
}

std::vector<ProgressReport> MemorySession::GetProgressReports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

bool MemorySession::Report(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) {
    std::lock_guard lock(mutex_);
    reports_.push_back({numerator, denominator, flags, description ? std::u16string(description) : std::u16string()});
    if (answers_.empty()) return true;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void MemorySession::SetFramesPerSecond(uint32_t framesPerSecond) {
    std::lock_guard lock(mutex_);
    framesPerSecond_ = framesPerSecond;
}

uint32_t MemorySession::GetMasterChannels() const {
    std::lock_guard lock(mutex_);
    return masterChannels_;
}

std::u16string MemorySession::GetXMPPacket() const {
    std::lock_guard lock(mutex_);
    return TextOf(xmp_.GetData());
}

void MemorySession::SetXMPPacket(const std::u16string& packet) {
    std::lock_guard lock(mutex_);
    xmp_.SetText(packet);
}

MemoryTrack& MemorySession::Track(uint32_t index) {
    std::lock_guard lock(mutex_);
    auto& track = tracks_[index];
    if (!track) {
        track = std::make_unique<MemoryTrack>();
        track->index = index;
    }
    return *track;
}

MemoryTrack* MemorySession::FindTrack(uint32_t index) const {
    std::lock_guard lock(mutex_);
    auto found = tracks_.find(index);
    return found == tracks_.end() ? nullptr : found->second.get();
}

size_t MemorySession::GetTrackCount() const {
    std::lock_guard lock(mutex_);
    return tracks_.size();
}

MemoryFileEntry* MemorySession::FindFileEntry(uint32_t index) const {
    std::lock_guard lock(mutex_);
    auto found = files_.find(index);
    return found == files_.end() ? nullptr : found->second.get();
}

namespace testing {
int64_t GetLiveUseCount() { return LiveUses().load(); }
}  // namespace testing

}  // namespace tbses

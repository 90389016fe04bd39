#include "tbses/MemorySession.h"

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

namespace testing {
int64_t GetLiveUseCount() { return LiveUses().load(); }
}  // namespace testing

}  // namespace tbses

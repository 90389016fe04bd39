#pragma once

#include <atomic>
#include <deque>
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

class MemorySession;

/// The edit side of a MemorySession.
class MemoryEditSession : public IEditSession, public CountedObject {
public:
    explicit MemoryEditSession(MemorySession& model) : model_(model) {}
    void AddUse() override { AddUseCount(); }
    void ReleaseUse() override { ReleaseUseCount(); }
    void SetSampleRate(uint32_t samplesPerSecond) override;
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

private:
    friend class MemoryEditSession;
    friend class MemoryQuerySession;
    bool Report(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description);

    mutable std::mutex mutex_;
    uint32_t sampleRate_ = 0;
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

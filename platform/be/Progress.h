#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "be/InterfaceIDs.h"
#include "mf/Abort.h"
#include "qelcore/InterfaceRef.h"

namespace BE {

/// Progress of a long back-end operation, in nested phases.
class IProgress : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProgress;
    /// Opens a phase that covers `span` units of the enclosing phase and counts `total` steps.
    virtual void StartProgress(uint64_t span, uint64_t total) = 0;
    /// Sets the position within the open phase; answers true when the operation should stop.
    virtual bool UpdateProgress(uint64_t position) = 0;
    /// Closes the open phase; the enclosing phase advances by its span.
    virtual void EndProgress() = 0;
};

/// The back end's progress implementation: a phase stack that turns nested phases into one
/// monotone fraction in [0, 1] and hands it to NotifyProgress after every update and end.
/// Derived classes say where the fraction goes and whether to stop (GetAbort).
class ProgressImpl : public IProgress, public MF::IAbort {
public:
    ProgressImpl();
    ~ProgressImpl() override;

    void StartProgress(uint64_t span, uint64_t total) override;
    bool UpdateProgress(uint64_t position) override;
    void EndProgress() override;

    /// A reference to this object's UnknownBase.
    virtual operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>();
    /// Receives the fraction done.
    virtual void NotifyProgress(float fraction) = 0;

    /// The last fraction reported; the number of open phases.
    float GetFraction() const;
    size_t GetDepth() const;

private:
    struct Phase {
        double start;   // absolute fraction where the phase begins
        double width;   // absolute fraction the phase covers
        uint64_t total;
        uint64_t position;
        uint64_t span;  // units of the parent it covers
    };
    double Position(const Phase& phase) const;
    float Advance(double fraction);

    mutable std::mutex mutex_;
    std::vector<Phase> phases_;
    double fraction_ = 0.0;
};

namespace testing {

/// A progress that records its calls and fractions and can ask to stop after n notifications.
class RecordingProgress : public ProgressImpl {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    void NotifyProgress(float fraction) override;
    bool GetAbort() override;

    void StartProgress(uint64_t span, uint64_t total) override;
    bool UpdateProgress(uint64_t position) override;
    void EndProgress() override;

    /// "Start(8,2)", "Update(3)", "End()" in order.
    std::vector<std::string> GetCalls() const;
    std::vector<float> GetFractions() const;
    /// GetAbort answers true once `n` notifications have been made (0: never).
    void SetStopAfter(size_t n);
    void SetAbort(bool abort);

private:
    mutable std::mutex recordMutex_;
    std::vector<std::string> calls_;
    std::vector<float> fractions_;
    size_t stopAfter_ = 0;
    bool abort_ = false;
};

/// A new recording progress and a reference to its IProgress part.
std::shared_ptr<RecordingProgress> CreateRecordingProgress();

}  // namespace testing
}  // namespace BE

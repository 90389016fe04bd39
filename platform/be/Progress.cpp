/*
 * Turns nested phases of work into one fraction from 0 to 1. Starting a phase pushes a slice of
 * the enclosing one onto a stack, updates move within the top slice, and ending it pops it and
 * moves the parent on by the slice's span. Updates and ends made while a phase is open pass the
 * result to NotifyProgress, and an update then returns GetAbort. The recording class logs calls
 * and fractions under its own mutex around the same logic.
 */
#include "be/Progress.h"

#include <algorithm>
#include <string>

namespace BE {

ProgressImpl::ProgressImpl() = default;
ProgressImpl::~ProgressImpl() = default;

// Divides by the phase's total, which StartProgress keeps at 1 or more.
double ProgressImpl::Position(const Phase& phase) const {
    return phase.start + phase.width * (double(phase.position) / double(phase.total));
}

// Call with mutex_ held, since it changes fraction_.
float ProgressImpl::Advance(double fraction) {
    // Monotone: a phase that starts or ends never moves the fraction back.
    fraction_ = std::clamp(std::max(fraction_, fraction), 0.0, 1.0);
    return static_cast<float>(fraction_);
}

void ProgressImpl::StartProgress(uint64_t span, uint64_t total) {
    std::lock_guard lock(mutex_);
    // With no open phase, a one-unit parent covering 0 to 1 stands in, so an outermost span of 1
    // or more gets the full width.
    Phase parent = phases_.empty() ? Phase{0.0, 1.0, 1, 0, 1} : phases_.back();
    // A child can't reach past its parent's end: at position 8 of 10, a span of 5 covers only 2
    // units.
    const uint64_t room = parent.total - std::min(parent.position, parent.total);
    const uint64_t covered = std::min(span, room);
    phases_.push_back(Phase{Position(parent), parent.width * (double(covered) / double(parent.total)),
                            std::max<uint64_t>(total, 1), 0, span});
}

bool ProgressImpl::UpdateProgress(uint64_t position) {
    float fraction;
    {
        // The lock ends before NotifyProgress, so an override may call GetFraction or GetDepth
        // without deadlocking on this non-recursive mutex.
        std::lock_guard lock(mutex_);
        if (phases_.empty()) return false;
        Phase& phase = phases_.back();
        phase.position = std::min(position, phase.total);
        fraction = Advance(Position(phase));
    }
    NotifyProgress(fraction);
    return GetAbort();
}

void ProgressImpl::EndProgress() {
    float fraction;
    {
        std::lock_guard lock(mutex_);
        if (phases_.empty()) return;
        const Phase ended = phases_.back();
        phases_.pop_back();
        if (!phases_.empty()) {
            Phase& parent = phases_.back();
            // After Update(2) in a phase of 10, a child of span 4 runs from 0.2 to 0.6; ending it
            // puts the parent at 6, again 0.6, even if the child stopped early.
            parent.position = std::min(parent.position + ended.span, parent.total);
            fraction = Advance(Position(parent));
        } else {
            fraction = Advance(ended.start + ended.width);
        }
    }
    NotifyProgress(fraction);
}

ProgressImpl::operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>() {
    auto self = GetSharedFromThis();
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(self.get(), self);
}

float ProgressImpl::GetFraction() const {
    std::lock_guard lock(mutex_);
    return static_cast<float>(fraction_);
}

size_t ProgressImpl::GetDepth() const {
    std::lock_guard lock(mutex_);
    return phases_.size();
}

namespace testing {

void* RecordingProgress::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<IProgress, MF::IAbort>(this, iid);
}

void RecordingProgress::NotifyProgress(float fraction) {
    std::lock_guard lock(recordMutex_);
    fractions_.push_back(fraction);
}

bool RecordingProgress::GetAbort() {
    std::lock_guard lock(recordMutex_);
    // Notifications from EndProgress count too, and the current update is already recorded when
    // this runs. The limit stays reached, as fractions_ never shrinks.
    return abort_ || (stopAfter_ != 0 && fractions_.size() >= stopAfter_);
}

void RecordingProgress::StartProgress(uint64_t span, uint64_t total) {
    {
        std::lock_guard lock(recordMutex_);
        calls_.push_back("Start(" + std::to_string(span) + "," + std::to_string(total) + ")");
    }
    ProgressImpl::StartProgress(span, total);
}

bool RecordingProgress::UpdateProgress(uint64_t position) {
    {
        // Released before the base call, which comes back through NotifyProgress and GetAbort to
        // lock recordMutex_ again.
        std::lock_guard lock(recordMutex_);
        calls_.push_back("Update(" + std::to_string(position) + ")");
    }
    return ProgressImpl::UpdateProgress(position);
}

void RecordingProgress::EndProgress() {
    {
        std::lock_guard lock(recordMutex_);
        calls_.push_back("End()");
    }
    ProgressImpl::EndProgress();
}

std::vector<std::string> RecordingProgress::GetCalls() const {
    std::lock_guard lock(recordMutex_);
    return calls_;
}

std::vector<float> RecordingProgress::GetFractions() const {
    std::lock_guard lock(recordMutex_);
    return fractions_;
}

void RecordingProgress::SetStopAfter(size_t n) {
    std::lock_guard lock(recordMutex_);
    stopAfter_ = n;
}

void RecordingProgress::SetAbort(bool abort) {
    std::lock_guard lock(recordMutex_);
    abort_ = abort;
}

std::shared_ptr<RecordingProgress> CreateRecordingProgress() {
    return qelcore::classref::MakeObject<RecordingProgress>();
}

}  // namespace testing
}  // namespace BE

/*
 * Lets a plain callback stand behind the back end's progress interface. NotifyProgress hands the
 * callback a fraction and the current description, and a true answer is latched in an abort flag
 * that GetAbort reads. The callback and the description share one mutex, while the flag is atomic
 * and needs none.
 */
#include <tbs/project/ProgressAdapter.h>

#include <cmath>

namespace tbs::project {

ProgressAdapter::ProgressAdapter() = default;
ProgressAdapter::~ProgressAdapter() = default;

ProgressAdapter::operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>() {
    auto self = GetSharedFromThis();
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(self.get(), self);
}

void ProgressAdapter::NotifyProgress(float fraction) {
    ProgressFunction function;
    qelcore::UTF16String description;
    {
        // Both values are copied under the lock and the callback runs after its release, so a
        // callback that calls SetDescription does not deadlock on the mutex.
        std::lock_guard lock(mutex_);
        if (function_.empty()) return;
        function = function_;
        description = description_;
    }
    // NaN becomes 0 and values outside the range are cut to it: 1.7 gives 1, -0.2 gives 0.
    const float clamped = std::isnan(fraction) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, fraction));
    // A request to stop is kept: a later "go on" must not undo a cancel the back end has not seen yet.
    if (function(clamped, description)) abort_.store(true);
}

bool ProgressAdapter::GetAbort() { return abort_.load(); }

void ProgressAdapter::SetDescription(const qelcore::UTF16String& description) {
    std::lock_guard lock(mutex_);
    description_ = description;
}

void* ProgressAdapter::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<BE::IProgress, MF::IAbort, IProgressDescription>(this, iid);
}

void ProgressAdapter::SetProgressFunction(const ProgressFunction& function) {
    std::lock_guard lock(mutex_);
    function_ = function;
}

qelcore::classref::InterfaceRef<BE::IProgress> CreateProgressAdapter(const ProgressFunction& function) {
    auto adapter = qelcore::classref::MakeObject<ProgressAdapter>();
    if (!adapter) qelcore::config::DoThrowNullPtrException("tbs::project::ProgressAdapter");
    adapter->SetProgressFunction(function);
    return qelcore::classref::RefTo<BE::IProgress>(adapter);
}

}  // namespace tbs::project

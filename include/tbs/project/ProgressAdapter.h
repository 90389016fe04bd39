#pragma once

#include <atomic>
#include <mutex>

#include <boost/function.hpp>
#include <tbs/Export.h>
#include <tbs/project/IProgressDescription.h>

#include "be/Progress.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

/// The application's progress function: fraction done in [0, 1] and the description;
/// answers true to ask the operation to stop.
using ProgressFunction = boost::function<bool(float, const qelcore::UTF16String&)>;

/// A back-end progress object over the application's progress function: every notification
/// goes to the function with the current description. Once the function has asked to stop,
/// the abort stays set for the rest of the operation.
class TBS_API ProgressAdapter : public BE::ProgressImpl, public IProgressDescription {
public:
    ProgressAdapter();
    ~ProgressAdapter() override;

    operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>() override;
    /// Calls the function (when set) with the fraction clamped to [0, 1] (NaN as 0).
    void NotifyProgress(float fraction) override;
    bool GetAbort() override;
    void SetDescription(const qelcore::UTF16String& description) override;
    void* QueryMap(const qelcore::utility::Guid& iid) override;

    void SetProgressFunction(const ProgressFunction& function);

private:
    std::atomic<bool> abort_{false};
    mutable std::mutex mutex_;  // guards the description and the function
    qelcore::UTF16String description_;
    ProgressFunction function_;
};

/// A new adapter holding a copy of `function`, as its BE::IProgress part.
TBS_API qelcore::classref::InterfaceRef<BE::IProgress> CreateProgressAdapter(const ProgressFunction& function);

}  // namespace tbs::project

#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <tbs/Export.h>
#include <tbs/project/IProgressDescription.h>

#include "be/Progress.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

namespace tbs::project {

/// A translation run's progress: reports go to the session(s) as a ratio with the current
/// description; once a session answers false, the run stays aborted.
class TBS_API TranslationProgress : public BE::ProgressImpl, public IProgressDescription {
public:
    TranslationProgress();
    ~TranslationProgress() override;

    /// A new instance with its shared count in one block (class-reference protocol).
    static std::shared_ptr<TranslationProgress> AllocateClassInstance();
    /// A reference to a new instance.
    static qelcore::classref::InterfaceRef<TranslationProgress> CreateClassRef();
    /// Stores a reference to a new instance's UnknownBase into `out`.
    static void CreateInstanceRef(qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>& out);

    operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>() override;
    void NotifyProgress(float fraction) override;
    bool GetAbort() override;
    void SetDescription(const qelcore::UTF16String& description) override;
    void* QueryMap(const qelcore::utility::Guid& iid) override;

    void SetEditSession(tbsdk::InterfacePtr<tbses::IEditSession> session);
    void SetQuerySession(tbsdk::InterfacePtr<tbses::IQuerySession> session);

private:
    std::atomic<bool> abort_{false};
    mutable std::mutex mutex_;  // guards the description and the sessions
    qelcore::UTF16String description_;
    tbsdk::InterfacePtr<tbses::IEditSession> editSession_;
    tbsdk::InterfacePtr<tbses::IQuerySession> querySession_;
};

}  // namespace tbs::project

/*
 * Relays progress fractions to whichever sessions are set and remembers when one of them asks to
 * stop. A mutex guards both session pointers and the description, while the abort flag is read and
 * set without it. Objects are created under shared ownership, since handing out an interface
 * reference needs the object's own shared pointer.
 */
#include <tbs/project/TranslationProgress.h>

#include <cmath>

#include "qelcore/RationalApproximation.h"

namespace tbs::project {

TranslationProgress::TranslationProgress() = default;

TranslationProgress::~TranslationProgress() {
    querySession_.Reset();
    editSession_.Reset();
}

std::shared_ptr<TranslationProgress> TranslationProgress::AllocateClassInstance() {
    return qelcore::classref::MakeObject<TranslationProgress>();
}

qelcore::classref::InterfaceRef<TranslationProgress> TranslationProgress::CreateClassRef() {
    return qelcore::classref::RefTo<TranslationProgress>(AllocateClassInstance());
}

void TranslationProgress::CreateInstanceRef(qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>& out) {
    // The reference gets the raw pointer together with its owner, so the object lives at least as
    // long as the caller's reference.
    auto object = AllocateClassInstance();
    out = qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(object.get(), object);
}

TranslationProgress::operator qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>() {
    auto self = GetSharedFromThis();
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(self.get(), self);
}

// Copies the sessions and the description under the lock and reports after releasing it. A
// ReportProgress that calls back into a setter therefore does not deadlock, and a session replaced
// meanwhile stays alive until its call returns.
void TranslationProgress::NotifyProgress(float fraction) {
    tbsdk::InterfacePtr<tbses::IEditSession> edit;
    tbsdk::InterfacePtr<tbses::IQuerySession> query;
    qelcore::UTF16String description;
    {
        std::lock_guard lock(mutex_);
        edit = editSession_;
        query = querySession_;
        description = description_;
    }
    // The sessions take progress as a numerator and a denominator, so the fraction becomes one
    // ratio that both receive.
    const auto ratio = qelcore::utility::RationalApproximation(static_cast<double>(fraction));
    // Only ever set: a session that asked to stop is not overruled by a later answer.
    if (edit && !edit->ReportProgress(ratio.numerator(), ratio.denominator(), 0, description.c_str())) abort_.store(true);
    if (query && !query->ReportProgress(ratio.numerator(), ratio.denominator(), 0, description.c_str())) abort_.store(true);
}

bool TranslationProgress::GetAbort() { return abort_.load(); }

void TranslationProgress::SetDescription(const qelcore::UTF16String& description) {
    std::lock_guard lock(mutex_);
    description_ = description;
}

void* TranslationProgress::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<BE::IProgress, MF::IAbort, IProgressDescription>(this, iid);
}

void TranslationProgress::SetEditSession(tbsdk::InterfacePtr<tbses::IEditSession> session) {
    std::lock_guard lock(mutex_);
    editSession_ = std::move(session);  // the new use is held before the old one goes
}

void TranslationProgress::SetQuerySession(tbsdk::InterfacePtr<tbses::IQuerySession> session) {
    std::lock_guard lock(mutex_);
    querySession_ = std::move(session);
}

}  // namespace tbs::project

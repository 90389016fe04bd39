#pragma once

#include <mutex>
#include <vector>

#include <tbs/project/IProgressDescription.h>

#include "be/Progress.h"

namespace tbs::testsupport {

/// A recording back-end progress that also takes descriptions (as the library's adapters do).
class DescribedProgress : public BE::testing::RecordingProgress, public tbs::project::IProgressDescription {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        if (iid == tbs::project::IProgressDescription::kIID) return static_cast<tbs::project::IProgressDescription*>(this);
        return RecordingProgress::QueryMap(iid);
    }
    void SetDescription(const qelcore::UTF16String& description) override {
        std::lock_guard lock(mutex_);
        descriptions_.push_back(description);
    }
    std::vector<qelcore::UTF16String> GetDescriptions() const {
        std::lock_guard lock(mutex_);
        return descriptions_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<qelcore::UTF16String> descriptions_;
};

}  // namespace tbs::testsupport

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <tbs/Export.h>

#include "mf/Abort.h"
#include "qelcore/InterfaceRef.h"

namespace tbs {

/// An abort token that the media framework polls: once requested, it stays aborted.
class TBS_API Abort : public MF::IAbort {
public:
    /// A new token (count 0), held by a shared count so that references to its MF::IAbort
    /// can be made from it.
    static qelcore::classref::InterfaceRef<Abort> Create();

    void* QueryMap(const qelcore::utility::Guid& iid) override;
    bool GetAbort() override;
    /// Counts one more request; there is no way back.
    void RequestAbort();
    uint32_t GetAbortCount() const;

private:
    std::atomic<uint32_t> abortCount_{0};
};

}  // namespace tbs

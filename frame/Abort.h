/*
 * Gives the framework a token to poll through GetAbort while another thread raises it through
 * RequestAbort; an atomic counter is all the two sides share, so neither takes a lock or waits for
 * the other.
 */
#pragma once

#include <atomic>
#include <cstdint>

#include "mf/Abort.h"
#include "qelcore/InterfaceRef.h"

namespace tbs {

/// An abort token: aborted from the first RequestAbort on, for good.
class Abort : public MF::IAbort {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<MF::IAbort>(this, iid);
    }
    bool GetAbort() override { return count_.load() != 0; }
    void RequestAbort() { count_.fetch_add(1); }

    static qelcore::classref::InterfaceRef<Abort> Create() {
        auto token = qelcore::classref::MakeObject<Abort>();
        return qelcore::classref::InterfaceRef<Abort>(token.get(), token);
    }

private:
    std::atomic<uint32_t> count_{0};
};

}  // namespace tbs

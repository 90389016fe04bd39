#pragma once

#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace qelcore::utility {

/// Base of reference-counted objects held by boost::intrusive_ptr.
class RefCountedObject {
public:
    RefCountedObject() = default;
    RefCountedObject(const RefCountedObject&) : count_(0) {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    virtual ~RefCountedObject() = default;

    uint32_t GetRefCount() const { return count_.load(); }

    friend void intrusive_ptr_add_ref(const RefCountedObject* o) { o->count_.fetch_add(1); }
    friend void intrusive_ptr_release(const RefCountedObject* o) {
        if (o->count_.fetch_sub(1) == 1) delete o;
    }

private:
    mutable std::atomic<uint32_t> count_{0};
};

/// The same for interfaces that are counted through their implementation.
using RefCountedInterface = RefCountedObject;

}  // namespace qelcore::utility

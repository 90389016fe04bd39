#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace qelcore::utility {

/// An object counted by explicit uses: born with 0 uses; the release that brings the count
/// back to 0 deletes it. Releasing an object without uses is a programming error.
class RefCountedObjectWithWeakPtr {
public:
    RefCountedObjectWithWeakPtr() = default;
    RefCountedObjectWithWeakPtr(const RefCountedObjectWithWeakPtr&) = delete;
    RefCountedObjectWithWeakPtr& operator=(const RefCountedObjectWithWeakPtr&) = delete;

    void AddUseCount() const { uses_.fetch_add(1); }
    void ReleaseUseCount() const {
        const uint32_t before = uses_.fetch_sub(1);
        if (before == 0) {
            uses_.fetch_add(1);
            throw std::logic_error("ReleaseUseCount without a use");
        }
        if (before == 1) delete this;
    }
    uint32_t GetUseCount() const { return uses_.load(); }

protected:
    virtual ~RefCountedObjectWithWeakPtr() = default;

private:
    mutable std::atomic<uint32_t> uses_{0};
};

}  // namespace qelcore::utility

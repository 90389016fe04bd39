#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qelcore::allocator {

/// The framework's container allocator. The stand-in has no recycling pool, so it is the
/// standard allocator itself, which keeps strings and vectors of it interchangeable with the
/// plain standard types.
template <typename T>
using STLAllocator = std::allocator<T>;

/// A block of memory handed around by shared pointer: whoever holds the pointer keeps the
/// bytes alive (frames wrapped around it share it instead of copying).
class RecycledMemory {
public:
    /// A zero-filled block of `size` bytes; null when the allocation fails.
    static std::shared_ptr<RecycledMemory> Allocate(size_t size);

    uint8_t* GetData() { return data_.get(); }
    const uint8_t* GetData() const { return data_.get(); }
    size_t GetSize() const { return size_; }

    RecycledMemory(const RecycledMemory&) = delete;
    RecycledMemory& operator=(const RecycledMemory&) = delete;

private:
    RecycledMemory(std::unique_ptr<uint8_t[]> data, size_t size) : data_(std::move(data)), size_(size) {}
    std::unique_ptr<uint8_t[]> data_;
    size_t size_;
};

}  // namespace qelcore::allocator

/*
 * Makes zeroed byte blocks under shared ownership.
 */
#include "qelcore/Allocator.h"

#include <new>

namespace qelcore::allocator {

std::shared_ptr<RecycledMemory> RecycledMemory::Allocate(size_t size) {
    // Size 0 still allocates one byte, so GetData is non-null while GetSize answers 0.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
    if (!data) return nullptr;
    return std::shared_ptr<RecycledMemory>(new RecycledMemory(std::move(data), size));
}

}  // namespace qelcore::allocator

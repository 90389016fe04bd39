#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "qelcore/Guid.h"

// The framework's content hash: one 128-bit FNV-1a over every byte fed, in order, so the
// same inputs give the same Guid in every run and on every machine of the same byte order.
namespace qelcore::utility {

/// The running state of one hash.
class HashValueMixerState {
public:
    HashValueMixerState();
    void Update(const void* data, size_t size);
    /// The 16 bytes of the state, least significant first.
    Guid GetResult() const;

private:
    uint64_t high_;
    uint64_t low_;
};

/// Feeds `size` bytes.
void UpdateHashState(HashValueMixerState& state, const void* data, size_t size);
/// Feeds a value in its in-memory form.
template <typename T>
requires std::is_trivially_copyable_v<T>
void UpdateHashState(HashValueMixerState& state, const T& value) {
    UpdateHashState(state, &value, sizeof(T));
}
Guid GetHashResult(const HashValueMixerState& state);

}  // namespace qelcore::utility

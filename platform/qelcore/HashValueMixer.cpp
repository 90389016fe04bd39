/*
 * Keeps a 128-bit hash state as two 64-bit halves, folds bytes into it and hands it out as a Guid.
 * The state carries over between calls, so feeding "ab" gives the same result as feeding "a" and
 * then "b".
 */
#include "qelcore/HashValueMixer.h"

#include <array>

namespace qelcore::utility {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// FNV-1a, 128-bit: offset basis 0x6C62272E07BB014262B821756295C58D, prime 2^88 + 0x13B.
constexpr uint64_t kOffsetHigh = 0x6C62272E07BB0142ull;
constexpr uint64_t kOffsetLow = 0x62B821756295C58Dull;
constexpr Uint128 kPrime = (Uint128(1) << 88) + 0x13B;

}  // namespace

HashValueMixerState::HashValueMixerState() : high_(kOffsetHigh), low_(kOffsetLow) {}

void HashValueMixerState::Update(const void* data, size_t size) {
    Uint128 state = (Uint128(high_) << 64) | low_;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        // The xor must come before the multiplication, which wraps at 128 bits; swapping them
        // gives a different hash.
        state ^= bytes[i];
        state *= kPrime;
    }
    high_ = uint64_t(state >> 64);
    low_ = uint64_t(state);
}

// Nothing is finalized, so feeding may go on afterwards.
Guid HashValueMixerState::GetResult() const {
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = uint8_t(low_ >> (8 * i));
        bytes[8 + i] = uint8_t(high_ >> (8 * i));
    }
    return Guid(bytes);
}

void UpdateHashState(HashValueMixerState& state, const void* data, size_t size) { state.Update(data, size); }

Guid GetHashResult(const HashValueMixerState& state) { return state.GetResult(); }

}  // namespace qelcore::utility

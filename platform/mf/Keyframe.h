#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "qelmediatypes/TickTime.h"

namespace MF {

/// Interpolation codes a keyframe carries.
enum KeyframeInterpolation : int32_t {
    kKeyframeInterpolation_Linear = 0,
    kKeyframeInterpolation_Hold = 4,
    kKeyframeInterpolation_Bezier = 5,
};

/// The fields every keyframe has. A new key has every field zero.
struct KeyframeBase {
    qelmediatypes::TickTime time{0};
    int32_t interpolation = 0;
    int32_t secondField = 0;
    /// Temporal ease data, opaque here.
    std::array<uint8_t, 16> easeIn{};
    std::array<uint8_t, 16> easeOut{};
    friend bool operator==(const KeyframeBase&, const KeyframeBase&) = default;
};

template <typename T>
struct Keyframe : KeyframeBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool>, "float or bool keys only");
    T value{};

    /// 9 for a float key, 12 for a bool key.
    static constexpr int32_t GetValueType() { return std::is_same_v<T, bool> ? 12 : 9; }
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// Keys in stored order.
template <typename K>
using KeyframeVector = std::vector<K>;

/// The keys of a parameter in a time window, as the back end fills them.
template <typename T, typename K = Keyframe<T>>
class KeyframeRange {
public:
    KeyframeRange() = default;
    explicit KeyframeRange(KeyframeVector<K> keys) : keys_(std::move(keys)) {}

    void Add(const K& key) { keys_.push_back(key); }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    auto begin() const { return keys_.begin(); }
    auto end() const { return keys_.end(); }
    const KeyframeVector<K>& Keys() const { return keys_; }

private:
    KeyframeVector<K> keys_;
};

}  // namespace MF

#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "qelcore/Allocator.h"
#include "qelcore/Guid.h"
#include "qelcore/HashValueMixer.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/TickTime.h"

// Keyframes and parameter values of the media framework. Header-only templates: the
// library instantiates them, so their fields, hash, equality and text form are fixed here.
namespace MF {

/// Interpolation codes a keyframe carries.
enum KeyframeInterpolation : uint32_t {
    kKeyframeInterpolation_Linear = 0,
    kKeyframeInterpolation_Hold = 4,
    kKeyframeInterpolation_Bezier = 5,
};

/// Value-type codes of keyframes, parameters and parameter values.
inline constexpr int32_t kValueType_Float = 9;
inline constexpr int32_t kValueType_Bool = 12;

/// The fields every keyframe has; a new key has every field zero. The second 32-bit field
/// and the two 16-byte blocks are opaque: carried, compared and hashed, never interpreted.
class KeyframeBase {
public:
    using Block = std::array<uint8_t, 16>;

    KeyframeBase() = default;
    KeyframeBase(const KeyframeBase&) = default;
    KeyframeBase& operator=(const KeyframeBase&) = default;
    virtual ~KeyframeBase() = default;

    /// A copy of every field, of the same keyframe type.
    virtual boost::shared_ptr<KeyframeBase> Clone() const = 0;
    /// Same keyframe type and value type, equal values (NaN never equal) and every other
    /// field equal bit for bit.
    virtual bool Equals(const KeyframeBase& other) const = 0;
    /// A content hash of the value type, value and every field (stable across runs).
    virtual qelcore::utility::Guid HashKeyFrame() const = 0;
    /// 9 for a float key, 12 for a bool key.
    virtual int32_t GetValueType() const = 0;

    qelmediatypes::TickTime time{0};
    uint32_t interpolation = 0;
    uint32_t secondField = 0;
    Block firstBlock{};
    Block secondBlock{};

protected:
    bool FieldsEqual(const KeyframeBase& other) const {
        return time == other.time && interpolation == other.interpolation &&
               secondField == other.secondField && firstBlock == other.firstBlock &&
               secondBlock == other.secondBlock;
    }
    template <typename T>
    qelcore::utility::Guid HashWithValue(const T& value) const {
        static constexpr char kTag[] = "Keyframe::HashKeyFrame";
        qelcore::utility::HashValueMixerState state;
        qelcore::utility::UpdateHashState(state, kTag, sizeof(kTag) - 1);
        qelcore::utility::UpdateHashState(state, GetValueType());
        qelcore::utility::UpdateHashState(state, value);
        qelcore::utility::UpdateHashState(state, time.GetTicks());
        qelcore::utility::UpdateHashState(state, interpolation);
        qelcore::utility::UpdateHashState(state, secondField);
        qelcore::utility::UpdateHashState(state, firstBlock);
        qelcore::utility::UpdateHashState(state, secondBlock);
        qelcore::utility::Guid result;
        result = qelcore::utility::GetHashResult(state);
        return result;
    }
};

template <typename T>
class Keyframe final : public KeyframeBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool>, "float or bool keys only");

public:
    Keyframe() = default;
    Keyframe(const Keyframe&) = default;
    Keyframe& operator=(const Keyframe&) = default;

    boost::shared_ptr<KeyframeBase> Clone() const override { return boost::make_shared<Keyframe>(*this); }
    bool Equals(const KeyframeBase& other) const override {
        if (other.GetValueType() != GetValueType()) return false;
        const auto* same = dynamic_cast<const Keyframe*>(&other);
        return same && value == same->value && FieldsEqual(other);
    }
    qelcore::utility::Guid HashKeyFrame() const override { return HashWithValue(value); }
    int32_t GetValueType() const override {
        return std::is_same_v<T, bool> ? kValueType_Bool : kValueType_Float;
    }

    friend bool operator==(const Keyframe& a, const Keyframe& b) { return a.Equals(b); }

    T value{};
};

class KeyframeVectorBase {
public:
    virtual ~KeyframeVectorBase() = default;
    virtual int32_t GetValueType() const = 0;
};

/// Keys in stored order, owned by value.
template <typename K>
class KeyframeVector final : public KeyframeVectorBase,
                             public std::vector<K, qelcore::allocator::STLAllocator<K>> {
public:
    using Base = std::vector<K, qelcore::allocator::STLAllocator<K>>;
    using Base::Base;
    KeyframeVector() = default;
    KeyframeVector(const std::vector<K>& keys) : Base(keys.begin(), keys.end()) {}
    int32_t GetValueType() const override { return K().GetValueType(); }
};

class KeyframeRangeBase {
public:
    virtual ~KeyframeRangeBase() = default;
    virtual int32_t GetValueType() const = 0;
};

/// The keys of a parameter in a time window, as the back end fills them. The two further
/// fields are zeroed before a read and never interpreted.
template <typename T, typename K = Keyframe<T>>
class KeyframeRange final : public KeyframeRangeBase {
public:
    KeyframeRange() = default;
    explicit KeyframeRange(KeyframeVector<K> keys) : keys_(std::move(keys)) {}
    KeyframeRange(std::initializer_list<K> keys) : keys_(keys) {}

    int32_t GetValueType() const override { return K().GetValueType(); }
    void Add(const K& key) { keys_.push_back(key); }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    auto begin() const { return keys_.begin(); }
    auto end() const { return keys_.end(); }
    const KeyframeVector<K>& Keys() const { return keys_; }
    KeyframeVector<K>& Keys() { return keys_; }

    int64_t firstExtra = 0;
    int64_t secondExtra = 0;

private:
    KeyframeVector<K> keys_;
};

/// A parameter's value, held polymorphically.
class ParamValueBase {
public:
    virtual ~ParamValueBase() = default;
    virtual int32_t GetValueType() const = 0;
    virtual qelcore::UTF16String ToString() const = 0;
    virtual boost::shared_ptr<ParamValueBase> Clone() const = 0;
};

template <typename T>
class ParamValue final : public ParamValueBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool>, "float or bool values only");

public:
    ParamValue() = default;
    explicit ParamValue(T value) : value_(value) {}

    int32_t GetValueType() const override {
        return std::is_same_v<T, bool> ? kValueType_Bool : kValueType_Float;
    }
    /// Floats as "%1.*lg" with 12 significant digits; bools as "true" or "false".
    qelcore::UTF16String ToString() const override {
        if constexpr (std::is_same_v<T, bool>) {
            return value_ ? u"true" : u"false";
        } else {
            char text[512];
            std::snprintf(text, sizeof(text), "%1.*lg", 12, static_cast<double>(value_));
            return qelcore::string::UTF8to16(text);
        }
    }
    /// Copies the value from `source`.
    void SetValue(const T* source) { value_ = *source; }
    T GetValue() const { return value_; }
    boost::shared_ptr<ParamValueBase> Clone() const override {
        return boost::make_shared<ParamValue>(value_);
    }

private:
    T value_{};
};

}  // namespace MF

#pragma once

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "be/Action.h"
#include "be/InterfaceIDs.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/ResultCodes.h"
#include "qelmediatypes/TickTime.h"

namespace BE {

namespace Conversion {
/// Outcome of reading a value from its text form.
enum class Result { kSuccess = 0, kFailed = 1 };
}  // namespace Conversion

/// Raised when a value is assigned from a value of another type code.
class exSerializeableTypeMismatch : public std::runtime_error {
public:
    exSerializeableTypeMismatch() : std::runtime_error("SerializeableTypeMismatch") {}
    int32_t GetCode() const { return qelcore::codes::kSerializeableTypeMismatch; }
};

/// Type codes of typed values.
enum SerializeableTypeCode : uint32_t {
    kTypeCode_Int32 = 5,
    kTypeCode_UInt32 = 6,
    kTypeCode_Int64 = 7,  // also TickTime
    kTypeCode_Float = 9,
    kTypeCode_String = 11,  // UTF-8 text; wide text is held as UTF-8
    kTypeCode_Bool = 12,
};

/// A typed value stored on back-end objects. Values of one code are interchangeable through
/// their text form, which is exact for every code.
class SerializeableValueBase {
public:
    explicit SerializeableValueBase(uint32_t typeCode) : typeCode_(typeCode) {}
    virtual ~SerializeableValueBase() = default;

    virtual Conversion::Result FromString(const std::string& text) = 0;
    /// Copies `other`; throws exSerializeableTypeMismatch when its type code differs.
    virtual void Assign(const SerializeableValueBase& other) {
        if (other.typeCode_ != typeCode_) throw exSerializeableTypeMismatch();
        FromString(other.ToString());
    }
    virtual std::string ToString() const = 0;
    virtual std::unique_ptr<SerializeableValueBase> Clone() const = 0;
    /// Common to all value types; always 1.
    virtual int32_t GetVersion() const { return 1; }

    uint32_t GetTypeCode() const { return typeCode_; }

protected:
    uint32_t typeCode_;
};

/// Text form and type code of each value type.
template <typename T>
struct SerializeableTraits;

template <>
struct SerializeableTraits<int32_t> {
    static constexpr uint32_t kCode = kTypeCode_Int32;
    static std::string ToString(int32_t v) { return std::to_string(v); }
    static bool FromString(const std::string& s, int32_t& v) {
        char* end = nullptr;
        const long long r = std::strtoll(s.c_str(), &end, 10);
        if (s.empty() || *end != '\0' || r < INT32_MIN || r > INT32_MAX) return false;
        v = static_cast<int32_t>(r);
        return true;
    }
};
template <>
struct SerializeableTraits<uint32_t> {
    static constexpr uint32_t kCode = kTypeCode_UInt32;
    static std::string ToString(uint32_t v) { return std::to_string(v); }
    static bool FromString(const std::string& s, uint32_t& v) {
        char* end = nullptr;
        const unsigned long long r = std::strtoull(s.c_str(), &end, 10);
        if (s.empty() || s[0] == '-' || *end != '\0' || r > UINT32_MAX) return false;
        v = static_cast<uint32_t>(r);
        return true;
    }
};
template <>
struct SerializeableTraits<int64_t> {
    static constexpr uint32_t kCode = kTypeCode_Int64;
    static std::string ToString(int64_t v) { return std::to_string(v); }
    static bool FromString(const std::string& s, int64_t& v) {
        char* end = nullptr;
        errno = 0;
        const long long r = std::strtoll(s.c_str(), &end, 10);
        if (s.empty() || *end != '\0' || errno == ERANGE) return false;
        v = r;
        return true;
    }
};
template <>
struct SerializeableTraits<qelmediatypes::TickTime> {
    static constexpr uint32_t kCode = kTypeCode_Int64;
    static std::string ToString(qelmediatypes::TickTime v) { return std::to_string(v.GetTicks()); }
    static bool FromString(const std::string& s, qelmediatypes::TickTime& v) {
        int64_t t = 0;
        if (!SerializeableTraits<int64_t>::FromString(s, t)) return false;
        v = qelmediatypes::TickTime(t);
        return true;
    }
};
template <>
struct SerializeableTraits<float> {
    static constexpr uint32_t kCode = kTypeCode_Float;
    static std::string ToString(float v) {
        // The shortest text that reads back as the same float.
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
    static bool FromString(const std::string& s, float& v) {
        char* end = nullptr;
        const float r = std::strtof(s.c_str(), &end);
        if (s.empty() || *end != '\0') return false;
        v = r;
        return true;
    }
};
template <>
struct SerializeableTraits<std::string> {
    static constexpr uint32_t kCode = kTypeCode_String;
    static std::string ToString(const std::string& v) { return v; }
    static bool FromString(const std::string& s, std::string& v) {
        v = s;
        return true;
    }
};
template <>
struct SerializeableTraits<bool> {
    static constexpr uint32_t kCode = kTypeCode_Bool;
    static std::string ToString(bool v) { return v ? "true" : "false"; }
    static bool FromString(const std::string& s, bool& v) {
        if (s == "true") v = true;
        else if (s == "false") v = false;
        else return false;
        return true;
    }
};

/// A value of type T with its type code.
template <typename T>
class SerializeableValue : public SerializeableValueBase {
public:
    using Traits = SerializeableTraits<T>;
    SerializeableValue() : SerializeableValueBase(Traits::kCode), value_{} {}
    explicit SerializeableValue(T value) : SerializeableValueBase(Traits::kCode), value_(std::move(value)) {}

    const T& GetValue() const { return value_; }
    void SetValue(T value) { value_ = std::move(value); }

    Conversion::Result FromString(const std::string& text) override {
        return Traits::FromString(text, value_) ? Conversion::Result::kSuccess : Conversion::Result::kFailed;
    }
    std::string ToString() const override { return Traits::ToString(value_); }
    std::unique_ptr<SerializeableValueBase> Clone() const override {
        return std::make_unique<SerializeableValue<T>>(value_);
    }

private:
    T value_;
};

/// A value of a given code from its text form (how stores and project files hold values).
std::unique_ptr<SerializeableValueBase> CreateSerializeableValue(uint32_t typeCode, const std::string& text);

/// The typed property store of one back-end object. Writes to read-only keys are refused.
class IProperties : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProperties;
    using Key = qelcore::utility::ImmutableString;

    /// Makes the store ready for reads; answers true.
    virtual bool Prepare() = 0;
    /// Copies the stored value into `value` (which may throw exSerializeableTypeMismatch);
    /// false, with `value` untouched, when the key is absent.
    virtual bool Read(const Key& key, SerializeableValueBase& value) const = 0;
    virtual bool Has(const Key& key) const = 0;
    /// Stores a copy of the value at once; `flag` (the caller's write flag, such as 1 or 2) is
    /// recorded as given. Answers 0, or a negative code when the key is read-only (nothing is
    /// written).
    virtual int32_t Write(const Key& key, const SerializeableValueBase& value, uint32_t flag) = 0;
    int32_t Set(const Key& key, const SerializeableValueBase& value, uint32_t flag) { return Write(key, value, flag); }
    /// Removes the key; false when absent or read-only.
    virtual bool Remove(const Key& key) = 0;
    virtual bool IsReadOnly(const Key& key) const = 0;
    /// The station on which messages about this store's object are broadcast.
    virtual qelcore::utility::ImmutableString GetStation() const = 0;
    /// Object-valued properties (preferences that hold settings objects): false when absent.
    /// They live in memory only and are not written to project files.
    virtual bool ReadObject(const Key& key, InterfaceRef<UnknownBase>& object) const = 0;
    virtual int32_t WriteObject(const Key& key, const InterfaceRef<UnknownBase>& object) = 0;
};

/// Property edits as actions (the undoable form).
class IPropertyActions : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIPropertyActions;
    /// Writes `value` (copied now) to the object's own store with the store's write `flag`
    /// when run; fails for a read-only key.
    virtual InterfaceRef<IAction> CreateSetPropertyAction(const IProperties::Key& key,
                                                          const SerializeableValueBase& value, bool flag) = 0;
};

namespace testing {
/// Marks a key of a store read-only (or writable again).
void SetPropertyReadOnly(const InterfaceRef<IProperties>& store, const char* key, bool readOnly);
/// The flag of the last Write of a key, as passed (0 when never written).
uint32_t GetLastWriteFlag(const InterfaceRef<IProperties>& store, const char* key);
}  // namespace testing

}  // namespace BE

namespace BE {

/// An object the back end writes out by class: its interned class identifier.
class ISerializeable : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kISerializeable;
    virtual qelcore::utility::ImmutableString GetClassID() const = 0;
};

}  // namespace BE

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/any.hpp>

#include "qelcore/Serialization.h"
#include "qelcore/StringConversion.h"

namespace qelcore::proplist {

/// Named values and named sub-lists, in name order. A value is a bool, an int64_t (negative
/// numbers), a uint64_t (numbers from 0), a double or a UTF-8 std::string; a name holds either
/// a value or a sub-list, the one set last.
class PropList {
public:
    PropList() = default;
    /// Copies are deep: a copy's sub-lists are its own.
    PropList(const PropList& other);
    PropList& operator=(const PropList& other);
    PropList(PropList&&) noexcept = default;
    PropList& operator=(PropList&&) noexcept = default;

    void SetBool(const std::string& name, bool value) { Set(name, value); }
    /// Stored as int64_t when negative, else as uint64_t (the JSON form's two integer kinds).
    void SetInt(const std::string& name, int64_t value) {
        value < 0 ? Set(name, value) : Set(name, static_cast<uint64_t>(value));
    }
    void SetUInt(const std::string& name, uint64_t value) { Set(name, value); }
    void SetDouble(const std::string& name, double value) { Set(name, value); }
    void SetString(const std::string& name, const std::string& utf8) { Set(name, utf8); }
    void SetString(const std::string& name, const UTF16String& text) { Set(name, string::UTF16to8(text)); }

    /// The sub-list of that name, made empty on first use (replacing a value of that name).
    PropList& AddSubList(const std::string& name);
    /// Null when the name holds no sub-list.
    const PropList* GetSubList(const std::string& name) const;
    /// Null when the name holds no value of type T.
    template <typename T>
    const T* GetValue(const std::string& name) const {
        auto it = entries_.find(name);
        return it == entries_.end() || it->second.subList ? nullptr : boost::any_cast<T>(&it->second.value);
    }

    bool Has(const std::string& name) const { return entries_.count(name) != 0; }
    /// Names held, values and sub-lists alike.
    size_t GetCount() const { return entries_.size(); }
    /// True when no value is held here or in any sub-list: a list of empty sub-lists is empty.
    bool IsEmpty() const;

    friend bool operator==(const PropList& a, const PropList& b);

private:
    struct Entry {
        boost::any value;
        std::shared_ptr<PropList> subList;
    };
    template <typename T>
    void Set(const std::string& name, T value) {
        entries_[name] = Entry{boost::any(std::move(value)), nullptr};
    }
    friend struct serialization::JSONConvert<PropList>;

    std::map<std::string, Entry> entries_;
};

}  // namespace qelcore::proplist

namespace qelcore::serialization {

/// The JSON form of a property list: one object, a member per name, sub-lists as nested
/// objects; members in name order.
template <>
struct JSONConvert<proplist::PropList> {
    static JSONValue ToJSON(const proplist::PropList& list);
    /// Reads an object made by ToJSON; false (list unchanged) for anything else, such as
    /// arrays or nulls.
    static bool FromJSON(const JSONValue& value, proplist::PropList& list);
};

}  // namespace qelcore::serialization

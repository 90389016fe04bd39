#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qelcore::utility {

/// An interned string: equal texts share one entry, so comparison is by identity. Entries
/// live for the whole process (keys built at load outlive unload). Thread-safe.
class ImmutableString {
public:
    ImmutableString();  // the empty string
    explicit ImmutableString(std::string_view text) : entry_(Intern(text)) {}

    static ImmutableString Create(std::string_view text) { return ImmutableString(text); }
    /// For constants built at load; same as Create.
    static ImmutableString _PrivateCreateStatic(const char* text) { return ImmutableString(std::string_view(text)); }

    const std::string& ToString() const { return entry_->text; }
    const char* c_str() const { return entry_->text.c_str(); }
    bool IsEmpty() const { return entry_->text.empty(); }

    friend bool operator==(const ImmutableString& a, const ImmutableString& b) { return a.entry_ == b.entry_; }
    /// Ordered by interning sequence: stable within a process, not alphabetical.
    friend std::strong_ordering operator<=>(const ImmutableString& a, const ImmutableString& b) {
        return a.entry_->sequence <=> b.entry_->sequence;
    }

    struct Entry {
        std::string text;
        size_t sequence;
    };

private:
    static const Entry* Intern(std::string_view text);
    const Entry* entry_;

    friend struct std::hash<ImmutableString>;
};

}  // namespace qelcore::utility

template <>
struct std::hash<qelcore::utility::ImmutableString> {
    size_t operator()(const qelcore::utility::ImmutableString& s) const noexcept {
        return std::hash<const void*>()(s.entry_);
    }
};

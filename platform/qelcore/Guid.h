#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qelcore::utility {

/// The framework's 16-byte identifier. The first three groups are stored little-endian,
/// the last eight bytes as written; ordering compares the two 64-bit halves.
class Guid {
public:
    constexpr Guid() = default;
    constexpr explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
    constexpr Guid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4)
        : bytes_{uint8_t(d1), uint8_t(d1 >> 8), uint8_t(d1 >> 16), uint8_t(d1 >> 24),
                 uint8_t(d2), uint8_t(d2 >> 8), uint8_t(d3), uint8_t(d3 >> 8),
                 d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]} {}

    /// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with or without braces, any case.
    static std::optional<Guid> Parse(std::string_view text);
    static std::optional<Guid> Parse(std::u16string_view text);
    /// Parses a text known to be valid (ids in code); an invalid text is a programming error.
    static Guid FromString(std::string_view text);
    /// A new identifier: deterministic from a seed that tests can set.
    static Guid Create();

    /// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    std::string AsString() const;
    std::u16string AsUTF16String() const;

    bool IsNull() const { return Low() == 0 && High() == 0; }
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }
    uint64_t Low() const;
    uint64_t High() const;

    /// Two word compares, not a memcmp call: every interface query compares ids.
    friend bool operator==(const Guid& a, const Guid& b) {
        uint64_t x[2], y[2];
        std::memcpy(x, a.bytes_.data(), sizeof x);
        std::memcpy(y, b.bytes_.data(), sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    friend std::strong_ordering operator<=>(const Guid& a, const Guid& b) {
        if (auto c = a.Low() <=> b.Low(); c != 0) return c;
        return a.High() <=> b.High();
    }

private:
    std::array<uint8_t, 16> bytes_{};
};

/// The platform's own identifier (fixed for this stand-in).
Guid GetPlatformGUID();

namespace testing {
/// Restarts the sequence of Guid::Create from a seed.
void SetGuidSeed(uint64_t seed);
}  // namespace testing

}  // namespace qelcore::utility

using _GUID = qelcore::utility::Guid;

template <>
struct std::hash<qelcore::utility::Guid> {
    size_t operator()(const qelcore::utility::Guid& g) const noexcept { return g.Low() ^ (g.High() * 31); }
};

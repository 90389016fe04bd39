/*
 * Turns identifiers into text and back, and makes new ones from a seeded counter. Both Parse
 * overloads share ParseAny, which reorders the text's bytes into storage order, and AsString
 * applies the same reordering on the way out, so the two must change together. Create draws from
 * one process-wide atomic counter, which testing::SetGuidSeed sets.
 */
#include "qelcore/Guid.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qelcore::utility {
namespace {

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// Works for 8-bit and 16-bit text alike. Once the length is 36, the 32 digits and 4 hyphens of the
// groups use up exactly that many characters, so no index below needs a bounds check.
template <typename View>
std::optional<Guid> ParseAny(View text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
    uint8_t raw[16];
    size_t pos = 0;
    int byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        for (int i = 0; i < kGroups[g]; i += 2) {
            int hi = HexValue(char32_t(text[pos])), lo = HexValue(char32_t(text[pos + 1]));
            if (hi < 0 || lo < 0) return std::nullopt;
            raw[byte++] = uint8_t(hi * 16 + lo);
            pos += 2;
        }
    }
    // raw holds the text's byte order; the first three groups are stored little-endian.
    std::array<uint8_t, 16> b{raw[3], raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6]};
    // The list above fills bytes 0 to 7 only; for a text starting with 5C1A7E00 they begin 00 7E
    // 1A 5C. The last eight keep the text's order.
    std::memcpy(b.data() + 8, raw + 8, 8);
    return Guid(b);
}

std::atomic<uint64_t>& SeedState() {
    static std::atomic<uint64_t> state{0x5EED5EED5EED5EEDull};
    return state;
}

uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) { return ParseAny(text); }
std::optional<Guid> Guid::Parse(std::u16string_view text) { return ParseAny(text); }

Guid Guid::FromString(std::string_view text) {
    auto g = Parse(text);
    if (!g) throw std::invalid_argument("invalid GUID text: " + std::string(text));
    return *g;
}

Guid Guid::Create() {
    // Each call takes two consecutive counter values in one atomic step, so concurrent calls get
    // different pairs.
    uint64_t n = SeedState().fetch_add(2);
    uint64_t a = SplitMix(n), b = SplitMix(n + 1);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &a, 8);
    std::memcpy(bytes.data() + 8, &b, 8);
    // Byte 7 is the high byte of the little-endian third group, so its upper nibble prints as that
    // group's first digit: 0xE3 becomes 0x43.
    bytes[7] = uint8_t((bytes[7] & 0x0F) | 0x40);  // version 4 layout
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    return Guid(bytes);
}

std::string Guid::AsString() const {
    // The registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, with the first three groups
    // little-endian; written by hand since every effect of a read asks for one.
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    text.reserve(38);
    text.push_back('{');
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        const uint8_t byte = bytes_[kOrder[i]];
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    text.push_back('}');
    return text;
}

std::u16string Guid::AsUTF16String() const {
    std::string s = AsString();
    // Widening char by char is enough, as AsString writes only ASCII.
    return std::u16string(s.begin(), s.end());
}

uint64_t Guid::Low() const {
    uint64_t v;
    std::memcpy(&v, bytes_.data(), 8);
    return v;
}

uint64_t Guid::High() const {
    uint64_t v;
    std::memcpy(&v, bytes_.data() + 8, 8);
    return v;
}

Guid GetPlatformGUID() { return Guid::FromString("{5C1A7E00-0000-4000-8000-5354414E4431}"); }

namespace testing {
void SetGuidSeed(uint64_t seed) { SeedState().store(seed); }
}  // namespace testing

}  // namespace qelcore::utility

/*
 * Builds a Guid from braced text during compilation, so a bad literal stops the build instead of
 * failing at run time: constant evaluation may not reach a throw.
 */
#pragma once

#include "qelcore/Guid.h"

namespace qelcore::utility {

namespace detail {
constexpr uint8_t HexNibble(char c) {
    return c >= '0' && c <= '9'   ? uint8_t(c - '0')
           : c >= 'a' && c <= 'f' ? uint8_t(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? uint8_t(c - 'A' + 10)
                                  : throw "invalid hex digit in GUID literal";
}
constexpr uint8_t HexByte(const char* s) { return uint8_t(HexNibble(s[0]) * 16 + HexNibble(s[1])); }
}  // namespace detail

/// A Guid from its braced text at compile time: GuidLiteral("{E16CB638-137F-4AF7-99E3-5E559DFD9598}").
consteval Guid GuidLiteral(const char (&s)[39]) {
    if (s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        throw "malformed GUID literal";
    using detail::HexByte;
    // Past the brace, p has its hyphens at offsets 8, 13, 18 and 23, which the reads below step
    // over. The numbers are read most significant byte first; Guid's constructor does the
    // little-endian storing.
    const char* p = s + 1;
    uint32_t d1 = uint32_t(HexByte(p)) << 24 | uint32_t(HexByte(p + 2)) << 16 | uint32_t(HexByte(p + 4)) << 8 |
                  HexByte(p + 6);
    uint16_t d2 = uint16_t(HexByte(p + 9) << 8 | HexByte(p + 11));
    uint16_t d3 = uint16_t(HexByte(p + 14) << 8 | HexByte(p + 16));
    std::array<uint8_t, 8> d4{HexByte(p + 19), HexByte(p + 21), HexByte(p + 24), HexByte(p + 26),
                              HexByte(p + 28), HexByte(p + 30), HexByte(p + 32), HexByte(p + 34)};
    return Guid(d1, d2, d3, d4);
}

}  // namespace qelcore::utility

/*
 * Converts between UTF-8 and UTF-16 with ICU, using a worst-case buffer and a single call; if ICU
 * reports failure the result is an empty string.
 */
#include "qelcore/StringConversion.h"

#include <unicode/ustring.h>

#include <vector>

namespace qelcore::string {

UTF16String UTF8to16(std::string_view utf8) {
    if (utf8.empty()) return {};
    // One UTF-8 byte never yields more than one UTF-16 unit; the extra unit is for the terminator.
    std::vector<UChar> out(utf8.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &length, utf8.data(), int32_t(utf8.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    return UTF16String(reinterpret_cast<const char16_t*>(out.data()), size_t(length));
}

std::string UTF16to8(std::u16string_view utf16) {
    if (utf16.empty()) return {};
    // A unit needs at most three bytes, and a surrogate pair needs four for its two units.
    std::vector<char> out(utf16.size() * 3 + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(utf16.data()),
                       int32_t(utf16.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return std::string(out.data(), size_t(length));
}

UTF16String AsciiToUTF16(std::string_view ascii) {
    UTF16String out;
    out.reserve(ascii.size());
    // Reading as unsigned char keeps bytes from 0x80 up from being sign-extended to 0xFFxx.
    for (unsigned char c : ascii) out.push_back(char16_t(c));
    return out;
}

}  // namespace qelcore::string

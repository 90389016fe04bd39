/*
 * Small text helpers that work on UTF-16 units, apart from the number reader, which takes bytes.
 * None of them throws on input it cannot handle: NormalizedString hands the text back, and
 * StringToNumber answers false.
 */
#include "qelcore/StringTools.h"

#include <charconv>
#include <cstdint>

#include <unicode/unorm2.h>

namespace qelcore::string {

UTF16String LowerCase(const UTF16String& text) {
    UTF16String out = text;
    for (char16_t& c : out) {
        // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but has no lower
        // case.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 0x20);
    }
    return out;
}

UTF16String TruncateStringToNumChars(const UTF16String& text, size_t count, bool) {
    size_t units = 0;
    for (size_t chars = 0; chars < count && units < text.size(); ++chars) {
        // A surrogate without its partner counts as one character of one unit.
        const bool pair = text[units] >= 0xD800 && text[units] <= 0xDBFF && units + 1 < text.size() &&
                          text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
        units += pair ? 2 : 1;
    }
    return text.substr(0, units);
}

bool StringToNumber(std::string_view text, int64_t& value, int) {
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    const size_t e = text.find_last_not_of(" \t") + 1;
    // from_chars takes a leading '-' but not a '+', so the plus is skipped here.
    const char* first = text.data() + b + (text[b] == '+' ? 1 : 0);
    const char* end = text.data() + e;
    int64_t parsed = 0;
    auto [p, ec] = std::from_chars(first, end, parsed);
    // `p != end` refuses text such as "12a", where parsing stops early; a number out of range is
    // reported through `ec`.
    if (ec != std::errc() || p != end || first == end) return false;
    value = parsed;
    return true;
}

UTF16String NormalizedString(const UTF16String& text, int form) {
    // ICU takes lengths as int32_t, so longer text is returned before the cast below.
    if (form != kNormalizationForm_NFC || text.empty() || text.size() > size_t(INT32_MAX)) return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return text;
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    if (unorm2_isNormalized(nfc, source, length, &status) && U_SUCCESS(status)) return text;
    status = U_ZERO_ERROR;
    // Preflight for the exact length, then normalise into a buffer of that size.
    const int32_t needed = unorm2_normalize(nfc, source, length, nullptr, 0, &status);
    // The preflight has no buffer, so the overflow error is its expected result and must not count
    // as a failure.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    UTF16String out(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, source, length, reinterpret_cast<UChar*>(out.data()), needed, &status);
    // The buffer has no room for a terminator; ICU reports that as a warning, which U_SUCCESS
    // accepts.
    return U_SUCCESS(status) ? out : text;
}

}  // namespace qelcore::string

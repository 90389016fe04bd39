/*
 * Builds display text: placeholder replacement, decimal numbers and line endings. NumberToString
 * formats with the full number of decimals first, then trims zeros, the sign and the length in
 * that order.
 */
#include "qelcore/StringFormatting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qelcore::string {

UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0, const UTF16String& a1,
                            const UTF16String& a2, const UTF16String& a3, const UTF16String& a4,
                            const UTF16String& a5, const UTF16String& a6, const UTF16String& a7,
                            const UTF16String& a8, const UTF16String& a9) {
    const std::array<const UTF16String*, 10> args{&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    UTF16String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A single digit is read, so "@12" gives argument 1 followed by "2"; an '@' at the end or
        // before another character is copied as it is.
        if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            out += *args[text[i + 1] - u'0'];
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

UTF16String NumberToString(double value, int minDecimals, int maxDecimals, uint32_t flags, int maxLength) {
    maxDecimals = std::clamp(maxDecimals, 0, 17);
    // Comes after the clamp of maxDecimals, which is its upper bound here and must not be below 0.
    minDecimals = std::clamp(minDecimals, 0, maxDecimals);
    if (!std::isfinite(value)) return AsciiToUTF16(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    // Large enough for the longest case: a sign, 309 integer digits, the point and 17 decimals.
    std::array<char, 400> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", maxDecimals, value);
    std::string text(buffer.data());
    if (maxDecimals > 0) {
        size_t point = text.find('.');
        // For (48, 1, 2) the text is "48.00" and keep is 4, giving "48.0"; with minDecimals 0 it
        // is 3, giving "48.", and the point goes next.
        size_t keep = point + 1 + size_t(minDecimals);
        while (text.size() > keep && text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0" || text.rfind("-0.", 0) == 0) {
        // A value that rounds to zero shows no sign.
        if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    }
    if (maxLength > 0 && text.size() > size_t(maxLength)) text.resize(size_t(maxLength));
    return AsciiToUTF16(text);
}

UTF16String GetLineEnding(int type) { return type == 0 ? u"\r\n" : u"\n"; }

}  // namespace qelcore::string

#include "qelcore/StringTools.h"

#include <charconv>

namespace qelcore::string {

UTF16String LowerCase(const UTF16String& text) {
    UTF16String out = text;
    for (char16_t& c : out) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 0x20);
    }
    return out;
}

UTF16String TruncateStringToNumChars(const UTF16String& text, size_t count, bool) {
    size_t units = 0;
    for (size_t chars = 0; chars < count && units < text.size(); ++chars) {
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
    const char* first = text.data() + b + (text[b] == '+' ? 1 : 0);
    const char* end = text.data() + e;
    int64_t parsed = 0;
    auto [p, ec] = std::from_chars(first, end, parsed);
    if (ec != std::errc() || p != end || first == end) return false;
    value = parsed;
    return true;
}

}  // namespace qelcore::string

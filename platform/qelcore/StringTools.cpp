#include "qelcore/StringTools.h"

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

}  // namespace qelcore::string

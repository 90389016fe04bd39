#pragma once

#include <string>
#include <string_view>

namespace qelcore {

/// The framework's wide string: UTF-16.
using UTF16String = std::u16string;

namespace string {

/// UTF-8 to UTF-16; malformed input becomes U+FFFD.
UTF16String UTF8to16(std::string_view utf8);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string UTF16to8(std::u16string_view utf16);
/// Same as UTF16to8 (the name some callers use).
inline std::string UTF16toStdString(std::u16string_view utf16) { return UTF16to8(utf16); }
/// Widens 7-bit text unit by unit.
UTF16String AsciiToUTF16(std::string_view ascii);

}  // namespace string
}  // namespace qelcore

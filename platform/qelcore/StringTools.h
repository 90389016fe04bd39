#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qelcore/StringConversion.h"

namespace qelcore::string {

/// Lower case of ASCII and Latin-1 letters; every other unit stays.
UTF16String LowerCase(const UTF16String& text);

/// The first `count` characters of `text`, never cutting a surrogate pair (a pair counts as
/// one character). `flag` is accepted and not used.
UTF16String TruncateStringToNumChars(const UTF16String& text, size_t count, bool flag);

/// Reads a whole decimal integer (leading and trailing blanks allowed, an optional sign).
/// `flags` 1 reads decimal, the only form. Answers whether the text held a number in range;
/// `value` changes only then.
bool StringToNumber(std::string_view text, int64_t& value, int flags);

}  // namespace qelcore::string

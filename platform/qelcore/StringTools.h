#pragma once

#include <cstddef>

#include "qelcore/StringConversion.h"

namespace qelcore::string {

/// Lower case of ASCII and Latin-1 letters; every other unit stays.
UTF16String LowerCase(const UTF16String& text);

/// The first `count` characters of `text`, never cutting a surrogate pair (a pair counts as
/// one character). `flag` is accepted and not used.
UTF16String TruncateStringToNumChars(const UTF16String& text, size_t count, bool flag);

}  // namespace qelcore::string

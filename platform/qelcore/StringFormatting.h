#pragma once

#include <cstdint>

#include "qelcore/StringConversion.h"

namespace qelcore::string {

/// Replaces "@0".."@9" by the matching argument in one pass over `text`: inserted text is
/// never scanned again, so an argument holding "@1" stays as it is.
UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0 = {}, const UTF16String& a1 = {},
                            const UTF16String& a2 = {}, const UTF16String& a3 = {}, const UTF16String& a4 = {},
                            const UTF16String& a5 = {}, const UTF16String& a6 = {}, const UTF16String& a7 = {},
                            const UTF16String& a8 = {}, const UTF16String& a9 = {});

/// Decimal text of `value` rounded to `maxDecimals` places, keeping at least `minDecimals`
/// (trailing zeros beyond them are dropped): (48, 1, 2) → "48.0", (12.5, 1, 1) → "12.5".
/// `flags` has no options yet; the text is cut to `maxLength` characters.
UTF16String NumberToString(double value, int minDecimals, int maxDecimals, uint32_t flags = 0, int maxLength = 31);

/// The line ending of a line-ending type; type 0 is "\r\n".
UTF16String GetLineEnding(int type);

}  // namespace qelcore::string

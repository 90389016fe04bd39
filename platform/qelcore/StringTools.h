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

/// Unicode normalisation forms, by the framework's numbers.
enum NormalizationForm : int { kNormalizationForm_NFC = 4 };

/// `text` in the normalisation form `form` (only kNormalizationForm_NFC is known). Text that
/// cannot be normalised (another form, or ill-formed UTF-16) comes back unchanged.
UTF16String NormalizedString(const UTF16String& text, int form);

}  // namespace qelcore::string

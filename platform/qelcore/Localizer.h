#pragma once

#include <string>
#include <string_view>

#include "qelcore/StringConversion.h"

namespace qelcore::config {

/// The process's localiser. A key is "$$$/group/name=default text"; this stand-in answers the
/// default text (or an override set by a test) with the localiser's markup resolved:
/// "#{quot}" becomes a double quote, "#{comment}" ends the text (a note for translators
/// follows), other "#{...}" marks are dropped, and "^{...^}" keeps its inner text.
class Localizer {
public:
    static Localizer& Get();
    /// Same as Get().Lookup(key).
    static UTF16String Get(const char* key);

    UTF16String Lookup(std::string_view key) const;

private:
    Localizer() = default;
};

/// Localises the key and fills "@0".."@2" with the arguments in one pass; the remaining
/// slots are filled with empty text.
UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0);
UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0, const UTF16String& a1);
UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0, const UTF16String& a1, const UTF16String& a2);

namespace testing {
/// Answers `text` (markup resolved as usual) for the key whose part before "=" is `keyPath`.
void SetLocalizedText(const std::string& keyPath, const UTF16String& text);
void ResetLocalizer();
}  // namespace testing

}  // namespace qelcore::config

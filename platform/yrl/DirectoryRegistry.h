#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qelcore/StringConversion.h"

// The foundation library's named directories and the interface language.
namespace YRL {

namespace DirectoryRegistry {
/// Registers (or replaces) the directory of `key`. Logged.
void RegisterDirectory(const qelcore::UTF16String& path, const char* key);
/// The registered path, empty when the key has none.
qelcore::UTF16String FindDirectory(const char* key);
}  // namespace DirectoryRegistry

/// The interface language's locale code ("en_US" unless a test sets another).
qelcore::UTF16String GetLanguageString();

namespace testing {
void SetLanguageString(const qelcore::UTF16String& code);
/// Every registration in the order it was made (key, path).
std::vector<std::pair<std::string, qelcore::UTF16String>> GetDirectoryRegistrations();
void ResetDirectoryRegistry();
}  // namespace testing

}  // namespace YRL

#pragma once

#include "qelcore/StringConversion.h"

namespace qelcore::utility::FileUtils {

/// The long-path form of a path: "\\?\" followed by the path. Logged.
UTF16String PrepAsLongPathName(const UTF16String& path);

/// The file name part of a path: what follows its last '/' or '\\' (the whole path when it
/// has neither; empty when it ends in a separator).
UTF16String GetPathFileName(const UTF16String& path);

}  // namespace qelcore::utility::FileUtils

#pragma once

#include "qelcore/StringConversion.h"

namespace qelcore::utility::FileUtils {

/// The long-path form of a path: "\\?\" followed by the path. Logged.
UTF16String PrepAsLongPathName(const UTF16String& path);

}  // namespace qelcore::utility::FileUtils

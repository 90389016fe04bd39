#pragma once

#include "qelcore/StringConversion.h"

namespace qelcore::utility::FileUtils {

/// True when `path` names an existing file or folder (false for an empty path).
bool FileOrDirExists(const UTF16String& path);

}  // namespace qelcore::utility::FileUtils

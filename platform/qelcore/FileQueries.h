#pragma once

#include "qelcore/StringConversion.h"

namespace qelcore::utility::FileUtils {

/// True when `path` names an existing file or folder (false for an empty path).
bool FileOrDirExists(const UTF16String& path);
/// True when `path` names an existing regular file (not a folder, not a dangling link).
bool IsRegularFile(const UTF16String& path);
/// Makes the folder and its missing parents; true when a folder exists there afterwards
/// (false for an empty path or where a file stands in the way).
bool EnsureDirectoryExists(const UTF16String& path);
/// `folder` and `file` joined by one '/' (the file alone for an empty folder).
UTF16String BuildPathSpec(const UTF16String& folder, const UTF16String& file);

}  // namespace qelcore::utility::FileUtils

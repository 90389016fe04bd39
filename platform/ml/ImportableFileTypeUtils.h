#pragma once

#include "qelcore/StringConversion.h"

// Project files of the neighbouring applications, recognised by extension (case-insensitive):
// ".kdprj" (Keldran), ".vxmr" (Vexmoor), ".mnyx" (Marionyx). Logged.
namespace ML::ImportableFileTypeUtils {

bool IsKeldranProject(const qelcore::UTF16String& path);
bool IsVexmoorProject(const qelcore::UTF16String& path, bool flag);
bool IsMarionyxProject(const qelcore::UTF16String& path);

}  // namespace ML::ImportableFileTypeUtils

#pragma once

#include "qelcore/StringConversion.h"

namespace YRL::PathUtils {

/// The part of a path after its last separator ('/' or '\'); the whole text when it has none.
qelcore::UTF16String GetFilePart(const qelcore::UTF16String& path);

}  // namespace YRL::PathUtils

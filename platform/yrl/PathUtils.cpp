/*
 * Cuts a path by text search alone, so "clips/a.mov" gives "a.mov" and a trailing separator gives
 * an empty text.
 */
#include "yrl/PathUtils.h"

namespace YRL::PathUtils {

qelcore::UTF16String GetFilePart(const qelcore::UTF16String& path) {
    const size_t separator = path.find_last_of(u"/\\");
    return separator == qelcore::UTF16String::npos ? path : path.substr(separator + 1);
}

}  // namespace YRL::PathUtils

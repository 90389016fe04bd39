#include "qelcore/FileUtils.h"

#include "qelcore/CallLog.h"

namespace qelcore::utility::FileUtils {

UTF16String PrepAsLongPathName(const UTF16String& path) {
    qelcore::testing::LogCall("qelcore::FileUtils::PrepAsLongPathName(" + string::UTF16to8(path) + ")");
    return u"\\\\?\\" + path;
}

UTF16String GetPathFileName(const UTF16String& path) {
    // Paths from the application may use either separator, whatever the host system.
    const auto cut = path.find_last_of(u"/\\");
    return cut == UTF16String::npos ? path : path.substr(cut + 1);
}

}  // namespace qelcore::utility::FileUtils

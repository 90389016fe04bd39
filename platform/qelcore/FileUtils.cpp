#include "qelcore/FileUtils.h"

#include "qelcore/CallLog.h"

namespace qelcore::utility::FileUtils {

UTF16String PrepAsLongPathName(const UTF16String& path) {
    qelcore::testing::LogCall("qelcore::FileUtils::PrepAsLongPathName(" + string::UTF16to8(path) + ")");
    return u"\\\\?\\" + path;
}

}  // namespace qelcore::utility::FileUtils

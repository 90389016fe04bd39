/*
 * Recognises project files by the end of their path alone, without opening them, and logs each
 * query before answering it.
 */
#include "ml/ImportableFileTypeUtils.h"

#include "qelcore/CallLog.h"
#include "qelcore/StringTools.h"

namespace ML::ImportableFileTypeUtils {
namespace {

bool HasExtension(const qelcore::UTF16String& path, const char16_t* extension) {
    const qelcore::UTF16String ext(extension);
    // The path must be longer than the extension: a bare ".vxmr" is refused, "a.vxmr" passes. This
    // also keeps the subtraction below from wrapping.
    if (path.size() <= ext.size()) return false;
    // Only the path is lowered, so `extension` must be passed in lower case.
    return qelcore::string::LowerCase(path.substr(path.size() - ext.size())) == ext;
}

void Log(const char* function, const qelcore::UTF16String& path) {
    qelcore::testing::LogCall(std::string("ML::ImportableFileTypeUtils::") + function + "(" +
                              qelcore::string::UTF16to8(path) + ")");
}

}  // namespace

bool IsKeldranProject(const qelcore::UTF16String& path) {
    Log("IsKeldranProject", path);
    return HasExtension(path, u".kdprj");
}

// The unnamed flag affects neither the answer nor the log.
bool IsVexmoorProject(const qelcore::UTF16String& path, bool) {
    Log("IsVexmoorProject", path);
    return HasExtension(path, u".vxmr");
}

bool IsMarionyxProject(const qelcore::UTF16String& path) {
    Log("IsMarionyxProject", path);
    return HasExtension(path, u".mnyx");
}

}  // namespace ML::ImportableFileTypeUtils

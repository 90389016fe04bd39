#include "qelcore/FileQueries.h"

#include <filesystem>
#include <system_error>

namespace qelcore::utility::FileUtils {

bool FileOrDirExists(const UTF16String& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(string::UTF16to8(path)), error);
}

}  // namespace qelcore::utility::FileUtils

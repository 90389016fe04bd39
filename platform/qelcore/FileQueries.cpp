#include "qelcore/FileQueries.h"

#include <filesystem>
#include <system_error>

namespace qelcore::utility::FileUtils {

bool FileOrDirExists(const UTF16String& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(string::UTF16to8(path)), error);
}

bool IsRegularFile(const UTF16String& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(string::UTF16to8(path)), error);
}

bool EnsureDirectoryExists(const UTF16String& path) {
    if (path.empty()) return false;
    const std::filesystem::path folder(string::UTF16to8(path));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

UTF16String BuildPathSpec(const UTF16String& folder, const UTF16String& file) {
    if (folder.empty()) return file;
    if (folder.back() == u'/') return folder + file;
    return folder + u'/' + file;
}

}  // namespace qelcore::utility::FileUtils

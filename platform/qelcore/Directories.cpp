#include "qelcore/Directories.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace qelcore::filesupport {
namespace {

struct Root {
    std::mutex mutex;
    std::filesystem::path path;
};

Root& TheRoot() {
    static auto* root = new Root;
    return *root;
}

Dir Under(const char* name) {
    return Dir(testing::GetDirectoryRoot() / name);
}

}  // namespace

Dir::Dir(const Dir& parent, const UTF16String& name) : path_(parent.path_ / std::filesystem::path(string::UTF16to8(name))) {}

Dir Dir::PrefDir() { return Under("Preferences"); }
Dir Dir::PackageDir() { return Under("Package"); }

UTF16String Dir::FullPath() const {
    std::string text = path_.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return string::UTF8to16(text);
}

bool Dir::Exists() const {
    std::error_code error;
    return std::filesystem::is_directory(path_, error);
}

namespace commondirs {
Dir ExecutableDir() { return Under("Application"); }
Dir PluginsDir() { return Under("Plug-ins"); }
Dir UserDocumentsDir() { return Under("Documents"); }
Dir UserCacheDir() { return Under("Cache"); }
Dir QELSharedDocumentsDir() { return Under("Shared Documents"); }
}  // namespace commondirs

namespace testing {

void SetDirectoryRoot(const std::filesystem::path& root) {
    std::lock_guard lock(TheRoot().mutex);
    TheRoot().path = root;
}

std::filesystem::path GetDirectoryRoot() {
    std::lock_guard lock(TheRoot().mutex);
    if (TheRoot().path.empty())
        TheRoot().path = std::filesystem::temp_directory_path() / ("strandel-" + std::to_string(::getpid()));
    return TheRoot().path;
}

}  // namespace testing
}  // namespace qelcore::filesupport

namespace qelcore::utility::FileUtils {

UTF16String AddTrailingSlash(const UTF16String& path) {
    if (path.empty() || path.back() == u'/') return path;
    return path + u'/';
}

}  // namespace qelcore::utility::FileUtils

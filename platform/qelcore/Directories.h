#pragma once

#include <filesystem>

#include "qelcore/StringConversion.h"

// The framework's well-known directories. In the stand-in they all lie under one root
// (a folder of the system's temporary directory unless a test or the host sets another),
// so nothing outside it is ever touched.
namespace qelcore::filesupport {

/// A directory by path; nothing is created.
class Dir {
public:
    Dir() = default;
    explicit Dir(std::filesystem::path path) : path_(std::move(path)) {}
    /// The subdirectory `name` of `parent`.
    Dir(const Dir& parent, const UTF16String& name);

    /// The preferences directory.
    static Dir PrefDir();
    /// The directory of the installed package.
    static Dir PackageDir();

    /// The full path, without a trailing separator.
    UTF16String FullPath() const;
    bool Exists() const;
    const std::filesystem::path& NativePath() const { return path_; }

private:
    std::filesystem::path path_;
};

namespace commondirs {
Dir ExecutableDir();
Dir PluginsDir();
Dir UserDocumentsDir();
Dir UserCacheDir();
Dir QELSharedDocumentsDir();
}  // namespace commondirs

namespace testing {
/// Puts every well-known directory under `root`.
void SetDirectoryRoot(const std::filesystem::path& root);
std::filesystem::path GetDirectoryRoot();
}  // namespace testing

}  // namespace qelcore::filesupport

namespace qelcore::utility::FileUtils {
/// The path with one separator at its end (an empty path stays empty).
UTF16String AddTrailingSlash(const UTF16String& path);
}  // namespace qelcore::utility::FileUtils

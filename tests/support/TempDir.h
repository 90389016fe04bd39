#pragma once

#include <filesystem>
#include <string>

#include "qelcore/StringConversion.h"

namespace tbs::testsupport {

/// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    /// The path of `name` inside the directory as a framework wide string.
    qelcore::UTF16String WidePath(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace tbs::testsupport

/*
 * Creates a uniquely named directory on construction and deletes it on destruction.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>

namespace tbs::testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tbs-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so path_ is taken from pattern only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

qelcore::UTF16String TempDir::WidePath(const std::string& name) const {
    return qelcore::string::UTF8to16((path_ / name).string());
}

}  // namespace tbs::testsupport

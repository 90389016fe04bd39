#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "qelcore/StringConversion.h"

namespace qelcore::filesupport {

/// Raised by every failing file operation; carries the errno value and the path.
class file_exception : public std::runtime_error {
public:
    file_exception(const std::string& what, int error, const std::filesystem::path& path)
        : std::runtime_error(what + ": " + path.string() + (error ? ": " + std::to_string(error) : "")),
          error_(error),
          path_(path) {}
    int ErrorCode() const { return error_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    int error_;
    std::filesystem::path path_;
};

/// A file by path. It is a name only: nothing is opened until a stream is made over it.
class File {
public:
    File() = default;
    /// `flags` is kept for the framework's signature; no flag changes the meaning of the path.
    explicit File(const UTF16String& path, int flags = 0);
    explicit File(std::filesystem::path path) : path_(std::move(path)) {}

    bool Exists() const;
    UTF16String FullPath() const;
    /// The name without its extension.
    UTF16String GetTitle() const;
    UTF16String GetName() const;
    /// Makes an empty file when none exists; an existing file is left as it is.
    void Create() const;
    uint64_t Size() const;
    void Delete() const;

    const std::filesystem::path& NativePath() const { return path_; }

private:
    std::filesystem::path path_;
};

namespace testing {
/// The next Delete of any file throws (once).
void FailNextDelete();
/// Every stream write throws once `bytes` more bytes have been written in the process.
void FailWriteAfter(uint64_t bytes);
void ResetFileSupportControls();

// For the streams and safe save of this component.
bool ConsumeDeleteFailure();
/// Throws when the write of `bytes` would pass the armed limit.
void ChargeWrite(uint64_t bytes, const std::filesystem::path& path);
}  // namespace testing

}  // namespace qelcore::filesupport

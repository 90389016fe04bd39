#include "qelcore/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace qelcore::filesupport {
namespace {

std::atomic<bool>& CommitFailure() {
    static std::atomic<bool> fail{false};
    return fail;
}

std::atomic<uint32_t>& TempCounter() {
    static std::atomic<uint32_t> counter{0};
    return counter;
}

void SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename is done; a folder that cannot be opened only loses durability
    ::fsync(fd);
    ::close(fd);
}

// The longest name the folder takes.
size_t NameMax(const std::filesystem::path& dir) {
    const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? size_t(max) : size_t(NAME_MAX);
}

// "." + the target's name + the suffix, the name shortened (never inside a UTF-8 sequence)
// where the whole would not fit the folder's name limit.
std::string TempName(const std::string& name, const char* suffix, size_t nameMax) {
    const size_t fixed = 1 + std::strlen(suffix);
    size_t keep = name.size();
    if (fixed + keep > nameMax) {
        keep = nameMax > fixed ? nameMax - fixed : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return "." + name.substr(0, keep) + suffix;
}

}  // namespace

SafeSave::SafeSave(const File& target) : target_(target) {
    const auto& path = target.NativePath();
    // The system would take the name only up to a NUL: refused, never saved elsewhere.
    if (path.native().find('\0') != std::string::npos)
        throw file_exception("path holds a NUL character", EINVAL, path);
    // The temporary file is private while it is written and takes the target's permissions
    // when it replaces it; a new file gets the usual ones (the process's mask applies).
    struct stat existing {};
    const bool keepMode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    auto dir = path.parent_path();
    const size_t nameMax = NameMax(dir);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", int(::getpid()), TempCounter().fetch_add(1));
        auto candidate = dir / TempName(path.filename().native(), suffix, nameMax);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = File(candidate);
            if (keepMode) targetMode_ = int(existing.st_mode & 07777);
            return;
        }
        if (errno != EEXIST) throw file_exception("cannot create temporary file", errno, candidate);
    }
    throw file_exception("cannot create temporary file", EEXIST, path);
}

SafeSave::~SafeSave() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.NativePath().c_str());
}

void SafeSave::Commit() {
    if (committed_) return;
    if (CommitFailure().exchange(false)) throw file_exception("cannot commit", EIO, target_.NativePath());
    if (targetMode_ >= 0 && ::fchmod(fd_, mode_t(targetMode_)) != 0)
        throw file_exception("cannot keep the file's permissions", errno, temp_.NativePath());
    if (::fsync(fd_) != 0) throw file_exception("cannot sync temporary file", errno, temp_.NativePath());
    if (::rename(temp_.NativePath().c_str(), target_.NativePath().c_str()) != 0)
        throw file_exception("cannot replace file", errno, target_.NativePath());
    committed_ = true;
    SyncDirectory(target_.NativePath().parent_path());
}

namespace testing {
void FailNextCommit() { CommitFailure() = true; }
void ResetSafeSaveControls() { CommitFailure() = false; }
}  // namespace testing

}  // namespace qelcore::filesupport

#include "qelcore/SafeSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

}  // namespace

SafeSave::SafeSave(const File& target) : target_(target) {
    const auto& path = target.NativePath();
    auto dir = path.parent_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", int(::getpid()), TempCounter().fetch_add(1));
        std::string name(1, '.');
        name.append(path.filename().string()).append(suffix);
        auto candidate = dir / name;
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = File(candidate);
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

#include "qelcore/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace qelcore::filesupport {
namespace {

std::atomic<bool>& CommitFailure() {
    static std::atomic<bool> fail{false};
    return fail;
}

std::atomic<bool>& SyncSwitchedOff() {
    static std::atomic<bool> off{false};
    return off;
}

std::atomic<uint64_t>& WriteBackBytes() {
    static std::atomic<uint64_t> bytes{0};
    return bytes;
}

// Bytes gathered before the write-behind is asked again: large enough that the device gets
// long runs, small enough that little is left for the final sync.
constexpr uint64_t kWriteBackChunk = uint64_t(4) << 20;
constexpr uint64_t kPageSize = 4096;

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

// Makes what the temporary file holds durable on a thread of its own while the writer goes on,
// so that the writer never waits for the device and Commit's sync finds little left. A hint
// to the system alone (sync_file_range) is not enough: the device's own cache is only
// emptied by a sync, and the system throttles unsynced write-back. Its descriptor is its own,
// so a write error it meets is still reported to Commit's sync on the safe save's descriptor.
class SafeSave::WriteBehind {
public:
    /// Null when the file at `path` is not the one `held` refers to or cannot be opened.
    static std::unique_ptr<WriteBehind> Start(const std::filesystem::path& path, int held) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat mine {}, theirs {};
        if (::fstat(fd, &mine) != 0 || ::fstat(held, &theirs) != 0 || mine.st_dev != theirs.st_dev ||
            mine.st_ino != theirs.st_ino) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<WriteBehind>(new WriteBehind(fd));
    }

    /// Waits for a sync in progress; what is left is Commit's.
    ~WriteBehind() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        ::close(fd_);
    }

    /// Syncs once more when the sync in progress ends (requests meanwhile count as one).
    void Request() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }

private:
    explicit WriteBehind(int fd) : fd_(fd), thread_([this] { Run(); }) {}

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_) return;
            pending_ = false;
            lock.unlock();
            ::fdatasync(fd_);  // a failure is Commit's to report
            lock.lock();
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the members it uses exist
};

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

void SafeSave::FollowTempFile() {
    // A writer may have replaced the temporary file by a new one of the same name: the file
    // synced and given the permissions must be the one the rename puts in place.
    struct stat atPath {}, held {};
    if (::lstat(temp_.NativePath().c_str(), &atPath) != 0)
        throw file_exception("temporary file is gone", errno, temp_.NativePath());
    if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino) return;
    const int fd = ::open(temp_.NativePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw file_exception("cannot open temporary file", errno, temp_.NativePath());
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        throw file_exception("temporary file is no regular file", EINVAL, temp_.NativePath());
    }
    writeBehind_.reset();  // it syncs the file replaced
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    writeBackEnd_ = 0;
}

SafeSave::~SafeSave() {
    writeBehind_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.NativePath().c_str());
}

void SafeSave::StartWriteBack() {
    if (committed_ || SyncSwitchedOff()) return;
    try {
        FollowTempFile();
    } catch (const file_exception&) {
        return;  // Commit reports it
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return;
    // Whole pages only: the last, partial one is still being written.
    const uint64_t end = uint64_t(st.st_size) & ~(kPageSize - 1);
    if (end < writeBackEnd_ + kWriteBackChunk) return;
    if (!writeBehind_) writeBehind_ = WriteBehind::Start(temp_.NativePath(), fd_);
    if (!writeBehind_) return;  // a hint only: Commit's sync still writes everything
    writeBehind_->Request();
    WriteBackBytes() += end - writeBackEnd_;
    writeBackEnd_ = end;
}

void SafeSave::Commit() {
    if (committed_) return;
    writeBehind_.reset();
    if (CommitFailure().exchange(false)) throw file_exception("cannot commit", EIO, target_.NativePath());
    FollowTempFile();
    if (targetMode_ >= 0 && ::fchmod(fd_, mode_t(targetMode_)) != 0)
        throw file_exception("cannot keep the file's permissions", errno, temp_.NativePath());
    const bool sync = !SyncSwitchedOff();
    if (sync && ::fsync(fd_) != 0) throw file_exception("cannot sync temporary file", errno, temp_.NativePath());
    if (::rename(temp_.NativePath().c_str(), target_.NativePath().c_str()) != 0)
        throw file_exception("cannot replace file", errno, target_.NativePath());
    committed_ = true;
    if (sync) SyncDirectory(target_.NativePath().parent_path());
}

namespace testing {
void FailNextCommit() { CommitFailure() = true; }
void SetSyncSwitchedOff(bool off) { SyncSwitchedOff() = off; }
uint64_t GetWriteBackBytesStarted() { return WriteBackBytes(); }
void ResetSafeSaveControls() {
    CommitFailure() = false;
    SyncSwitchedOff() = false;
    WriteBackBytes() = 0;
}
}  // namespace testing

}  // namespace qelcore::filesupport

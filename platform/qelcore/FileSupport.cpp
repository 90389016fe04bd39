#include "qelcore/FileSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "qelcore/SafeSave.h"

namespace qelcore::filesupport {
namespace {

struct Controls {
    std::atomic<bool> failDelete{false};
    std::atomic<bool> writeLimitArmed{false};
    std::atomic<uint64_t> writeBudget{0};
};

Controls& TheControls() {
    static auto* controls = new Controls;
    return *controls;
}

}  // namespace

File::File(const UTF16String& path, int /*flags*/) : path_(string::UTF16to8(path)) {}

bool File::Exists() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(path_, ec);
}

UTF16String File::FullPath() const {
    std::error_code ec;
    auto full = std::filesystem::absolute(path_, ec);
    return string::UTF8to16((ec ? path_ : full).string());
}

UTF16String File::GetTitle() const { return string::UTF8to16(path_.stem().string()); }
UTF16String File::GetName() const { return string::UTF8to16(path_.filename().string()); }

void File::Create() const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw file_exception("cannot create file", errno, path_);
    ::close(fd);
}

uint64_t File::Size() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) throw file_exception("cannot stat file", errno, path_);
    return uint64_t(st.st_size);
}

void File::Delete() const {
    if (testing::ConsumeDeleteFailure()) throw file_exception("cannot delete file", EACCES, path_);
    if (::unlink(path_.c_str()) != 0) throw file_exception("cannot delete file", errno, path_);
}

namespace testing {

void FailNextDelete() { TheControls().failDelete = true; }

void FailWriteAfter(uint64_t bytes) {
    TheControls().writeBudget = bytes;
    TheControls().writeLimitArmed = true;
}

void ResetFileSupportControls() {
    auto& c = TheControls();
    c.failDelete = false;
    c.writeLimitArmed = false;
    c.writeBudget = 0;
    ResetSafeSaveControls();
}

bool ConsumeDeleteFailure() { return TheControls().failDelete.exchange(false); }

void ChargeWrite(uint64_t bytes, const std::filesystem::path& path) {
    auto& c = TheControls();
    if (!c.writeLimitArmed.load(std::memory_order_relaxed)) return;
    uint64_t budget = c.writeBudget.load();
    while (true) {
        if (bytes > budget) throw file_exception("write failed", ENOSPC, path);
        if (c.writeBudget.compare_exchange_weak(budget, budget - bytes)) return;
    }
}

}  // namespace testing
}  // namespace qelcore::filesupport

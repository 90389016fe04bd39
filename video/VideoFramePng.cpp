#include "video/VideoFramePng.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <tbs/VideoFrameSnapshot.h>
#include <tbs/VideoFrameWrapper.h>

#include "vf/PNGCompression.h"

namespace tbs {
namespace {

namespace fs = std::filesystem;

/// Reserves a new file beside `target` (exclusive create, so no other file is ever reused).
bool CreateTemporaryBeside(const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        candidate += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool WriteVideoFrameAsPng(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame,
                          const qelcore::UTF16String& path) {
    if (frame.IsEmpty() || path.empty()) return false;
    const fs::path target(qelcore::string::UTF16to8(path));
    fs::path temporary;
    if (!CreateTemporaryBeside(target, temporary)) return false;
    std::error_code error;
    bool written = false;
    try {
        written = VF::CompressPNG(qelcore::string::UTF8to16(temporary.string()), frame) == 0;
    } catch (...) {
        written = false;
    }
    if (written) fs::rename(temporary, target, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool SaveVideoFrameAsPng(qelplayer::VideoFrame* const& frame, const qelcore::UTF16String& path) {
    if (frame == nullptr) return false;
    const boost::shared_ptr<qelplayer::VideoFrameData> data = frame->GetFrameData();
    if (!data) return false;
    return WriteVideoFrameAsPng(ToFrameworkVideoFrame(data.get()), path);
}

}  // namespace tbs

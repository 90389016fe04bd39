/*
 * Saves a video frame as a PNG file: a player frame is first converted to a framework frame, then
 * handed to the common writer, which reports any failure as false.
 */
#include "video/VideoFramePng.h"

#include <tbs/VideoFrameSnapshot.h>
#include <tbs/VideoFrameWrapper.h>

#include "qelcore/SafeSave.h"
#include "vf/PNGCompression.h"

namespace tbs {

bool WriteVideoFrameAsPng(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame,
                          const qelcore::UTF16String& path) {
    if (frame.IsEmpty() || path.empty()) return false;
    try {
        // The compressor writes a temporary file beside the target; only a successful
        // compression replaces the old file.
        qelcore::filesupport::SafeSave save{qelcore::filesupport::File(path)};
        // Zero means success here; any other result returns before Commit, so the target is not
        // replaced.
        if (VF::CompressPNG(save.GetTempFile().FullPath(), frame) != 0) return false;
        save.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveVideoFrameAsPng(qelplayer::VideoFrame* const& frame, const qelcore::UTF16String& path) {
    if (frame == nullptr) return false;
    // The shared pointer keeps the frame data alive while the raw pointer is used below.
    const boost::shared_ptr<qelplayer::VideoFrameData> data = frame->GetFrameData();
    if (!data) return false;
    return WriteVideoFrameAsPng(ToFrameworkVideoFrame(data.get()), path);
}

}  // namespace tbs

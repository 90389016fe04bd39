/*
 * Guards a shared frame slot with a mutex.
 */
#include "qelplayer/VideoFrame.h"

namespace qelplayer {

VideoFrameData::VideoFrameData() = default;
VideoFrameData::~VideoFrameData() = default;

boost::shared_ptr<VideoFrameData> VideoFrame::GetFrameData() const {
    std::lock_guard lock(mutex_);
    return data_;
}

void VideoFrame::SetFrameData(boost::shared_ptr<VideoFrameData> data) {
    // Declared before the lock, so it is destroyed after the unlock and the old frame's destructor
    // never runs under the mutex.
    boost::shared_ptr<VideoFrameData> previous;
    std::lock_guard lock(mutex_);
    previous.swap(data_);
    data_ = std::move(data);
}

void VideoFrame::Clear() { SetFrameData(nullptr); }

}  // namespace qelplayer

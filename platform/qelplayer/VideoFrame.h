#pragma once

#include <boost/shared_ptr.hpp>
#include <mutex>

#include "qelmediatypes/VideoFrameHeader.h"

namespace qelplayer {

/// A frame as the player library and the application see it: a header and pixel memory,
/// both reached through virtual operations so that each frame kind keeps them its own way.
class VideoFrameData {
public:
    VideoFrameData();
    /// The frame's header; null for a frame that has none.
    virtual const qelmediatypes::VideoFrameHeader* GetHeader() const = 0;
    /// The address of the first pixel; null for a frame without pixels.
    virtual void* GetPixelData() const = 0;
    virtual ~VideoFrameData();

    VideoFrameData(const VideoFrameData&) = delete;
    VideoFrameData& operator=(const VideoFrameData&) = delete;
};

/// The application's frame holder: one slot for frame data, shared with whoever else holds it.
class VideoFrame {
public:
    VideoFrame() = default;
    explicit VideoFrame(boost::shared_ptr<VideoFrameData> data) : data_(std::move(data)) {}

    /// A counted reference to the data (empty when the slot is clear).
    boost::shared_ptr<VideoFrameData> GetFrameData() const;
    void SetFrameData(boost::shared_ptr<VideoFrameData> data);
    void Clear();

private:
    mutable std::mutex mutex_;
    boost::shared_ptr<VideoFrameData> data_;
};

}  // namespace qelplayer

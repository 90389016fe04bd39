#pragma once

#include <cstddef>
#include <cstdint>

#include "qelcore/GuidLiteral.h"

namespace VF {

/// The pixel memory of a frame as one block.
class IVideoFrameMemoryAccess {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{58D1D4D6-E9FB-4FE0-A8BC-3A3C7634EB3B}");

    virtual uint8_t* GetPixels() const = 0;
    /// Bytes from one row of the first plane to the next.
    virtual int64_t GetRowBytes() const = 0;
    virtual size_t GetSizeInBytes() const = 0;

protected:
    ~IVideoFrameMemoryAccess() = default;
};

/// The pixel memory of a frame as packed 2D pixels.
class IVideoFrame2DPixelMemoryAccess {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{282D21CF-D8DA-4E4F-82BE-6E9C176CA796}");

    /// Bytes from one row of pixels to the next; 0 for a frame without a packed layout
    /// (planar and opaque formats).
    virtual int64_t GetRowBytes() const = 0;

protected:
    ~IVideoFrame2DPixelMemoryAccess() = default;
};

}  // namespace VF

#pragma once

#include <cstdint>

#include "mf/VideoFrame.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace VF {

/// Writes the frame as a PNG file at `path` (8-bit RGBA, straight alpha; BGRX frames are
/// written opaque). Answers 0 when the whole file was written, a negative code otherwise: an
/// empty frame, a frame without memory access, a pixel format other than BGRA or BGRX 8-bit,
/// an encoder failure or a file error. A failure can leave a partial file behind.
int32_t CompressPNG(const qelcore::UTF16String& path, const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame);

namespace testing {
enum class PNGFailure {
    None,
    BeforeWriting,  ///< answers a failure and touches no file
    PartialWrite,   ///< writes the first half of the encoded file, then answers a failure
};
void SetPNGFailure(PNGFailure failure);
/// The number of CompressPNG calls since the last reset.
int CompressPNGCallCount();
void ResetPNGCompression();
}  // namespace testing

}  // namespace VF

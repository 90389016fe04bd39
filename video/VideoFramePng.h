#pragma once

#include "mf/VideoFrame.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace tbs {

/// The common writer of the snapshots: compresses into a new file beside `path` and renames it
/// over `path` only when the compression succeeded, so a failed write keeps the old file.
bool WriteVideoFrameAsPng(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame,
                          const qelcore::UTF16String& path);

}  // namespace tbs

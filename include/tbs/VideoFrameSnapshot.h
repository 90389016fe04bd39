#pragma once

#include <boost/function.hpp>

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"
#include "qelplayer/VideoFrame.h"
#include "qelui/Drawbot.h"

namespace tbs {

/// Draws an overlay of the given width and height (the drawbot, then width and height).
using OverlayDrawFunction = boost::function<void(qelui::drawbot::Drawbot*, float, float)>;

/// Writes the frame as a PNG file at `path`. True when the file now holds the frame; on false
/// a file that was there before is left as it was.
TBS_API bool SaveVideoFrameAsPng(qelplayer::VideoFrame* const& frame, const qelcore::UTF16String& path);

/// Renders `draw` into a new transparent `width` × `height` BGRA frame (sides truncated to
/// whole pixels and clamped to the largest overlay) and writes it as a PNG file at `path`.
/// False, writing nothing, for a side below one pixel or an empty function. `scale` is not
/// used by the rendering.
TBS_API bool SaveOverlayFrameAsPng(const OverlayDrawFunction& draw, float width, float height, float scale,
                                   const qelcore::UTF16String& path);

}  // namespace tbs

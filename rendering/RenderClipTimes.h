#pragma once

#include <functional>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/TickTime.h"

// The clip operations around a render: the media handle a render asks for and the in point it
// leaves on the clip.
namespace tbs::project {

/// Seconds of media handle a render of the item asks for: 2 for a file-based clip, 86400 for a
/// nested sequence and for synthetic media without its content flag, else 2.
double GetRenderHandleSeconds(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

/// Seconds as ticks, truncated toward zero; 0 for 0 and for a length no tick count can hold
/// (not finite, or beyond the 64-bit range).
qelmediatypes::TickTime RenderHandleTicks(double seconds);

/// When the item's content flag holds, SetClipInPoint with 2 s and its result; else 0 and
/// nothing changes.
int SetDefaultClipInPoint(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

/// Runs `use` with the item's clip at the in point SetDefaultClipInPoint gives it, then puts
/// the clip's own in point back, so that a read leaves its sequence as it was. `use`'s result,
/// or the failure of putting the in point back.
int WithDefaultClipInPoint(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item,
                           const std::function<int()>& use);

/// The in point a render leaves on the item's clip, where its file is played from: for a
/// file-based clip the lead the file holds before the clip's in point, else the clip's own.
qelmediatypes::TickTime GetRenderedClipInPoint(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

/// Sets the in point (media time) of the item's clip through the main-thread action path: 0
/// for an empty item or one without a clip, else ExecuteAction's result (0 done, 1 failed,
/// 2 action or executor missing).
int SetClipInPoint(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item,
                   const qelmediatypes::TickTime& inPoint);

}  // namespace tbs::project

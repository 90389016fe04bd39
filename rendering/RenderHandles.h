#pragma once

#include "be/Sequence.h"
#include "qelmediatypes/TickTime.h"
#include "rendering/RenderSourceOptions.h"

namespace tbs::project {

using qelmediatypes::TickTime;

/// How far a render source is lengthened at its edges.
struct TrackItemMediaHandles {
    /// Added after the item's end (0 or positive).
    TickTime trailing{0};
    /// New start minus old start (0 or negative).
    TickTime leadingOffset{0};
    /// Sequence time where the lengthened item starts (0 when the head is not extended).
    TickTime expandedStart{0};
};

/// What edge transitions need plus `requested` on each side, as far as the media reaches.
TrackItemMediaHandles GetTrackItemMediaHandles(const BE::InterfaceRef<BE::ITrackItem>& item, const TickTime& requested);

/// How much earlier than the item's start the rendered audio begins (0 or positive).
TickTime GetTrackItemLeadingHandleOffset(const BE::InterfaceRef<BE::ITrackItem>& item, const TickTime& requested);

/// Lengthens `duplicate` (and its clip) by the handles of `item` and stores the expanded
/// start on `item` ("VXExportTembrelMultitrack.expanded.offset") when the head grows.
void ExtendTrackItemByHandles(const RenderSourceOptions& options, const BE::InterfaceRef<BE::ITrackItem>& item,
                              const BE::InterfaceRef<BE::ITrackItem>& duplicate,
                              const BE::InterfaceRef<BE::IClipTrackItem>& duplicateClipItem);

}  // namespace tbs::project

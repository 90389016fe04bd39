#pragma once

namespace host {

/// Reads the markers of a sample sequence into a session's XMP packet, prints the packet's
/// marker tracks and cart post timers, then creates markers from it on a new sequence and
/// prints those. Answers true when both directions succeeded.
bool RunMarkerDemo();

}  // namespace host

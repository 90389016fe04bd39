#pragma once

#include <string>

namespace host {

/// Prints the marker tracks and cart post timers of an XMP packet, read with the toolkit and
/// the temporal library.
void PrintMarkerPacket(const std::string& packet);

/// Reads the markers of a sample sequence into a session's XMP packet, prints the packet's
/// marker tracks and cart post timers, then creates markers from it on a new sequence and
/// prints those. Answers true when both directions succeeded.
bool RunMarkerDemo();

}  // namespace host

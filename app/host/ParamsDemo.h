#pragma once

namespace host {

/// Builds a sample sequence (a clip with volume and pan automation on a track with a fader
/// and a mute switch), reads the clip's volume and pan and the track's fader and mute into an
/// in-memory session, prints the session's values and lane keys, writes the clip's volume lane
/// back into a new volume component and prints the back-end keys it made. Answers true when
/// every step worked.
bool RunParamsDemo();

}  // namespace host

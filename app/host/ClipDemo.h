#pragma once

namespace host {

/// Builds a sample audio track (two labelled clips meeting in a crossfade, the second at twice
/// the speed with an effect, volume keys on the first and pan keys on the second), translates
/// each clip into an in-memory session clip as a host that places clips itself does, and
/// prints every session clip: times, file, hue, state, gain, lanes, rack, stretch, channels
/// and fades. Answers true when every clip was translated.
bool RunClipDemo();

}  // namespace host

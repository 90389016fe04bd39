#pragma once

#include <string>

namespace host {

/// Renders one audio clip of a small sample project to a wave file in `scratch` (with a 2 s
/// lead, as a render with media handles leaves it), replaces the item with the rendered file,
/// runs the collected edits as one, saves the project and prints the item's new master clip,
/// its in and out points and its neutralised volume and panner. Answers true when every step
/// worked.
bool RunRenderedFileDemo(const std::string& scratch);

}  // namespace host

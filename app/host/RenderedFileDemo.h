#pragma once

#include <string>

namespace host {

/// Renders one audio clip of a small sample project (media written to `scratch`) through the
/// media collection, replaces the item with the rendered file, runs the collected edits as
/// one, saves the project and prints the item's new master clip, its in and out points, and
/// its volume and panner as the replacement leaves them. Answers true when every step worked.
bool RunRenderedFileDemo(const std::string& scratch);

}  // namespace host

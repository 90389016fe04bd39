#pragma once

#include <string>

namespace host {

/// Opens a synthetic audio and video clip in `folder`, reads a second of its audio and three
/// of its video frames, and saves the last frame as a PNG file there. Answers true when the
/// samples and pixels are the clip's and the file was written.
bool RunMediaReadDemo(const std::string& folder);

}  // namespace host

#pragma once

namespace host {

/// Opens the sample project, reads its sequence into an in-memory session and prints what the
/// session holds: tracks with outputs and sends, clips with fades and automation, the video,
/// the markers read back from the session's packet, and the warnings. Answers true when the
/// read succeeded.
bool RunSequenceDemo();

}  // namespace host

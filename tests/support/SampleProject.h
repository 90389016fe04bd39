#pragma once

#include <memory>

#include "support/ProjectBuilder.h"

namespace tbs::testsupport {

/// The sample project that the host demo opens and the session snapshot test reads: one
/// sequence "Sample" (48 kHz, 25 fps) with
///   - "Dialogue" (stereo): two clips crossfaded, the second at 150 % speed; the first with a
///     label, volume keyframes and an effect; track effects before and after its fader and a
///     send to the submix;
///   - "Voice" (mono), output to the submix; "Ambience" (5.1); "Crowd" (four channels of the
///     multichannel type, so split into four mono tracks) with a fader at half gain;
///   - the submix "Music Bus" and the master "Mix" (both stereo);
///   - a Cue, a Track, an InOut and a Chapter marker, metadata, in, out, edit and zero points,
///     and the time display;
///   - one video clip.
class SampleProject {
public:
    SampleProject();

    BE::InterfaceRef<BE::IProject> Project() const { return builder_.Project(); }
    BE::InterfaceRef<BE::ISequence> Sequence() const { return sequence_; }

private:
    ProjectBuilder builder_;
    BE::InterfaceRef<BE::ISequence> sequence_;
};

}  // namespace tbs::testsupport

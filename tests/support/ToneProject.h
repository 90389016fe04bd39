#pragma once

#include <string>

#include "support/ProjectBuilder.h"

namespace tbs::testsupport {

/// A project whose sequence "Main" (48 kHz, 25 fps) needs three renders, each clip taking its
/// source channel 0 twice: on track A1 a clip named "A" of the tone at `low` at 0–1 s from 0,
/// and one at 2–3 s from 10 s; on track A2 a clip named "A" of the tone at `high` at 0–1 s
/// from 0 (the same name and times as the first, other audio). The tones are files of at
/// least 14 s.
class ToneProject {
public:
    ToneProject(const std::u16string& low, const std::u16string& high);

    BE::InterfaceRef<BE::ISequence> Sequence() const { return main.Build(); }

    ProjectBuilder builder;
    SequenceBuilder main = builder.Sequence(u"Main");
};

}  // namespace tbs::testsupport

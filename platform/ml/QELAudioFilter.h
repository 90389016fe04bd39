#pragma once

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace ML {

/// Answered by audio filters whose settings translation carries over to the multitrack
/// session (so they need not be rendered).
class IQELAudioFilter : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000071}");  // ours
};

}  // namespace ML

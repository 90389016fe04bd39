#pragma once

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace ML {

/// Answered by audio filters whose settings translation carries over to the multitrack
/// session (so they need not be rendered).
class IQELAudioFilter : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{CFD99242-743B-40B8-A527-628B0CB47206}");
};

}  // namespace ML

#pragma once

#include <memory>

#include "qelaudiofilterhost/AudioFilter.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace ML {

/// Answered by audio filters whose settings translation carries over to the multitrack
/// session (so they need not be rendered).
class IQELAudioFilter : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{CFD99242-743B-40B8-A527-628B0CB47206}");
    /// The plug-in host's filter behind it; empty when the host runs none.
    virtual std::shared_ptr<qelaudiofilterhost::AudioFilter> GetAudioFilter() const = 0;
};

}  // namespace ML

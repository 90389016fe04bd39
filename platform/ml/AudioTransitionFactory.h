#pragma once

#include "be/Sequence.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"

namespace ML {

/// The class that answers IAudioTransitionFactory.
inline constexpr auto kAudioTransitionFactoryClassID = qelcore::utility::GuidLiteral("{32956449-A667-4dad-AF2A-35011A808D74}");

/// Makes the media layer's audio transitions by match name: "Constant Power", "Constant Gain"
/// and "Exponential Fade". An empty name gives the default transition, "Constant Power".
class IAudioTransitionFactory : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000072}");  // ours
    /// An audio transition of the kind; empty for a name the media layer does not know.
    virtual qelcore::classref::InterfaceRef<BE::ITransition> CreateTransition(
        const qelcore::utility::ImmutableString& matchName) = 0;
};

}  // namespace ML

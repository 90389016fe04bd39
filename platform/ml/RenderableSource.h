#pragma once

#include "be/Sequence.h"
#include <utility>

#include "mf/RenderableCutlistProvider.h"
#include "ml/CutlistRenderParams.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"

namespace ML {

/// Video frames of a cut list, for the video renderer.
class IRenderableSource : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4440}");
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    /// The sequence rendered.
    virtual qelcore::classref::InterfaceRef<BE::ISequence> GetSequence() const = 0;
    /// The span a render at `time` covers: one frame from `time` on.
    virtual void GetRenderTimeRange(qelmediatypes::TickTime time, const CutlistRenderParams& params,
                                    std::pair<qelmediatypes::TickTime, qelmediatypes::TickTime>& range) const = 0;
};

/// A renderable source of the provider's cut list at `rate`; empty when the provider has none
/// or the rate is not a positive frame duration.
qelcore::classref::InterfaceRef<IRenderableSource> CreateRenderableCutlistSource(
    const qelcore::classref::InterfaceRef<MF::IRenderableCutlistProvider>& provider, qelmediatypes::FrameRate rate,
    const qelcore::utility::ImmutableString& name);

}  // namespace ML

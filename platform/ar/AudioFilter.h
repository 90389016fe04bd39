#pragma once

#include <cstdint>
#include <string>

#include "mf/MediaType.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"

namespace AR {

/// An audio filter of a component (volume, channel volume, effects).
class IAudioFilter : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000070}");  // ours
    /// The filter's match name ("Tembrel.Volume", ...).
    virtual qelcore::utility::ImmutableString GetMatchName() const = 0;
    /// Whether the filter processes channel `channel` (from 0).
    virtual bool IsChannelEnabled(uint32_t channel) const = 0;
    /// The filter's settings, opaque bytes of its own format.
    virtual MF::BinaryData GetState() const = 0;
    virtual void SetState(const MF::BinaryData& state) = 0;
    /// The narrow text the filter was made with.
    virtual std::string GetText() const = 0;
};

}  // namespace AR

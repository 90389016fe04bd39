#pragma once

#include <cstdint>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/TickTime.h"

namespace MF {

/// A source of media samples over time.
class ISource : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4410}");
    virtual qelmediatypes::TickTime GetDuration() const = 0;
    /// 1 when the source repeats one picture for its whole duration (a still image).
    virtual int32_t GetStillMode() const = 0;
};

}  // namespace MF

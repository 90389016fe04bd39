#pragma once

#include <atomic>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace TethraMedia {

/// Answered by the media information of linked media (a file another application renders).
class ITethraMediaInfo : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4460}");
    virtual void SetFlag(bool flag) = 0;
    virtual bool GetFlag() const = 0;
};

}  // namespace TethraMedia

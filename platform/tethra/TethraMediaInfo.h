#pragma once

#include <atomic>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace TethraMedia {

/// Answered by the media information of linked media (a file another application renders).
class ITethraMediaInfo : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{29D24467-78AB-4F22-A6B9-C9A7FD104EA3}");
    virtual void SetFlag(bool flag) = 0;
    virtual bool GetFlag() const = 0;
};

}  // namespace TethraMedia

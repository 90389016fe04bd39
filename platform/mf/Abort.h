#pragma once

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace MF {

/// Asked by long operations whether to stop.
class IAbort : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{51351F60-243D-4288-8B8E-3A3893D931A3}");
    virtual bool GetAbort() = 0;
};

}  // namespace MF

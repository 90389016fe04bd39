#pragma once

#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"

namespace MF {

/// Something the media layer can render as a cut list (a sequence).
class IRenderableCutlistProvider : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{52A4E49C-E8AB-488F-BEF6-EBE4DA165E38}");
    /// Prepares the cut list for rendering and answers it; `name` may be empty.
    virtual qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> PrepareCutlist(
        const qelcore::utility::ImmutableString& name, bool flag) = 0;
};

}  // namespace MF

#pragma once

#include <tbs/Export.h>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

/// A progress add-on: the text shown with the progress. Asked of a BE::IProgress reference
/// by code that only holds that.
class TBS_API IProgressDescription : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{80B2157F-75E0-4288-C8CE-67D4E0FDC24A}");
    /// The text travels with the next progress report.
    virtual void SetDescription(const qelcore::UTF16String& description) = 0;
};

}  // namespace tbs::project

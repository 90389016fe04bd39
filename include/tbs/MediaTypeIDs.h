#pragma once

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"

namespace tbs {

/// The identifier of generated black video ("SyntheticMedia_BlackVideo"), built at load.
TBS_API extern const qelcore::UTF16String kSyntheticMediaTypeID_BlackVideo;

}  // namespace tbs

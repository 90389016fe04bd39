#pragma once

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"

namespace tbs {

/// The media type id of the synthetic black video the library creates.
TBS_API extern const qelcore::UTF16String kSyntheticMediaTypeID_BlackVideo;

}  // namespace tbs

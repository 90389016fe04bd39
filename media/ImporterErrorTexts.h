#pragma once

#include <cstdint>

#include "qelcore/StringConversion.h"

namespace tbs {

/// The localisation string ("$$$/…=default text") of a media-access result code of the
/// importer, linked-media or general family; the importer's generic text for every other value.
const char* GetImporterErrorMessageKey(int32_t code);

/// The localised text of the code's message (no placeholders).
qelcore::UTF16String GetImporterErrorText(int32_t code);

}  // namespace tbs

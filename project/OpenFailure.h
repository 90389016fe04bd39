#pragma once

#include "qelcore/StringConversion.h"

namespace tbs::project::ProjectOpener {

/// The localised "Failed to open …" text with `code` as its error code.
qelcore::UTF16String FailedToOpenText(const qelcore::UTF16String& code);

}  // namespace tbs::project::ProjectOpener

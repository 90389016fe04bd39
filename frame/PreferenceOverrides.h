#pragma once

#include "qelcore/FileSupport.h"

namespace tbs::startup {

/// The preferences file name in the preferences directory, built anew on each call.
qelcore::filesupport::File DefaultPreferencesFile();

/// The library's settings on top of whatever preferences the back end has: the first-run
/// switch off, the media cache paths defaulted to the shared documents folder, and the
/// headless-exporter preference following the back-end step's configuration. Throws the
/// null-pointer exception when the back end has no preferences.
void ApplyPreferenceOverrides();

}  // namespace tbs::startup

#pragma once

#include <tbs/Export.h>

#include "qelcore/FileSupport.h"
#include "qelcore/PlatformTypes.h"
#include "qelcore/StringConversion.h"

// The framework's preferences file and the application's main window.
namespace tbs {

/// "Strandel Prefs.xml": the name of the preferences file in the preferences directory.
TBS_API const qelcore::UTF16String& GetPreferencesFileName();

/// Loads `file` into the back end, then points the back end at the default preferences file
/// again and applies the library's preference overrides. True when the back end read the
/// file without error; false (nothing loaded) when the file or the back end is missing.
/// Never throws.
TBS_API bool LoadPreferencesFromFile(const qelcore::filesupport::File& file);

/// Hands the application's main window to the media layer's plug-in support; may be called
/// at any time, as often as the application likes.
TBS_API void SetApplicationWindow(HWND window);

}  // namespace tbs

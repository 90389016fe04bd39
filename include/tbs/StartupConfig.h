#pragma once

#include <cstdint>

#include <boost/function.hpp>

#include <tbs/Export.h>
#include <tbs/TethraErrorCode.h>

#include "qelcore/Guid.h"
#include "qelcore/StringConversion.h"

// The application's configuration of the framework's start-up. Both calls only store
// closures for the configuration pass; neither starts anything.
namespace tbs {

/// The application's functions that start-up calls. Any member may be empty.
struct TBS_API TbStrandelSupportCallbacks {
    /// Receives the localised start-up progress texts, on the start-up thread.
    boost::function<void(const qelcore::UTF16String&)> progress;
    /// Not called during start-up.
    boost::function<void()> reserved1;
    /// Not called during start-up.
    boost::function<void()> reserved2;
    /// Chooses the linked-media source: may change the path and set the identifier.
    boost::function<TethraErrorCode(qelcore::UTF16String&, qelcore::utility::Guid&)> selectTethraMediaSource;
};

/// 1 clears the plug-in cache at start-up; otherwise only the marker file asks for it.
enum PluginCacheConfig : int32_t {
    kPluginCacheConfig_ClearWhenMarked = 0,
    kPluginCacheConfig_Clear = 1,
};

/// 0 skips reading the preferences file; any other value reads it.
enum ReadingPreferencesConfig : int32_t {
    kReadingPreferencesConfig_Skip = 0,
    kReadingPreferencesConfig_Read = 1,
};

/// 1 brings the exporter host up and down with the media layer; any other value leaves it out.
enum ExporterHostConfig : int32_t {
    kExporterHostConfig_Off = 0,
    kExporterHostConfig_On = 1,
};

/// 1 always starts the transmit host; otherwise default transmit is off unless a debug key asks.
enum TransmitConfig : int32_t {
    kTransmitConfig_Default = 0,
    kTransmitConfig_On = 1,
};

/// Before the configuration pass: the display library's own hardware probe is turned off (a
/// start-up step runs it later), the directories are registered once the foundation has
/// started, and the module "WKM" is configured with `first` and the application type
/// (16 when `second` is true, else 2).
TBS_API void SetupEarlyInitializationConfig(bool first, bool second);

/// Before the configuration pass: stores the configuration of the library's foundation,
/// back-end, display and media-layer steps. The callbacks are copied; the progress member is
/// wrapped so that each step's component name reaches the application as a localised text.
/// `unused` is not read by any step.
TBS_API void SetupInitializationConfig(PluginCacheConfig pluginCache, ReadingPreferencesConfig readingPreferences,
                                       const qelcore::UTF16String& unused,
                                       const TbStrandelSupportCallbacks& callbacks, ExporterHostConfig exporterHost,
                                       TransmitConfig transmit);

}  // namespace tbs

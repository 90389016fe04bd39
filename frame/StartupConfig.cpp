/*
 * Turns the application's start-up choices into configurations for the configuration system; no
 * step is run from here. The early setup prepares the framework's part, namely the directories and
 * "WKM". The main setup registers one closure per configurable step, and each closure, when
 * called, puts a fresh record into that step's shared state. The step's initialisation later finds
 * its settings there, so a closure must have run before its step does.
 */
#include <tbs/StartupConfig.h>

#include "ds/GPUSniffer.h"
#include "frame/ProgressAdapter.h"
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/Initializer.h"
#include "wkm/WKM.h"

namespace tbs {
namespace {

// Runs when the configuration system configures "WKM", just before the module starts.
void ConfigureWKM(bool first, int32_t applicationType) {
    TBS_TRACE(6, "StrandelInitializer", "Initializing WKM");
    const int32_t build = qelcore::versioninfo::GetAppVersionInfo().build;
    WKM::Initialize(applicationType, qelcore::versioninfo::GetAppShortName(),
                    qelcore::versioninfo::GetAppPrefsVersionString(), qelcore::versioninfo::GetAppVersionString(),
                    std::to_string(build), first);
}

template <typename Record>
void StoreRecord(startup::StepState<Record>& state, std::unique_ptr<Record> record) {
    state.record = std::move(record);  // frees a record stored before
}

}  // namespace

void SetupEarlyInitializationConfig(bool first, bool second) {
    DS::DisableGPUSniffer();
    qelcore::config::ExecuteOnInitializationCompleted(startup::kFrameworkStepFoundation, startup::RegisterDirectories,
                                                      {});
    // The second switch only selects the application type, 16 or 2; the first is handed on
    // unchanged to WKM::Initialize.
    const int32_t applicationType = second ? 16 : 2;
    qelcore::config::SetConfigurationForModule(startup::kFrameworkModuleWKM,
                                               [first, applicationType] { ConfigureWKM(first, applicationType); });
}

void SetupInitializationConfig(PluginCacheConfig pluginCache, ReadingPreferencesConfig readingPreferences,
                               const qelcore::UTF16String& /*unused*/, const TbStrandelSupportCallbacks& callbacks,
                               ExporterHostConfig exporterHost, TransmitConfig transmit) {
    // Each option is compared with one enumerator, so any other value counts as off.
    const bool clearPluginCache = pluginCache == kPluginCacheConfig_Clear;
    const bool skipReadingPreferences = readingPreferences == kReadingPreferencesConfig_Skip;
    const bool withExporterHost = exporterHost == kExporterHostConfig_On;
    const bool withTransmit = transmit == kTransmitConfig_On;

    // A copy, because the caller's callbacks are const. Only the progress function is replaced;
    // the others pass through as given.
    TbStrandelSupportCallbacks adapted = callbacks;
    adapted.progress = MakeProgressAdapter(callbacks.progress);

    using qelcore::config::SetConfigurationForModule;
    // The closures run after this function has returned, so they capture copies, never references.
    SetConfigurationForModule(startup::kStepYRLFoundation, [adapted] {
        StoreRecord(startup::FoundationStepState(), std::make_unique<TbStrandelSupportCallbacks>(adapted));
    });
    SetConfigurationForModule(startup::kStepBackend, [adapted, skipReadingPreferences, withExporterHost] {
        StoreRecord(startup::BackendStepState(),
                    std::make_unique<startup::BackendStepConfig>(
                        startup::BackendStepConfig{skipReadingPreferences, adapted, withExporterHost}));
    });
    SetConfigurationForModule(startup::kStepDisplaySurface, [adapted] {
        StoreRecord(startup::DisplaySurfaceStepState(), std::make_unique<TbStrandelSupportCallbacks>(adapted));
    });
    // The record is filled by position, and its last two values are both bool: swapping them would
    // still compile. The exporter choice is the same one the back-end step gets, so preference and
    // media layer agree.
    SetConfigurationForModule(startup::kStepMediaLayer, [adapted, clearPluginCache, withExporterHost, withTransmit] {
        StoreRecord(startup::MediaLayerStepState(),
                    std::make_unique<startup::MediaLayerStepConfig>(
                        startup::MediaLayerStepConfig{clearPluginCache, adapted, withExporterHost, withTransmit}));
    });
}

}  // namespace tbs

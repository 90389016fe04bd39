#include <tbs/Preferences.h>

#include "be/Messages.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "frame/PreferenceOverrides.h"
#include "frame/StaticConstants.h"
#include "frame/StepRecords.h"
#include "ml/MediaLayer.h"
#include "qelcore/Directories.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"
#include "yrl/DirectoryRegistry.h"

namespace tbs {
namespace {

using qelcore::UTF16String;

// The back end's preference property `key` set to `value`, unless it is read-only: then the
// back end is warned instead and the property keeps its value.
void SetBoolPreference(const qelcore::classref::InterfaceRef<BE::IProperties>& properties,
                       const BE::IProperties::Key& key, bool value) {
    if (properties->IsReadOnly(key)) {
        qelcore::messaging::AsyncBroadcastMessage(properties->GetStation(), BE::OverrideReadOnlyPropertyWarningMessage());
        return;
    }
    properties->Write(key, BE::SerializeableValue<bool>(value), false);
}

// Reading: a negative status means the path was never set.
template <typename Read>
bool IsUnset(Read read) {
    UTF16String path;
    return read(path) < 0;
}

// Points the back end at the default file again when the load is over, also when it threw.
class RestoreDefaultPreferencesFile {
public:
    explicit RestoreDefaultPreferencesFile(qelcore::classref::InterfaceRef<BE::IBackend> backend)
        : backend_(std::move(backend)) {}
    ~RestoreDefaultPreferencesFile() {
        if (backend_) backend_->SetPreferencesFile(startup::DefaultPreferencesFile().FullPath());
    }
    RestoreDefaultPreferencesFile(const RestoreDefaultPreferencesFile&) = delete;
    RestoreDefaultPreferencesFile& operator=(const RestoreDefaultPreferencesFile&) = delete;

private:
    qelcore::classref::InterfaceRef<BE::IBackend> backend_;
};

}  // namespace

namespace startup {

qelcore::filesupport::File DefaultPreferencesFile() {
    return qelcore::filesupport::File(qelcore::filesupport::Dir::PrefDir().NativePath() /
                                      qelcore::string::UTF16to8(GetPreferencesFileName()));
}

void ApplyPreferenceOverrides() {
    auto backend = BE::GetBackend();
    if (!backend) return;
    auto preferences = backend->GetPreferences();
    preferences.CheckedGet()->SetFirstRun(false);

    // Without a shared documents folder the paths stay unset rather than pointing at "/".
    const UTF16String shared = YRL::DirectoryRegistry::FindDirectory("qelshared.documents");
    if (!shared.empty()) {
        const UTF16String folder = qelcore::utility::FileUtils::AddTrailingSlash(shared);
        if (IsUnset([&](UTF16String& p) { return preferences.CheckedGet()->GetMediaCacheDatabasePath(p); }))
            preferences.CheckedGet()->SetMediaCacheDatabasePath(folder, false);
        if (IsUnset([&](UTF16String& p) { return preferences.CheckedGet()->GetMediaCacheFilesPath(p); }))
            preferences.CheckedGet()->SetMediaCacheFilesPath(folder);
    }

    auto properties = qelcore::classref::InterfaceRef<BE::IProperties>::QueryFrom(std::move(backend));
    // The headless-exporter setting belongs to the back-end step's configuration; without it
    // there is nothing to apply.
    const auto* record = BackendStepState().record.get();
    if (properties && record) SetBoolPreference(properties, BE::kPrefsKdProHeadlessLoadExporters, record->exporterHost);
}

}  // namespace startup

const UTF16String& GetPreferencesFileName() { return constants::kPreferencesFileName; }

bool LoadPreferencesFromFile(const qelcore::filesupport::File& file) {
    bool loaded = false;
    try {
        if (file.Exists()) {
            if (auto backend = BE::GetBackend()) {
                RestoreDefaultPreferencesFile restore(backend);
                backend->SetPreferencesFile(file.FullPath());
                // Only the caller's file is loaded: had it gone meanwhile, the back end would
                // read whichever file it pointed at before.
                if (file.Exists()) loaded = backend->LoadPreferences() >= 0;
            }
        }
    } catch (const std::exception& e) {
        qelcore::logging::LogException("tbs::LoadPreferencesFromFile", e);
        loaded = false;
    }
    try {
        startup::ApplyPreferenceOverrides();
    } catch (const std::exception& e) {
        qelcore::logging::LogException("tbs::LoadPreferencesFromFile", e);
    }
    return loaded;
}

void SetApplicationWindow(HWND window) { ML::PluginSupport::SetApplicationWindow(window); }

}  // namespace tbs

#pragma once

#include "be/FileCache.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "be/model/Node.h"

// Internal: the parts of the back end object beside its projects and its properties
// (preferences file, preference paths, file cache, closing). The back end object derives from BackendServices.
namespace BE {

namespace detail {
InterfaceRef<IFileCache> GetFileCache();
InterfaceRef<IPreferences> GetPreferences();
/// The store behind the back end's IProperties (its preference properties).
model::PropertyStore& BackendProperties();
void SetPreferencesFile(const UTF16String& path);
int32_t LoadPreferences();
int32_t SavePreferences();
/// The back end's store when `store` is the back end's IProperties, else null.
model::PropertyStore* FindBackendPropertyStore(const InterfaceRef<IProperties>& store);
}  // namespace detail

class BackendServices : public IBackend {
public:
    InterfaceRef<IFileCache> GetFileCache() override { return detail::GetFileCache(); }
    InterfaceRef<IPreferences> GetPreferences() override { return detail::GetPreferences(); }
    void SetPreferencesFile(const UTF16String& path) override { detail::SetPreferencesFile(path); }
    int32_t LoadPreferences() override { return detail::LoadPreferences(); }
    int32_t SavePreferences() override { return detail::SavePreferences(); }
    int32_t Close() override;
};

}  // namespace BE

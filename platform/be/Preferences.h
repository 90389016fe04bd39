#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "be/InterfaceIDs.h"
#include "be/Properties.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

// The back end's preferences: the paths of the media cache, a switch, and the preference
// properties on the back end's own IProperties. The back end reads and writes them as one
// XML file (the preferences file, IBackend::SetPreferencesFile / LoadPreferences /
// SavePreferences).
namespace BE {

/// Preference keys of the back end's IProperties.
extern const qelcore::utility::ImmutableString kPrefsKdProHeadlessLoadExporters;
extern const qelcore::utility::ImmutableString kPrefsMediaCacheFilesSideBySide;

class IPreferences : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000300}");  // ours

    /// Whether the back end shows its first-run prompts (on until a client turns it off).
    virtual void SetFirstRun(bool on) = 0;
    virtual bool IsFirstRun() const = 0;

    /// The folder of the media cache database. Negative status (path untouched) while unset.
    virtual int32_t GetMediaCacheDatabasePath(qelcore::UTF16String& path) const = 0;
    /// Negative when refused (see CanSetMediaCacheDatabasePath); `flag` is kept.
    virtual int32_t SetMediaCacheDatabasePath(const qelcore::UTF16String& path, bool flag) = 0;
    virtual bool CanSetMediaCacheDatabasePath() const = 0;
    /// The folder of the media cache files. Negative status while unset.
    virtual int32_t GetMediaCacheFilesPath(qelcore::UTF16String& path) const = 0;
    virtual int32_t SetMediaCacheFilesPath(const qelcore::UTF16String& path) = 0;
    virtual bool CanSetMediaCacheFilesPath() const = 0;
};

namespace testing {
void SetPreferencesMissing(bool missing);
/// LoadPreferences answers `code` without reading (negative codes are failures).
void SetPreferencesLoadResult(int32_t code);
void SetPreferencesLoadThrows(bool throws);
/// The database and files paths may (not) be changed.
void SetMediaCachePathsSettable(bool database, bool files);
/// The flag of the last SetMediaCacheDatabasePath.
bool GetMediaCacheDatabasePathFlag();
/// The preferences file now, and every path the setter was given, in order.
qelcore::UTF16String GetPreferencesFile();
std::vector<qelcore::UTF16String> GetPreferencesFileHistory();
/// How often LoadPreferences read a file successfully.
int GetPreferencesLoadCount();
/// Forgets every preference, the file, its history and the controls.
void ResetPreferences();
}  // namespace testing

}  // namespace BE

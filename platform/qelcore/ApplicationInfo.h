#pragma once

#include <cstdint>
#include <string>

#include "qelcore/StringConversion.h"

// What the framework knows of the application that hosts it: its version record and names.
// The application sets them before start-up; the values here are the stand-in's defaults.
namespace qelcore::versioninfo {

/// The application's four version numbers.
struct AppVersionInfo {
    int32_t major = 1;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t build = 1;
};

AppVersionInfo GetAppVersionInfo();
std::string GetAppShortName();
std::string GetAppPrefsVersionString();
std::string GetAppVersionString();

void SetAppVersionInfo(const AppVersionInfo& info);
void SetAppShortName(const std::string& name);
void SetAppPrefsVersionString(const std::string& version);
void SetAppVersionString(const std::string& version);

}  // namespace qelcore::versioninfo

namespace qelcore::config {

UTF16String GetCompanyName();
UTF16String GetApplicationName();
UTF16String GetClientInternalVersion();

void SetCompanyName(const UTF16String& name);
void SetApplicationName(const UTF16String& name);
void SetClientInternalVersion(const UTF16String& version);

}  // namespace qelcore::config

namespace qelcore::versioninfo::testing {
/// Back to the stand-in's defaults (version info and the config names).
void ResetApplicationInfo();
}  // namespace qelcore::versioninfo::testing

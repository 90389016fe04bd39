#pragma once

#include <cstdint>
#include <string>

// The framework's workspace-and-keys module. Clients configure it once, before it starts.
namespace WKM {

/// Gives the module the application's identity. Recorded in the call log as
/// "WKM::Initialize(appType, shortName, prefsVersion, versionText, buildText, first)".
void Initialize(int32_t appType, const std::string& shortName, const std::string& prefsVersion,
                const std::string& versionText, const std::string& buildText, bool first);

/// Whether Initialize has been called since the last reset.
bool IsInitialized();

namespace testing {
void ResetWKM();
}  // namespace testing

}  // namespace WKM

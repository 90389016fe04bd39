#pragma once

#include <vector>

#include "qelcore/PlatformTypes.h"
#include "qelcore/StringConversion.h"

// The media layer's libraries as the library brings them up and down. Every call is logged
// ("ML::Component::Function(args)") so that a start-up can be checked as one table.
namespace ML {

namespace BrambletSupport {
bool Initialize();
void Shutdown();
}  // namespace BrambletSupport

namespace ExporterHost {
void RegisterClasses();
bool Initialize();
void Shutdown();
}  // namespace ExporterHost

namespace VideoRenderer {
bool Initialize();
void Shutdown();
}  // namespace VideoRenderer

namespace PluginSupport {
bool Initialize();
/// Loads the plug-ins of the standard folders and of `paths`; the count of paths and the
/// flag are logged.
void LoadAllPlugins(const std::vector<qelcore::UTF16String>& paths, bool flag);
void Shutdown();
/// The window that plug-in dialogs are parented to; may be set at any time.
void SetApplicationWindow(HWND window);
HWND GetApplicationWindow();
}  // namespace PluginSupport

/// Forgets the cached plug-in scan, so the next load scans again.
void ClearPluginCache();
void SuppressPeakFileGeneration(bool suppress);
void SuppressAudioConforming(bool suppress);
bool GetSuppressAudioConforming();
bool GetSuppressPeakFileGeneration();

void SetDefaultTransmitEnabled(bool enabled);
bool GetDefaultTransmitEnabled();
bool InitializeTransmitHost();
/// Fine without InitializeTransmitHost.
void TerminateTransmitHost();
bool IsTransmitHostInitialized();

/// Whether each component is up (a test's view of the honest state).
bool IsComponentInitialized(const char* component);

namespace ImportableFileTypeUtils {
/// Projects of the video editor (".kdproj"), the compositing application (".vxcomp") and the
/// host application (".mnxproj"), by extension, any case. Logged.
bool IsKeldranProject(const qelcore::UTF16String& path);
bool IsVexmoorProject(const qelcore::UTF16String& path, bool flag);
bool IsMarionyxProject(const qelcore::UTF16String& path);
}  // namespace ImportableFileTypeUtils

namespace testing {
/// How often the plug-in cache was cleared since the last reset.
int GetPluginCacheClearCount();
/// LoadAllPlugins posts this text on YRL::kStation_AboutDialog (none by default), as the
/// loader of a real installation reports what it scans.
void SetPluginLoadStatusText(const qelcore::UTF16String& text);
void ResetMediaLayer();
}  // namespace testing

}  // namespace ML

/*
 * Keeps an in-memory record of which media components are up and which settings apply, and logs
 * the calls that bring them up, down or change them. Component start and stop go through Start and
 * Stop, which write one flag per component name; the setters and getters share the same state
 * struct under its mutex. Logging comes before the lock is taken, so the mutex is not held while a
 * call is logged. ResetMediaLayer puts the whole state back to its defaults between tests.
 */
#include "ml/MediaLayer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "qelcore/CallLog.h"
#include "qelcore/Messaging.h"
#include "yrl/Messages.h"

namespace ML {
namespace {

// One mutex guards every other field here. It is not recursive, so a function that holds it must
// not call another one that locks, such as IsComponentInitialized.
struct MediaLayerState {
    std::mutex mutex;
    std::map<std::string, bool> up;  // component → initialised
    HWND window = nullptr;
    bool suppressPeakFiles = false;
    bool suppressConforming = false;
    bool defaultTransmit = true;
    int pluginCacheClears = 0;
    size_t pluginsLoaded = 0;
    qelcore::UTF16String statusText;
};

// The state is allocated once on first use and never deleted, so code that runs during static
// destruction can still reach it.
MediaLayerState& TheState() {
    static auto* state = new MediaLayerState;
    return *state;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// Starts are not counted: a second start sets the same flag again, and one Stop then marks the
// component as down.
bool Start(const std::string& component) {
    qelcore::testing::LogCall("ML::" + component + "::Initialize()");
    std::lock_guard lock(TheState().mutex);
    TheState().up[component] = true;
    return true;
}

// Writing through operator[] adds a missing entry as false, so stopping a component that was never
// started is harmless.
void Stop(const std::string& component, const char* verb = "Shutdown") {
    qelcore::testing::LogCall("ML::" + component + "::" + verb + "()");
    std::lock_guard lock(TheState().mutex);
    TheState().up[component] = false;
}

// `extension` must be lower case and include the dot, since only the path's side is lowered:
// "Show.KDPROJ" matches ".kdproj". A file named just ".kdproj" has no extension for
// std::filesystem and does not match.
bool HasExtension(const qelcore::UTF16String& path, const char* extension) {
    std::string ext = std::filesystem::path(qelcore::string::UTF16to8(path)).extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of non-ASCII UTF-8 can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == extension;
}

// Hands `answer` back unchanged, so each test can log and return in one statement.
bool LogFileTypeTest(const std::string& test, const qelcore::UTF16String& path, bool answer) {
    qelcore::testing::LogCall("ML::ImportableFileTypeUtils::" + test + "(" + qelcore::string::UTF16to8(path) + ")");
    return answer;
}

}  // namespace

namespace BrambletSupport {
bool Initialize() { return Start("BrambletSupport"); }
void Shutdown() { Stop("BrambletSupport"); }
}  // namespace BrambletSupport

namespace ExporterHost {
// Leaves the component flag alone; ExporterHost counts as up only after Initialize.
void RegisterClasses() { qelcore::testing::LogCall("ML::ExporterHost::RegisterClasses()"); }
bool Initialize() { return Start("ExporterHost"); }
void Shutdown() { Stop("ExporterHost"); }
}  // namespace ExporterHost

namespace VideoRenderer {
bool Initialize() { return Start("VideoRenderer"); }
void Shutdown() { Stop("VideoRenderer"); }
}  // namespace VideoRenderer

namespace PluginSupport {
bool Initialize() { return Start("PluginSupport"); }
void LoadAllPlugins(const std::vector<qelcore::UTF16String>& paths, bool flag) {
    qelcore::testing::LogCall("ML::PluginSupport::LoadAllPlugins(" + std::to_string(paths.size()) + ", " + Flag(flag) +
                              ")");
    qelcore::UTF16String status;
    {
        // The text is copied under the lock and broadcast after this block ends, so a receiver
        // that calls back into this layer does not deadlock.
        std::lock_guard lock(TheState().mutex);
        TheState().pluginsLoaded = paths.size();
        status = TheState().statusText;
    }
    if (!status.empty())
        qelcore::messaging::BroadcastMessage(YRL::kStation_AboutDialog, YRL::SetStatusTextMessage(status));
}
void Shutdown() { Stop("PluginSupport"); }
void SetApplicationWindow(HWND window) {
    // Logs only whether a window was given, not the handle's value, which keeps the log the same
    // from run to run.
    qelcore::testing::LogCall(std::string("ML::PluginSupport::SetApplicationWindow(") + (window ? "window" : "null") +
                              ")");
    std::lock_guard lock(TheState().mutex);
    TheState().window = window;
}
HWND GetApplicationWindow() {
    std::lock_guard lock(TheState().mutex);
    return TheState().window;
}
}  // namespace PluginSupport

void ClearPluginCache() {
    qelcore::testing::LogCall("ML::ClearPluginCache()");
    std::lock_guard lock(TheState().mutex);
    ++TheState().pluginCacheClears;
}

void SuppressPeakFileGeneration(bool suppress) {
    qelcore::testing::LogCall(std::string("ML::SuppressPeakFileGeneration(") + Flag(suppress) + ")");
    std::lock_guard lock(TheState().mutex);
    TheState().suppressPeakFiles = suppress;
}

void SuppressAudioConforming(bool suppress) {
    qelcore::testing::LogCall(std::string("ML::SuppressAudioConforming(") + Flag(suppress) + ")");
    std::lock_guard lock(TheState().mutex);
    TheState().suppressConforming = suppress;
}

bool GetSuppressAudioConforming() {
    std::lock_guard lock(TheState().mutex);
    return TheState().suppressConforming;
}

bool GetSuppressPeakFileGeneration() {
    std::lock_guard lock(TheState().mutex);
    return TheState().suppressPeakFiles;
}

void SetDefaultTransmitEnabled(bool enabled) {
    qelcore::testing::LogCall(std::string("ML::SetDefaultTransmitEnabled(") + Flag(enabled) + ")");
    std::lock_guard lock(TheState().mutex);
    TheState().defaultTransmit = enabled;
}

bool GetDefaultTransmitEnabled() {
    std::lock_guard lock(TheState().mutex);
    return TheState().defaultTransmit;
}

// Sets the flag directly because Start would log the call as "ML::TransmitHost::Initialize()". The
// key must stay the one that IsTransmitHostInitialized asks for.
bool InitializeTransmitHost() {
    qelcore::testing::LogCall("ML::InitializeTransmitHost()");
    std::lock_guard lock(TheState().mutex);
    TheState().up["TransmitHost"] = true;
    return true;
}

void TerminateTransmitHost() {
    qelcore::testing::LogCall("ML::TerminateTransmitHost()");
    std::lock_guard lock(TheState().mutex);
    TheState().up["TransmitHost"] = false;
}

bool IsTransmitHostInitialized() { return IsComponentInitialized("TransmitHost"); }

bool IsComponentInitialized(const char* component) {
    std::lock_guard lock(TheState().mutex);
    // find, unlike operator[], adds no entry for a name that is merely asked about. Unknown and
    // stopped components both answer false.
    auto it = TheState().up.find(component);
    return it != TheState().up.end() && it->second;
}

namespace ImportableFileTypeUtils {
bool IsKeldranProject(const qelcore::UTF16String& path) {
    return LogFileTypeTest("IsKeldranProject", path, HasExtension(path, ".kdproj"));
}
bool IsVexmoorProject(const qelcore::UTF16String& path, bool) {
    return LogFileTypeTest("IsVexmoorProject", path, HasExtension(path, ".vxcomp"));
}
bool IsMarionyxProject(const qelcore::UTF16String& path) {
    return LogFileTypeTest("IsMarionyxProject", path, HasExtension(path, ".mnxproj"));
}
}  // namespace ImportableFileTypeUtils

namespace testing {
int GetPluginCacheClearCount() {
    std::lock_guard lock(TheState().mutex);
    return TheState().pluginCacheClears;
}
// Takes effect at the next LoadAllPlugins and stays for later loads until replaced or reset; an
// empty text turns the message off.
void SetPluginLoadStatusText(const qelcore::UTF16String& text) {
    std::lock_guard lock(TheState().mutex);
    TheState().statusText = text;
}
// Fields are reset one by one because the mutex in the same struct is held and cannot be assigned.
// A new field needs its default restored here too.
void ResetMediaLayer() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    s.up.clear();
    s.window = nullptr;
    s.suppressPeakFiles = false;
    s.suppressConforming = false;
    s.defaultTransmit = true;
    s.pluginCacheClears = 0;
    s.pluginsLoaded = 0;
    s.statusText.clear();
}
}  // namespace testing

}  // namespace ML

/*
 * Runs the whole life of the library in one process: configuration, start-up, a row of demos, an
 * activation change and shut-down. Set-up calls come before the initialization pass, demos run
 * between that pass and the termination pass, and each demo's result is kept until the end. Trace
 * lines, step events and logged calls are printed as the run goes on. The exit code joins the
 * start-up, shut-down and demo results.
 */
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <tbs/StartupConfig.h>

#include "ClipDemo.h"
#include "ImportDemo.h"
#include "MarkerDemo.h"
#include "MediaReadDemo.h"
#include "ParamsDemo.h"
#include "ProjectDemo.h"
#include "RenderDemo.h"
#include "RenderedFileDemo.h"
#include "SequenceDemo.h"
#include "WriteBackDemo.h"
#include "WriteDemo.h"

#include "be/FileCache.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/CallLog.h"
#include "qelcore/Directories.h"
#include "qelcore/Executor.h"
#include "qelcore/Initializer.h"
#include "qelcore/StringConversion.h"
#include "qelcore/Threads.h"
#include "qelcore/Trace.h"
#include "tbcore/Utility.h"

// The example host plays the application: it configures the library, brings the framework
// up, and takes everything down again, printing what it sees on the way.
namespace {

void PrintTrace(const qelcore::debug::TraceLine& line) {
    // Trailing line breaks are cut because the printf below adds its own; line breaks inside the
    // text stay.
    std::string text = line.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::printf("  trace    [%s] %s\n", line.category.c_str(), text.c_str());
}

void PrintEvent(const std::string& event) { std::printf("  step     %s\n", event.c_str()); }

void PrintProblems(const std::vector<std::string>& problems) {
    for (const auto& p : problems) std::printf("  problem  %s\n", p.c_str());
}

// Clears the log after printing, so each use shows only the calls made since the log was last
// emptied.
void PrintCallLog() {
    for (const auto& call : qelcore::testing::GetCallLog()) std::printf("  call     %s\n", call.c_str());
    qelcore::testing::ClearCallLog();
}

}  // namespace

// Exits with 2 when no scratch folder can be made, 1 when a step or demo had problems, and 0
// otherwise.
int main() {
    // The application's thread is the framework's main thread: back-end edits run on it.
    qelcore::threads::RegisterMainThread();
    // The framework's well-known folders live in a scratch folder for this run.
    std::string scratch = (std::filesystem::temp_directory_path() / "tbs-host-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so from here on scratch
    // holds the real folder name.
    if (!::mkdtemp(scratch.data())) return 2;
    // Set before any configuration step, so that folders looked up during start-up already fall
    // under the scratch folder.
    qelcore::filesupport::testing::SetDirectoryRoot(scratch);

    qelcore::versioninfo::SetAppShortName("MNX");
    qelcore::versioninfo::SetAppVersionInfo({3, 1, 0, 42});
    qelcore::versioninfo::SetAppVersionString("3.1.0");
    qelcore::versioninfo::SetAppPrefsVersionString("3.0");

    // The start-up steps' trace lines, shown as they are written.
    for (const char* category : {"StrandelInitializer", "YRLFoundationInitializer", "BackendInitializer",
                                 "DisplaySurfaceInitializer", "MediaLayerInitializer"})
        qelcore::debug::SetTraceLevel(category, 6);
    // Levels and sink are in place before the first configuration call, so that start-up lines are
    // not missed.
    qelcore::debug::SetTraceSink(PrintTrace);

    std::puts("tbs-host: early configuration");
    tbs::SetupEarlyInitializationConfig(true, false);

    std::puts("tbs-host: step configuration");
    tbs::TbStrandelSupportCallbacks callbacks;
    callbacks.progress = [](const qelcore::UTF16String& text) {
        std::printf("  progress %s\n", qelcore::string::UTF16to8(text).c_str());
    };
    // Only stores the choices for the steps; the steps themselves run in RunInitialization below.
    tbs::SetupInitializationConfig(tbs::kPluginCacheConfig_ClearWhenMarked, tbs::kReadingPreferencesConfig_Read, u"",
                                   callbacks, tbs::kExporterHostConfig_On, tbs::kTransmitConfig_On);
    PrintCallLog();

    std::puts("tbs-host: configuration pass");
    // Problems are printed but do not stop the run; they count at the end through Succeeded().
    auto started = qelcore::config::RunInitialization(PrintEvent);
    PrintProblems(started.problems);
    PrintCallLog();

    std::puts("tbs-host: project");
    // Each result goes into its own variable and not into one && chain, so a failed demo does not
    // keep the later ones from running.
    const bool projectOk = host::RunProjectDemo();

    std::puts("tbs-host: volume, pan, fader and mute into the session and back");
    const bool paramsOk = host::RunParamsDemo();

    std::puts("tbs-host: the clips of an audio track into the session");
    const bool clipsOk = host::RunClipDemo();

    std::puts("tbs-host: import");
    const bool importOk = host::RunImportDemo();

    std::puts("tbs-host: reading media");
    // Demos that take the scratch folder leave their files there, to be removed together at the
    // end.
    const bool mediaOk = host::RunMediaReadDemo(scratch);

    std::puts("tbs-host: markers");
    const bool markersOk = host::RunMarkerDemo();

    std::puts("tbs-host: the sample project's sequence into the session");
    const bool sequenceOk = host::RunSequenceDemo();

    std::puts("tbs-host: rendering a nested sequence to a wave file");
    const bool renderOk = host::RunRenderDemo(scratch);

    std::puts("tbs-host: session files and effects into a new project");
    const bool writeOk = host::RunWriteDemo();

    std::puts("tbs-host: a clip's rendered audio file as its new master clip");
    const bool renderedOk = host::RunRenderedFileDemo(scratch);

    std::puts("tbs-host: the sample's session written back into its project as a new sequence");
    const bool writeBackOk = host::RunWriteBackDemo(scratch);

    std::puts("tbs-host: the application is deactivated and activated again");
    qelcore::testing::ClearCallLog();  // the demos above print their own results
    // The file cache's queued work runs after each change; had both changes come before it
    // ran, only the last would have been applied.
    tbcore::utility::GetAppActivatedSignal()(false);
    BE::testing::GetFileCacheManualExecutor()->RunAll();
    tbcore::utility::GetAppActivatedSignal()(true);
    BE::testing::GetFileCacheManualExecutor()->RunAll();
    PrintCallLog();

    std::puts("tbs-host: shut-down");
    // The demos' project and session objects were local to their functions, so those have gone out
    // of scope before the framework is taken down.
    auto stopped = qelcore::config::RunTermination(PrintEvent);
    PrintProblems(stopped.problems);
    PrintCallLog();

    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a leftover folder does not
    // affect the exit code.
    std::filesystem::remove_all(scratch, ignored);

    // Start-up is judged by Succeeded(), shut-down by an empty problem list, and every demo has to
    // have answered true.
    const bool ok = started.Succeeded() && stopped.problems.empty() && projectOk && paramsOk && clipsOk &&
                    importOk && mediaOk && markersOk && sequenceOk && renderOk && writeOk && renderedOk && writeBackOk;
    std::printf("tbs-host: %zu steps started, %zu terminated, %s\n", started.Completed().size(),
                stopped.terminated.size(), ok ? "no problems" : "with problems");
    return ok ? 0 : 1;
}

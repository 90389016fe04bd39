// The whole start-up and shut-down as the framework's stand-ins record it, and what the
// steps keep doing between the two (suspend and resume, display changes, status texts).
#include <gtest/gtest.h>

#include <fstream>

#include <tbs/DisplaySurfaceWrapper.h>
#include <tbs/LinkedMedia.h>
#include <tbs/StartupConfig.h>

#include "be/FileCache.h"
#include "ds/Display.h"
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "mf/MediaManager.h"
#include "ml/MediaLayer.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Directories.h"
#include "qelcore/Errors.h"
#include "qelcore/Executor.h"
#include "qelcore/Initializer.h"
#include "qelcore/Messaging.h"
#include "qelcore/Trace.h"
#include "support/TempDir.h"
#include "tbcore/Utility.h"
#include "tethra/TethraMedia.h"
#include "yrl/DirectoryRegistry.h"
#include "yrl/Messages.h"

namespace {

using qelcore::UTF16String;
using qelcore::testing::GetCallLog;
using Calls = std::vector<std::string>;

// Plain numbers that Configure casts to the configuration enums. They are given in the order
// plug-in cache, reading, exporter host, transmit, so {0, 1, 0, 0} and the default {} are the same
// start.
struct Flags {
    int pluginCache = 0, readingPrefs = 1, exporterHost = 0, transmit = 0;
};

class StartupOrderTest : public ::testing::Test {
protected:
    void SetUp() override { qelcore::filesupport::testing::SetDirectoryRoot(root_.Path()); }

    // Has to run before the initialization, which works from the configuration stored here. The
    // progress callback captures the fixture and appends to progress_, so texts add up over
    // several starts in one test until the test clears them.
    void Configure(const Flags& f, bool withSelector = false) {
        tbs::TbStrandelSupportCallbacks callbacks;
        callbacks.progress = [this](const UTF16String& text) { progress_.push_back(qelcore::string::UTF16to8(text)); };
        if (withSelector)
            callbacks.selectTethraMediaSource = [](UTF16String&, qelcore::utility::Guid&) {
                return tbs::kTethraError_Success;
            };
        tbs::SetupEarlyInitializationConfig(true, false);
        tbs::SetupInitializationConfig(static_cast<tbs::PluginCacheConfig>(f.pluginCache),
                                       static_cast<tbs::ReadingPreferencesConfig>(f.readingPrefs), u"", callbacks,
                                       static_cast<tbs::ExporterHostConfig>(f.exporterHost),
                                       static_cast<tbs::TransmitConfig>(f.transmit));
    }

    // The calls of a start that the configuration's flags change, with those they do not.
    Calls Start(const Flags& f) {
        Configure(f);
        // Cleared after configuring, so the returned list holds only what the initialization
        // itself recorded.
        qelcore::testing::ClearCallLog();
        auto report = qelcore::config::RunInitialization();
        // The list of problems may be empty even on a failure, and front() on an empty vector is
        // undefined, hence the test before it.
        EXPECT_TRUE(report.Succeeded()) << (report.problems.empty() ? "" : report.problems.front());
        return GetCallLog();
    }

    Calls Stop() {
        // Drops the calls of the start, so that the list begins with the first call of the
        // shut-down.
        qelcore::testing::ClearCallLog();
        qelcore::config::RunTermination();
        return GetCallLog();
    }

    std::string PrefsFile() const { return (root_.Path() / "Preferences" / "Strandel Prefs.xml").string(); }

    void CreateMarkerFile() {
        // A new root has no Package folder and an output stream creates no folders. What is
        // written into the marker does not matter, as its presence alone has the cache cleared.
        std::filesystem::create_directories(root_.Path() / "Package");
        std::ofstream(root_.Path() / "Package" / "ClearPluginCacheOnLaunch.txt") << "x";
    }

    tbs::testsupport::TempDir root_;
    std::vector<std::string> progress_;
};

// Everything a start records before the media layer, which the cases below vary.
Calls FrameworkAndEarlySteps(const std::string& prefsFile) {
    // The path is a parameter because it lies below a root that differs for each test. The list
    // holds with readingPrefs at 1 as well as at 0: no preferences file exists below the root, and
    // an absent one is not passed to the back end.
    return {"TbCore::Initialize()",
            "YRL::Foundation::Initialize()",
            "YRL::DirectoryRegistry::RegisterDirectory(application)",
            "YRL::DirectoryRegistry::RegisterDirectory(plugins.localized)",
            "YRL::DirectoryRegistry::RegisterDirectory(plugins.nonlocalized)",
            "YRL::DirectoryRegistry::RegisterDirectory(dictionaries)",
            "YRL::DirectoryRegistry::RegisterDirectory(userdocuments)",
            "YRL::DirectoryRegistry::RegisterDirectory(keldrandocuments)",
            "YRL::DirectoryRegistry::RegisterDirectory(strandel.base.intermediate.path)",
            "YRL::DirectoryRegistry::RegisterDirectory(qelshared.documents)",
            "YRL::DirectoryRegistry::RegisterDirectory(settings.nonlocalized)",
            "BE::Backend::Initialize()",
            "WKM::Initialize(2, TBH, 1.0, 1.0.0, 1, true)",
            "WKM::Module::Initialize(configured)",
            "BE::IBackend::SetPreferencesFile(" + prefsFile + ")",
            "DS::Initialize()",
            "DS::EnableFullScreenDisplays()",
            "DS::ExecuteGPUSnifferAsync()"};
}

// The first list is taken by value, so appending changes a copy and the caller's list stays as it
// was.
Calls Join(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(StartupOrderTest, AllFlagsSetStartAndStopEveryComponentInTheirOrder) {
    const Calls started = Start({1, 1, 1, 1});
    // The exporter host appears twice: its classes are registered before the importer host starts,
    // and the host itself is initialized only after the transmit host. The plug-in cache is
    // cleared between the start of the plug-in support and the loading, so the plug-ins are loaded
    // after the clearing.
    EXPECT_EQ(started, Join(FrameworkAndEarlySteps(PrefsFile()),
                            {"ML::BrambletSupport::Initialize()",
                             "ML::ExporterHost::RegisterClasses()",
                             "ImporterHost::Initialize()",
                             "ML::VideoRenderer::Initialize()",
                             "ML::InitializeTransmitHost()",
                             "ML::ExporterHost::Initialize()",
                             "ML::PluginSupport::Initialize()",
                             "ML::ClearPluginCache()",
                             "ML::PluginSupport::LoadAllPlugins(0, false)",
                             "TethraMedia::Initialize()",
                             "ML::SuppressPeakFileGeneration(true)",
                             "ML::SuppressAudioConforming(true)",
                             "MF::IMediaManager::SetMode(3)",
                             "BE::RegisterGetOpenProjectListFunction()",
                             "BE::RegisterGetActiveProjectFunction()"}));
    // The texts name components, not calls. The two exporter host calls share one text, which
    // comes at the place of the class registration, and the clearing and loading of plug-ins have
    // none of their own.
    EXPECT_EQ(progress_, (std::vector<std::string>{
                             "Initializing (YRLFoundation)", "Initializing (Backend)", "Initializing (DisplaySurface)",
                             "Initializing (BrambletSupport)", "Initializing (ExporterHost)",
                             "Initializing (ImporterHost)", "Initializing (VideoRenderer)",
                             "Initializing (TransmitHost)", "Initializing (PluginSupport)",
                             "Initializing (TethraMedia)"}));

    // After the relinking and the open files are dealt with, the components stop in the reverse
    // order of their start. The exporter host counts from its class registration and so stops
    // after the importer host. The back end is closed before the WKM module terminates but is
    // itself terminated after it.
    EXPECT_EQ(Stop(), (Calls{"BE::ShutdownMediaRelinking()",
                             "MF::FileManager::FlushOpenFilesToTemporaryLimit(0)",
                             "TethraMedia::Shutdown()",
                             "ML::PluginSupport::Shutdown()",
                             "ML::TerminateTransmitHost()",
                             "ML::VideoRenderer::Shutdown()",
                             "ImporterHost::Shutdown()",
                             "ML::ExporterHost::Shutdown()",
                             "ML::BrambletSupport::Shutdown()",
                             "DS::Terminate()",
                             "BE::IBackend::Close()",
                             "WKM::Module::Terminate()",
                             "BE::Backend::Terminate()",
                             "YRL::Foundation::Terminate()",
                             "TbCore::Terminate()"}));
    EXPECT_EQ(progress_.size(), 10u);  // nothing is reported while stopping
}

TEST_F(StartupOrderTest, FlagsOffAndNoImporterHostLeaveTheirComponentsOut) {
    // More than the importer host depends on this answer: TethraMedia and the two suppress calls
    // disappear from the list too, and both suppress settings stay false. With the transmit flag
    // off, the transmit host's place is taken by a call that turns transmitting off by default.
    tbcore::testing::SetImporterHostAvailable(false);
    const Calls started = Start({0, 0, 0, 0});
    EXPECT_EQ(started, Join(FrameworkAndEarlySteps(PrefsFile()),
                            {"ML::BrambletSupport::Initialize()",
                             "ML::VideoRenderer::Initialize()",
                             "ML::SetDefaultTransmitEnabled(false)",
                             "ML::PluginSupport::Initialize()",
                             "ML::PluginSupport::LoadAllPlugins(0, false)",
                             "MF::IMediaManager::SetMode(3)",
                             "BE::RegisterGetOpenProjectListFunction()",
                             "BE::RegisterGetActiveProjectFunction()"}));
    EXPECT_EQ(progress_, (std::vector<std::string>{"Initializing (YRLFoundation)", "Initializing (Backend)",
                                                   "Initializing (DisplaySurface)", "Initializing (BrambletSupport)",
                                                   "Initializing (VideoRenderer)", "Initializing (PluginSupport)"}));
    EXPECT_FALSE(ML::GetSuppressAudioConforming());
    EXPECT_FALSE(ML::GetSuppressPeakFileGeneration());

    // The transmit host is terminated although it never started.
    const Calls stopped = Stop();
    // Compares the media layer's part of the shut-down only. Flushing the open files is missing
    // here as well, as it goes with the importer host.
    EXPECT_EQ(Calls(stopped.begin(), stopped.begin() + 5),
              (Calls{"BE::ShutdownMediaRelinking()", "ML::PluginSupport::Shutdown()", "ML::TerminateTransmitHost()",
                     "ML::VideoRenderer::Shutdown()", "ML::BrambletSupport::Shutdown()"}));
}

TEST_F(StartupOrderTest, TerminationStopsWhatTheStartStartedWhateverTheApplicationSaysLater) {
    Start({0, 0, 0, 0});
    // The application changes its answer between start and stop. The termination has to go by what
    // the start noted down: asking again would leave the running importer host and TethraMedia up,
    // and in the second half would stop components that never ran.
    tbcore::testing::SetImporterHostAvailable(false);
    const Calls stopped = Stop();
    EXPECT_EQ(Calls(stopped.begin(), stopped.begin() + 8),
              (Calls{"BE::ShutdownMediaRelinking()", "MF::FileManager::FlushOpenFilesToTemporaryLimit(0)",
                     "TethraMedia::Shutdown()", "ML::PluginSupport::Shutdown()", "ML::TerminateTransmitHost()",
                     "ML::VideoRenderer::Shutdown()", "ImporterHost::Shutdown()", "ML::BrambletSupport::Shutdown()"}));

    // And the other way round: what did not start is not stopped.
    tbcore::testing::SetImporterHostAvailable(false);
    Start({0, 0, 0, 0});
    tbcore::testing::SetImporterHostAvailable(true);
    const Calls again = Stop();
    EXPECT_EQ(std::count(again.begin(), again.end(), "ImporterHost::Shutdown()"), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "TethraMedia::Shutdown()"), 0);
}

TEST_F(StartupOrderTest, TransmitStartsByFlagOrByTheExactDebugKey) {
    // The flag alone is enough, even against a key of "false". With the flag off the key must be
    // exactly "true": neither "True" nor "1" starts the host.
    struct Case {
        int transmit;
        const char* key;  // null: no entry
        bool starts;
    } cases[] = {{1, nullptr, true}, {0, nullptr, false}, {0, "true", true},
                 {0, "True", false}, {0, "1", false},     {1, "false", true}};
    for (const auto& c : cases) {
        if (c.key) qelcore::debug::DebugDatabase::Instance().SetEntry("TbUI.Video.EnableTransmit", c.key);
        const Calls started = Start({0, 1, 0, c.transmit});
        // Requires exactly one occurrence, so a call recorded twice does not count as made.
        const auto has = [&](const char* call) { return std::count(started.begin(), started.end(), call) == 1; };
        EXPECT_EQ(has("ML::InitializeTransmitHost()"), c.starts) << c.transmit << " " << (c.key ? c.key : "-");
        // The two calls exclude each other: either the host starts or transmitting is turned off
        // by default.
        EXPECT_EQ(has("ML::SetDefaultTransmitEnabled(false)"), !c.starts);
        EXPECT_EQ(ML::IsTransmitHostInitialized(), c.starts);
        Stop();
        EXPECT_FALSE(ML::IsTransmitHostInitialized());
        // The debug database outlives a single start. Clearing it makes sure that a case is
        // decided by its own entry, or by having none.
        qelcore::debug::DebugDatabase::Instance().Clear();
        progress_.clear();
    }
}

TEST_F(StartupOrderTest, PluginCacheIsClearedByTheFlagOrAsLongAsTheMarkerFileExists) {
    // Set before the first start, so the lines gathered at the end cover all the starts in this
    // test.
    qelcore::debug::SetTraceLevel("MediaLayerInitializer", 5);
    Start({0, 1, 0, 0});
    Stop();
    EXPECT_EQ(ML::testing::GetPluginCacheClearCount(), 0);

    Start({1, 1, 0, 0});
    Stop();
    EXPECT_EQ(ML::testing::GetPluginCacheClearCount(), 1);

    CreateMarkerFile();
    for (int i = 0; i < 2; ++i) {  // the marker is neither read nor removed
        Start({0, 1, 0, 0});
        Stop();
    }
    // One clearing came from the flag and two from the starts that found the marker, which makes
    // three. The trace below has to hold the same number of lines.
    EXPECT_EQ(ML::testing::GetPluginCacheClearCount(), 3);
    EXPECT_TRUE(std::filesystem::exists(root_.Path() / "Package" / "ClearPluginCacheOnLaunch.txt"));

    // Only the level-5 line passes a level-5 category.
    std::vector<std::string> lines;
    for (const auto& l : qelcore::debug::testing::GetTraceLines()) lines.push_back(l.text);
    EXPECT_EQ(lines, std::vector<std::string>(3, "Clearing Plug-In Cache\r\n"));
}

TEST_F(StartupOrderTest, ExporterHostIsTracedTwiceButReportedOnce) {
    qelcore::debug::SetTraceLevel("MediaLayerInitializer", 6);
    // Level 6 also lets the line of each component through. The exporter host has one for
    // registering its classes and one for its own start, while the application hears of it once.
    Start({0, 1, 1, 0});
    std::vector<std::string> lines;
    for (const auto& l : qelcore::debug::testing::GetTraceLines()) lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Initializing MediaLayer\r\n", "Initializing BrambletSupport\r\n",
                         "Initializing ExporterHost\r\n", "Initializing ImporterHost\r\n",
                         "Initializing VideoRenderer\r\n", "Initializing ExporterHost\r\n",
                         "Initializing PluginSupport\r\n", "Initializing TethraMedia\r\n"}));
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "Initializing (ExporterHost)"), 1);
    qelcore::debug::testing::ResetTrace();
    qelcore::debug::SetTraceLevel("MediaLayerInitializer", 6);
    Stop();
    lines.clear();
    for (const auto& l : qelcore::debug::testing::GetTraceLines()) lines.push_back(l.text);
    // TransmitHost is listed although this start had the transmit flag off, since its termination
    // does not depend on whether it ran.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Terminating MediaLayer\r\n", "Terminating TethraMedia\r\n", "Terminating PluginSupport\r\n",
                         "Terminating TransmitHost\r\n", "Terminating VideoRenderer\r\n",
                         "Terminating ImporterHost\r\n", "Terminating ExporterHost\r\n",
                         "Terminating BrambletSupport\r\n"}));
}

TEST_F(StartupOrderTest, TheSelectorIsInstalledOnlyWhenGivenAndLinkedMediaStarts) {
    Configure({}, true);
    qelcore::config::RunInitialization();
    const Calls calls = GetCallLog();
    // Gives the position of a call in the log. A call that is missing yields the size of the log,
    // which lies past every position, so the comparison with the suppress call fails if the
    // selector was never installed.
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    EXPECT_EQ(at("TethraMedia::SetSelectSource(function)") - at("TethraMedia::Initialize()"), 1);
    EXPECT_LT(at("TethraMedia::SetSelectSource(function)"), at("ML::SuppressPeakFileGeneration(true)"));
    UTF16String path = u"a";
    qelcore::utility::Guid id;
    EXPECT_EQ(TethraMedia::testing::CallSelectSource(path, id), 0);
    qelcore::config::RunTermination();

    // Clears the selector and the library's state from the first half, so that a selector found at
    // the end could only come from the second start.
    tbs::SetSelectTethraMediaSource({});
    TethraMedia::testing::ResetTethraMedia();
    tbcore::testing::SetImporterHostAvailable(false);
    Configure({}, true);
    qelcore::config::RunInitialization();
    // A selector was configured here too, but without the importer host linked media does not
    // start, and the selector is not passed on to it.
    EXPECT_FALSE(TethraMedia::testing::HasSelectSource());
}

TEST_F(StartupOrderTest, AMissingMediaManagerThrowsOutOfTheMediaLayerStep) {
    MF::testing::SetMediaManagerMissing(true);
    Configure({});
    auto report = qelcore::config::RunInitialization();
    auto it = std::find_if(report.steps.begin(), report.steps.end(),
                           [](const auto& s) { return s.name == tbs::startup::kStepMediaLayer; });
    // Asserted and not just expected, because the iterator is dereferenced right after.
    ASSERT_NE(it, report.steps.end());
    EXPECT_EQ(it->outcome, qelcore::config::StepOutcome::Threw);
    EXPECT_NE(it->detail.find("MF::IMediaManager"), std::string::npos) << it->detail;
    // The step is marked as initialized although it threw. By the time the media manager is needed
    // the components are already running, and they still have to be stopped.
    EXPECT_TRUE(tbs::startup::MediaLayerStepState().initialized);

    // The status listener left on the way out; the termination stops what was started.
    EXPECT_EQ(qelcore::messaging::testing::GetListenerCount(YRL::kStation_AboutDialog), 0u);
    // Called directly and not through the whole termination, to show that this step cleans up
    // after its own failure.
    tbs::startup::TerminateMediaLayerStep();
    EXPECT_FALSE(ML::IsComponentInitialized("BrambletSupport"));
}

TEST_F(StartupOrderTest, StatusTextsReachTheApplicationOnlyWhileTheMediaLayerStarts) {
    // A component that posts a status text while it starts.
    Configure({});
    // The callback runs once the back end step is done, which is after the application was
    // configured but before the media layer listens.
    qelcore::config::ExecuteOnInitializationCompleted(
        tbs::startup::kStepBackend,
        [] {
            // Before the media layer: nobody listens yet.
            qelcore::messaging::BroadcastMessage(YRL::kStation_AboutDialog, YRL::SetStatusTextMessage(u"early"));
        },
        {});
    ML::testing::SetPluginLoadStatusText(u"Scanning plug-ins");  // posted from inside the start
    qelcore::config::RunInitialization();
    qelcore::messaging::BroadcastMessage(YRL::kStation_AboutDialog, YRL::SetStatusTextMessage(u"late"));
    // A status text is wrapped on its way to the application: "Scanning plug-ins" arrives as
    // "Initializing (Scanning plug-ins)". The two checks below look for the same wrapped form,
    // since the bare text would never be found.
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "Initializing (Scanning plug-ins)"), 1);
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "Initializing (early)"), 0);
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "Initializing (late)"), 0);
}

TEST_F(StartupOrderTest, SuspendAndResumeReachTheMediaManagerAndTheFileCache) {
    Start({});
    auto& activated = tbcore::utility::GetAppActivatedSignal();
    qelcore::messaging::testing::ClearBroadcastRecord();
    qelcore::testing::ClearCallLog();

    activated(false);
    EXPECT_EQ(MF::GetMediaManager()->GetMode(), 1);
    // The media manager changes its mode at once, whereas the suspension of the file cache is
    // queued on an executor that the test runs by hand. Until RunAll the cache is not suspended;
    // the result of 1 says that a single task was waiting.
    EXPECT_EQ(BE::testing::GetFileCacheManualExecutor()->RunAll(), 1u);
    EXPECT_TRUE(BE::testing::IsFileCacheSuspended());

    activated(true);
    EXPECT_EQ(MF::GetMediaManager()->GetMode(), 3);
    BE::testing::GetFileCacheManualExecutor()->RunAll();
    EXPECT_FALSE(BE::testing::IsFileCacheSuspended());
    // Suspending sets mode 1 and resuming returns to mode 3, the mode the start had set. In both
    // directions the media manager comes before the file cache.
    EXPECT_EQ(GetCallLog(), (Calls{"MF::IMediaManager::SetMode(1)", "BE::IFileCache::Suspend(true)",
                                   "MF::IMediaManager::SetMode(3)", "BE::IFileCache::Resume(0)"}));

    // One synchronous broadcast per change, on its own station.
    auto record = qelcore::messaging::testing::GetBroadcastRecord();
    // Asserted because the entries are read by index below.
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].station, YRL::kStation_AppSuspend);
    EXPECT_EQ(record[0].kind, qelcore::messaging::testing::BroadcastKind::kSync);
    EXPECT_EQ(record[1].station, YRL::kStation_AppResume);

    // After shut-down the signal reaches nobody, and a second foundation start does nothing.
    Stop();
    qelcore::testing::ClearCallLog();
    activated(false);
    // Repeating the step after the shut-down still answers true, but it does not connect to the
    // signal again.
    EXPECT_TRUE(tbs::startup::InitializeYRLFoundationStep());
    activated(false);
    EXPECT_TRUE(GetCallLog().empty());
    // An empty call log would not be proof enough, because a suspension is queued first and
    // recorded only when it runs. The queue must be empty as well.
    EXPECT_EQ(BE::testing::GetFileCacheManualExecutor()->GetPendingCount(), 0u);
}

TEST_F(StartupOrderTest, DisplayChangesAreSignalledOnlyWhileTheDisplayStepIsUp) {
    int emitted = 0;
    // The signal is shared and outlives this test, while the slot refers to a local counter. It is
    // therefore disconnected at the end.
    auto connection = tbs::DisplaySurfaceWrapper::GetDisplayConfigurationChangedSignal().connect([&] { ++emitted; });
    const auto station = DS::GetDisplayConfigurationChangedStationID();
    qelcore::messaging::BroadcastMessage(station, DS::DisplayConfigurationChanged());
    EXPECT_EQ(emitted, 0);

    EXPECT_TRUE(tbs::startup::InitializeDisplaySurfaceStep());  // runs without a record
    qelcore::messaging::BroadcastMessage(station, DS::DisplayConfigurationChanged());
    // Sent on the right station but with another message type: the listener goes by the type too,
    // so the count stays at one.
    qelcore::messaging::BroadcastMessage(station, YRL::ApplicationSuspendedMessage());  // not for it
    EXPECT_EQ(emitted, 1);

    tbs::startup::TerminateDisplaySurfaceStep();
    qelcore::messaging::BroadcastMessage(station, DS::DisplayConfigurationChanged());
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(qelcore::messaging::testing::GetListenerCount(station), 0u);
    connection.disconnect();
}

TEST_F(StartupOrderTest, ADisplayLibraryThatFailsStillGetsItsListenerAndTermination) {
    DS::testing::SetInitializeResult(false);
    // After the failure neither the full-screen displays nor the GPU sniffer are called. The
    // listener is registered all the same, and the termination calls the library's Terminate
    // without regard to the failed start.
    tbs::startup::InitializeDisplaySurfaceStep();
    EXPECT_EQ(GetCallLog("DS::"), Calls{"DS::Initialize()"});
    EXPECT_EQ(qelcore::messaging::testing::GetListenerCount(DS::GetDisplayConfigurationChangedStationID()), 1u);
    tbs::startup::TerminateDisplaySurfaceStep();
    EXPECT_EQ(GetCallLog("DS::"), (Calls{"DS::Initialize()", "DS::Terminate()"}));
}

TEST_F(StartupOrderTest, DirectoriesAreRegisteredUnderTheirKeys) {
    // These three names become path parts, giving "Vendor/App/7.0" below the documents and cache
    // folders. The other directories do not contain them.
    qelcore::config::SetCompanyName(u"Vendor");
    qelcore::config::SetApplicationName(u"App");
    qelcore::config::SetClientInternalVersion(u"7.0");
    tbs::startup::RegisterDirectories();
    const std::string r = root_.Path().string();
    std::vector<std::pair<std::string, std::string>> expected = {
        {"application", r + "/Application"},
        {"plugins.localized", r + "/Plug-ins/en_US"},
        {"plugins.nonlocalized", r + "/Plug-ins/Common"},
        {"dictionaries", r + "/Application/Dictionaries"},
        {"userdocuments", r + "/Documents/Vendor/App/7.0"},
        {"keldrandocuments", r + "/Preferences"},
        {"strandel.base.intermediate.path", r + "/Cache/Vendor/App/7.0"},
        {"qelshared.documents", r + "/Shared Documents"},
        {"settings.nonlocalized", r + "/Application/Settings"},
    };
    auto got = YRL::testing::GetDirectoryRegistrations();
    // Guards the loop, which uses one index for both lists. As they are compared by position, the
    // order of registration is checked along with the paths.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_EQ(qelcore::string::UTF16to8(got[i].second), expected[i].second);
    }
}

TEST_F(StartupOrderTest, EveryLanguageCodeThatStaysInsideThePluginsFolderBecomesAFolderName) {
    using namespace std::string_literals;
    // The code becomes one folder name below Plug-ins, so a slash, a backslash, a NUL and the name
    // ".." are refused. "..x" is an ordinary name and passes. The last code needs its s suffix:
    // without it the text would end at the NUL, leaving "en", which would be accepted.
    struct Case {
        std::u16string code;
        bool used;
    } cases[] = {{u"de_DE", true},      {u"zh-Hans", true},    {u"fr", true},       {u"_en", true},
                 {u"sr@latin", true},   {u"x y", true},        {u"..x", true},      {u"../../etc", false},
                 {u"en/US", false},     {u"..", false},        {u"a\\b", false},   {u"en\0/x"s, false}};
    qelcore::debug::SetTraceLevel("YRLFoundationInitializer", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.code));
        // Empties the registry, so that a folder registered by the previous case cannot be found
        // in place of a refused one.
        YRL::testing::ResetDirectoryRegistry();
        YRL::testing::SetLanguageString(c.code);
        // Trace lines pile up over the cases, so the number added by this case is what counts.
        const size_t tracesBefore = qelcore::debug::testing::GetTraceLines().size();
        tbs::startup::RegisterDirectories();
        const UTF16String localized = YRL::DirectoryRegistry::FindDirectory("plugins.localized");
        EXPECT_EQ(!localized.empty(), c.used);
        if (c.used) {
            // For "de_DE" this is the Plug-ins folder followed by "/de_DE": an accepted code is
            // used letter for letter, without being changed or shortened.
            EXPECT_EQ(localized, qelcore::string::UTF8to16((root_.Path() / "Plug-ins").string()) + u"/" + c.code);
        }
        // A refused code is traced.
        EXPECT_EQ(qelcore::debug::testing::GetTraceLines().size() - tracesBefore, c.used ? 0u : 1u);
        // A refused code costs only the localized folder; the common one is registered in either
        // case.
        EXPECT_FALSE(YRL::DirectoryRegistry::FindDirectory("plugins.nonlocalized").empty());
    }
}

}  // namespace

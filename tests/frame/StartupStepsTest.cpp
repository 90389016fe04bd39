#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include <tbs/StartupConfig.h>

#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringConversion.h"
#include "qelcore/Trace.h"

namespace {

using qelcore::UTF16String;
using qelcore::config::RunInitialization;
using qelcore::config::RunTermination;
namespace startup = tbs::startup;

const char* const kCategories[] = {"StrandelInitializer", "YRLFoundationInitializer", "BackendInitializer",
                                   "DisplaySurfaceInitializer", "MediaLayerInitializer"};

class StartupTest : public ::testing::Test {
protected:
    void EnableStartupTrace() {
        for (const char* c : kCategories) qelcore::debug::SetTraceLevel(c, 6);
    }

    std::vector<std::string> TraceTexts() {
        std::vector<std::string> texts;
        for (const auto& line : qelcore::debug::testing::GetTraceLines()) texts.push_back(line.text);
        return texts;
    }

    tbs::TbStrandelSupportCallbacks RecordingCallbacks() {
        tbs::TbStrandelSupportCallbacks callbacks;
        callbacks.progress = [this](const UTF16String& text) { progress_.push_back(qelcore::string::UTF16to8(text)); };
        return callbacks;
    }

    void Configure(const tbs::TbStrandelSupportCallbacks& callbacks, int pluginCache = 0, int readingPrefs = 1,
                   int exporterHost = 0, int transmit = 0) {
        tbs::SetupInitializationConfig(static_cast<tbs::PluginCacheConfig>(pluginCache),
                                       static_cast<tbs::ReadingPreferencesConfig>(readingPrefs), u"", callbacks,
                                       static_cast<tbs::ExporterHostConfig>(exporterHost),
                                       static_cast<tbs::TransmitConfig>(transmit));
    }

    std::vector<std::string> progress_;
};

TEST_F(StartupTest, EveryStepHasItsNameFlagsAndPrerequisites) {
    struct Expected {
        const char* name;
        uint32_t flags;
        std::vector<std::string> prerequisites;
        bool initializes, terminates;
    } expected[] = {
        {"TbStrandelSupport::Initialize", 4, {"TbCore"}, false, false},
        {"TbStrandelSupport::YRLFoundation", 2, {"YRL::Foundation", "TbStrandelSupport::Initialize"}, true, true},
        {"TbStrandelSupport::Backend", 2, {"Backend", "TbStrandelSupport::Initialize"}, true, true},
        {"TbStrandelSupport::DisplaySurface", 2, {"TbStrandelSupport::Initialize"}, true, true},
        {"TbStrandelSupport::GPUSniffer", 2, {"TbStrandelSupport::YRLFoundation"}, true, false},
        {"TbStrandelSupport::MediaLayer",
         2,
         {"TbStrandelSupport::Initialize", "TbStrandelSupport::Backend", "TbStrandelSupport::YRLFoundation"},
         true,
         true},
        {"TbStrandelSupport::Initialized",
         2,
         {"TbStrandelSupport::YRLFoundation", "TbStrandelSupport::Backend", "TbStrandelSupport::DisplaySurface",
          "TbStrandelSupport::MediaLayer"},
         true,
         false},
        {"TbStrandelSupport::ProjectScriptSupport", 2, {"TbStrandelSupport::Backend"}, true, false},
    };
    auto steps = qelcore::config::GetRegisteredSteps();
    int ours = 0;
    for (const auto& s : steps) ours += s.name.rfind("TbStrandelSupport::", 0) == 0;
    EXPECT_EQ(ours, startup::kStepCount);
    for (const auto& e : expected) {
        auto it = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.name == e.name; });
        ASSERT_NE(it, steps.end()) << e.name;
        EXPECT_EQ(uint32_t(it->flags), e.flags) << e.name;
        EXPECT_EQ(it->prerequisites, e.prerequisites) << e.name;
        EXPECT_EQ(it->hasInitialize, e.initializes) << e.name;
        EXPECT_EQ(it->hasTerminate, e.terminates) << e.name;
        EXPECT_FALSE(it->hasPrepareTerminate) << e.name;
    }
}

TEST_F(StartupTest, AFullStartRunsEveryStepAfterItsPrerequisitesAndStopsInReverse) {
    tbs::SetupEarlyInitializationConfig(false, false);
    Configure(RecordingCallbacks());
    auto report = RunInitialization();
    ASSERT_TRUE(report.Succeeded()) << report.problems.front();

    auto order = report.Completed();
    std::map<std::string, size_t> position;
    for (size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
    for (const auto& step : qelcore::config::GetRegisteredSteps()) {
        ASSERT_TRUE(position.contains(step.name)) << step.name;
        for (const auto& p : step.prerequisites) EXPECT_LT(position[p], position[step.name]) << step.name << " / " << p;
    }

    auto stopped = RunTermination();
    std::vector<std::string> reversed(order.rbegin(), order.rend());
    EXPECT_EQ(stopped.terminated, reversed);
}

TEST_F(StartupTest, ProgressTextsAreLocalisedOncePerStepInStartOrder) {
    EnableStartupTrace();
    Configure(RecordingCallbacks());
    RunInitialization();
    // The media layer reports its components itself (see StartupOrderTest), not its own name.
    ASSERT_GE(progress_.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(progress_.begin(), progress_.begin() + 3),
              (std::vector<std::string>{"Initializing (YRLFoundation)", "Initializing (Backend)",
                                        "Initializing (DisplaySurface)"}));
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "Initializing (MediaLayer)"), 0);
    RunTermination();
    std::vector<std::string> stepLines;
    for (const auto& line : qelcore::debug::testing::GetTraceLines()) {
        EXPECT_EQ(line.level, 6);
        if (line.category != "MediaLayerInitializer" || line.text.find("MediaLayer") != std::string::npos)
            stepLines.push_back(line.text);
    }
    EXPECT_EQ(stepLines, (std::vector<std::string>{
                             "Initializing YRLFoundation\r\n", "Initializing Backend\r\n",
                             "Initializing DisplaySurface\r\n", "Initializing MediaLayer\r\n",
                             "Terminating MediaLayer\r\n", "Terminating DisplaySurface\r\n",
                             "Terminating Backend\r\n", "Terminating YRLFoundation\r\n"}));
}

TEST_F(StartupTest, ProgressFollowsTheLocaliser) {
    qelcore::config::testing::SetLocalizedText("$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull",
                                               u"Starte @0 #{quot}jetzt#{quot}");
    Configure(RecordingCallbacks());
    EXPECT_TRUE(startup::InitializeBackendStep());  // no record yet: nothing
    EXPECT_TRUE(progress_.empty());
    RunInitialization();
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_[1], "Starte Backend \"jetzt\"");
}

TEST_F(StartupTest, WithoutAProgressFunctionStartUpIsSilent) {
    Configure(tbs::TbStrandelSupportCallbacks{});
    auto report = RunInitialization();
    EXPECT_TRUE(report.Succeeded());
    EXPECT_TRUE(RunTermination().problems.empty());
}

TEST_F(StartupTest, ConfiguredStepsWithoutARecordDoNothingAndAnswerTrue) {
    EnableStartupTrace();
    EXPECT_TRUE(startup::InitializeYRLFoundationStep());
    EXPECT_TRUE(startup::InitializeBackendStep());
    EXPECT_TRUE(startup::InitializeMediaLayerStep());
    EXPECT_FALSE(startup::FoundationStepState().initialized);
    EXPECT_FALSE(startup::BackendStepState().initialized);
    EXPECT_FALSE(startup::MediaLayerStepState().initialized);
    EXPECT_TRUE(TraceTexts().empty());

    // The display step starts without a record; it only reports no progress.
    EXPECT_TRUE(startup::InitializeDisplaySurfaceStep());
    EXPECT_TRUE(startup::DisplaySurfaceStepState().initialized);
    EXPECT_EQ(TraceTexts(), std::vector<std::string>{"Initializing DisplaySurface\r\n"});
}

TEST_F(StartupTest, SecondInitialisationAndEarlyTerminationDoNothing) {
    EnableStartupTrace();
    // Terminations before any start: only the foundation writes its line (it keeps no flag).
    startup::TerminateBackendStep();
    startup::TerminateDisplaySurfaceStep();
    startup::TerminateMediaLayerStep();
    startup::TerminateYRLFoundationStep();
    EXPECT_EQ(TraceTexts(), std::vector<std::string>{"Terminating YRLFoundation\r\n"});

    Configure(RecordingCallbacks());
    RunInitialization();
    const auto texts = TraceTexts();
    const auto reported = progress_;
    EXPECT_TRUE(startup::InitializeYRLFoundationStep());
    EXPECT_TRUE(startup::InitializeBackendStep());
    EXPECT_TRUE(startup::InitializeDisplaySurfaceStep());
    EXPECT_TRUE(startup::InitializeMediaLayerStep());
    EXPECT_EQ(TraceTexts(), texts);
    EXPECT_EQ(progress_, reported);
}

TEST_F(StartupTest, RecordsLiveAsLongAsTheirStepNeedsThem) {
    Configure(RecordingCallbacks());
    RunInitialization();
    EXPECT_EQ(startup::FoundationStepState().record, nullptr);
    EXPECT_EQ(startup::DisplaySurfaceStepState().record, nullptr);
    EXPECT_NE(startup::BackendStepState().record, nullptr);
    EXPECT_NE(startup::MediaLayerStepState().record, nullptr);
    RunTermination();
    EXPECT_EQ(startup::BackendStepState().record, nullptr);
    EXPECT_EQ(startup::MediaLayerStepState().record, nullptr);
    EXPECT_FALSE(startup::BackendStepState().initialized);
    EXPECT_TRUE(startup::FoundationStepState().initialized);  // never cleared
}

TEST_F(StartupTest, ConfigurationFlagsCountOnlyTheExactValues) {
    struct Case {
        int pluginCache, readingPrefs, exporterHost, transmit;
        bool clear, skip, exporter, transmitOn;
    } cases[] = {
        {1, 0, 1, 1, true, true, true, true},
        {0, 1, 0, 0, false, false, false, false},
        {2, 7, 2, 7, false, false, false, false},
        {-1, -1, -1, -1, false, false, false, false},
    };
    for (const auto& c : cases) {
        Configure(RecordingCallbacks(), c.pluginCache, c.readingPrefs, c.exporterHost, c.transmit);
        RunInitialization();
        const auto* backend = startup::BackendStepState().record.get();
        const auto* media = startup::MediaLayerStepState().record.get();
        ASSERT_TRUE(backend && media);
        EXPECT_EQ(backend->skipReadingPreferences, c.skip) << c.readingPrefs;
        EXPECT_EQ(backend->exporterHost, c.exporter);
        EXPECT_EQ(media->clearPluginCache, c.clear);
        EXPECT_EQ(media->exporterHost, c.exporter);
        EXPECT_EQ(media->transmit, c.transmitOn);
        // The stored callbacks carry the adapter, which localises the name.
        progress_.clear();
        media->callbacks.progress(u"TransmitHost");
        EXPECT_EQ(progress_, std::vector<std::string>{"Initializing (TransmitHost)"});
        RunTermination();
    }
}

TEST_F(StartupTest, OtherCallbacksAreCopiedUnchanged) {
    auto callbacks = RecordingCallbacks();
    int selected = 0;
    callbacks.selectTethraMediaSource = [&](UTF16String& path, qelcore::utility::Guid&) {
        path += u"!";
        ++selected;
        return tbs::kTethraError_UserCancelled;
    };
    Configure(callbacks);
    callbacks = {};  // the application's structure is not kept
    RunInitialization();
    auto& stored = startup::MediaLayerStepState().record->callbacks;
    ASSERT_FALSE(stored.selectTethraMediaSource.empty());
    UTF16String path = u"p";
    qelcore::utility::Guid id;
    EXPECT_EQ(stored.selectTethraMediaSource(path, id), tbs::kTethraError_UserCancelled);
    EXPECT_EQ(path, u"p!");
    EXPECT_EQ(selected, 1);
}

TEST_F(StartupTest, EarlyConfigurationTurnsTheProbeOffAndConfiguresWKM) {
    EnableStartupTrace();
    struct Case {
        bool first, second;
        int32_t build;
        const char* expected;
    } cases[] = {
        {true, true, 0, "WKM::Initialize(16, MNX, 3.0, 3.1.0, 0, true)"},
        {false, false, -5, "WKM::Initialize(2, MNX, 3.0, 3.1.0, -5, false)"},
        {true, false, 2147483647, "WKM::Initialize(2, MNX, 3.0, 3.1.0, 2147483647, true)"},
    };
    qelcore::versioninfo::SetAppShortName("MNX");
    qelcore::versioninfo::SetAppPrefsVersionString("3.0");
    qelcore::versioninfo::SetAppVersionString("3.1.0");
    for (const auto& c : cases) {
        qelcore::testing::ClearCallLog();
        qelcore::versioninfo::SetAppVersionInfo({3, 1, 0, c.build});
        tbs::SetupEarlyInitializationConfig(c.first, c.second);
        EXPECT_EQ(qelcore::testing::GetCallLog(), std::vector<std::string>{"DS::DisableGPUSniffer()"});
        RunInitialization();
        auto wkm = qelcore::testing::GetCallLog("WKM::");
        EXPECT_EQ(wkm, (std::vector<std::string>{c.expected, "WKM::Module::Initialize(configured)"}));
        RunTermination();
    }
    auto lines = qelcore::debug::testing::GetTraceLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().category, "StrandelInitializer");
    EXPECT_EQ(lines.front().text, "Initializing WKM\r\n");
}

TEST_F(StartupTest, SmallStepsProbeTheGPUAndRegisterTheProjectProviders) {
    RunInitialization();
    auto calls = qelcore::testing::GetCallLog();
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    ASSERT_LT(at("DS::ExecuteGPUSnifferAsync()"), ptrdiff_t(calls.size()));
    ASSERT_LT(at("BE::RegisterGetActiveProjectFunction()"), ptrdiff_t(calls.size()));
    EXPECT_LT(at("BE::RegisterGetOpenProjectListFunction()"), at("BE::RegisterGetActiveProjectFunction()"));
    EXPECT_TRUE(qelcore::config::IsInitializationCompleted(startup::kStepInitialized));
}

TEST_F(StartupTest, TraceSiteAsksAgainOnlyAfterTheTableChanged) {
    tbs::TraceSite site;
    EXPECT_FALSE(tbs::IsTraceSiteEnabled(site, 6, "Test.Site"));
    qelcore::debug::SetTraceLevel("Test.Site", 6);
    EXPECT_TRUE(tbs::IsTraceSiteEnabled(site, 6, "Test.Site"));
    EXPECT_EQ(site.changeCount.load(), uint32_t(qelcore::debug::TraceChangeCount()));
    qelcore::debug::SetTraceLevel("Test.Site", 5);
    EXPECT_FALSE(tbs::IsTraceSiteEnabled(site, 6, "Test.Site"));

    // Without a change the cached answer stands, even if it is stale by construction.
    site.enabled = 1;
    EXPECT_TRUE(tbs::IsTraceSiteEnabled(site, 6, "Test.Site"));
}

void WriteThreadLine() { TBS_TRACE(6, "Test.Threads", "line"); }

TEST_F(StartupTest, TraceSitesAreSafeAcrossThreads) {
    qelcore::debug::SetTraceLevel("Test.Threads", 6);
    WriteThreadLine();  // the site has looked once; later table changes keep the category on
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) WriteThreadLine();
        });
    for (int i = 0; i < 20; ++i) qelcore::debug::SetTraceLevel("Test.Other", i);
    for (auto& t : threads) t.join();
    EXPECT_EQ(qelcore::debug::testing::GetTraceLines().size(), 801u);
}

}  // namespace

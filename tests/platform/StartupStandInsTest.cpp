/*
 * Checks the services a program uses around its start: the call log, registered initialisation
 * steps, the WKM module, the GPU sniffer, project providers, availability switches and application
 * information. The call log is the common means of proof: calls leave a text entry, and GetCallLog
 * with a prefix picks out those of one area in the order they were made. Much of this state is
 * global, so several tests clear or reset it at the point where their own check needs it.
 */
#include <gtest/gtest.h>

#include "be/ProjectProviders.h"
#include "ds/GPUSniffer.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"
#include "tbcore/Utility.h"
#include "wkm/WKM.h"

namespace {

using qelcore::testing::GetCallLog;

// A host that never clears the log (a long session of translations) keeps it bounded.
TEST(CallLogTest, PastItsLimitTheLogKeepsTheNewestEntries) {
    // Entries left from before would shift which call is the oldest one kept.
    qelcore::testing::ClearCallLog();
    // Five entries too many: calls 0 to 4 must drop out, which makes "call 5" the oldest, and the
    // newest is numbered one below the total.
    const size_t logged = qelcore::testing::kMaxCallLogEntries + 5;
    for (size_t i = 0; i < logged; ++i) qelcore::testing::LogCall("call " + std::to_string(i));
    const auto log = GetCallLog();
    ASSERT_EQ(log.size(), qelcore::testing::kMaxCallLogEntries);
    EXPECT_EQ(log.front(), "call 5");
    EXPECT_EQ(log.back(), "call " + std::to_string(logged - 1));
    // Leaves no full log behind for a later test.
    qelcore::testing::ClearCallLog();
}

TEST(FrameworkStepsTest, TheFrameworkDeclaresItsOwnStepsAndTheModuleWKM) {
    struct Expected {
        const char* name;
        bool isModule;
        std::vector<std::string> prerequisites;
    } expected[] = {
        {"TbCore", false, {}},
        {"YRL::Foundation", false, {"TbCore"}},
        {"Backend", false, {"YRL::Foundation"}},
        {"WKM", true, {"YRL::Foundation"}},
    };
    auto steps = qelcore::config::GetRegisteredSteps();
    for (const auto& e : expected) {
        // Looks steps up by name, so neither their order nor further registered steps matter.
        auto it = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.name == e.name; });
        // Must stop here on a missing step, as the iterator is dereferenced below.
        ASSERT_NE(it, steps.end()) << e.name;
        EXPECT_EQ(it->isModule, e.isModule) << e.name;
        EXPECT_EQ(it->prerequisites, e.prerequisites) << e.name;
        EXPECT_TRUE(it->hasInitialize && it->hasTerminate) << e.name;
    }
}

TEST(FrameworkStepsTest, WKMStartsConfiguredOnlyWhenItsClosureInitialisedIt) {
    qelcore::config::RunInitialization();
    // No configuration was set for WKM, so the module still starts but reports itself as
    // unconfigured.
    EXPECT_EQ(GetCallLog("WKM::"), std::vector<std::string>{"WKM::Module::Initialize(unconfigured)"});
    qelcore::config::RunTermination();

    // Drops the entries of the first run, so that the exact comparison below sees the second run
    // alone.
    qelcore::testing::ClearCallLog();
    // The closure is stored here and runs during RunInitialization, before the module's own start.
    // The log shows that order: first WKM::Initialize with its arguments, then the module as
    // configured.
    qelcore::config::SetConfigurationForModule("WKM", [] { WKM::Initialize(16, "MNX", "3.0", "3.1", "-5", false); });
    qelcore::config::RunInitialization();
    EXPECT_EQ(GetCallLog("WKM::"), (std::vector<std::string>{"WKM::Initialize(16, MNX, 3.0, 3.1, -5, false)",
                                                             "WKM::Module::Initialize(configured)"}));
    EXPECT_TRUE(WKM::IsInitialized());
}

TEST(GPUSnifferTest, DisablingAndRunningAreRecorded) {
    EXPECT_FALSE(DS::IsGPUSnifferDisabled());
    DS::DisableGPUSniffer();
    DS::ExecuteGPUSnifferAsync();
    EXPECT_TRUE(DS::IsGPUSnifferDisabled());
    // Disabling sets a flag that can be asked for; a run requested afterwards is still counted,
    // hence 1.
    EXPECT_EQ(DS::testing::GetGPUSnifferRunCount(), 1);
    EXPECT_EQ(GetCallLog("DS::"), (std::vector<std::string>{"DS::DisableGPUSniffer()", "DS::ExecuteGPUSnifferAsync()"}));
}

TEST(ProjectProvidersTest, RegisteredFunctionsAnswerAndTheLastRegistrationWins) {
    EXPECT_TRUE(BE::GetOpenProjects().empty());
    EXPECT_TRUE(BE::GetActiveProject().IsEmpty());
    BE::RegisterGetOpenProjectListFunction([] { return std::list<BE::ProjectRef>(1); });
    // The lists differ in length, so the size alone tells which function answered: 3 means the
    // later one replaced the first.
    BE::RegisterGetOpenProjectListFunction([] { return std::list<BE::ProjectRef>(3); });
    BE::RegisterGetActiveProjectFunction([] { return BE::ProjectRef(); });
    EXPECT_EQ(BE::GetOpenProjects().size(), 3u);
    // The registered function returns an empty project, just as GetActiveProject did before any
    // was registered. Its answer could not show the registration, so that is asked for directly.
    EXPECT_TRUE(BE::testing::HasActiveProjectFunction());
    // A replaced registration is logged as well: two for the list and one for the active project.
    EXPECT_EQ(GetCallLog("BE::Register").size(), 3u);
}

TEST(AudioCoreTest, AvailabilityIsAskedAnewAndTheActivationSignalDelivers) {
    EXPECT_TRUE(tbcore::utility::IsImporterHostAvailable());
    // The first answer was true, so the false that follows shows that the value is not remembered
    // from the earlier call.
    tbcore::testing::SetImporterHostAvailable(false);
    EXPECT_FALSE(tbcore::utility::IsImporterHostAvailable());
    tbcore::testing::SetKeldranProjectTranslationSupportAvailable(false);
    EXPECT_FALSE(tbcore::utility::IsKeldranProjectTranslationSupportAvailable());

    std::vector<bool> seen;
    tbcore::utility::GetAppActivatedSignal().connect([&](bool active) { seen.push_back(active); });
    tbcore::utility::GetAppActivatedSignal()(false);
    tbcore::utility::GetAppActivatedSignal()(true);
    // Both values arrive, in the order they were sent, by the time the calls have returned.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(ApplicationInfoTest, ValuesAreSettable) {
    qelcore::versioninfo::SetAppVersionInfo({4, 2, 1, -5});
    qelcore::config::SetCompanyName(u"Co");
    // A negative build number is kept as given.
    EXPECT_EQ(qelcore::versioninfo::GetAppVersionInfo().build, -5);
    EXPECT_EQ(qelcore::config::GetCompanyName(), u"Co");
    // Puts back the defaults, seen in the build number returning from -5 to 1.
    qelcore::versioninfo::testing::ResetApplicationInfo();
    EXPECT_EQ(qelcore::versioninfo::GetAppVersionInfo().build, 1);
}

}  // namespace

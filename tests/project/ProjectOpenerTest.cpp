/*
 * Checks ProjectOpener::OpenProject, which opens a project file, runs its post-load work and turns
 * its load log into texts for the user. The fixture saves a project into a temporary directory and
 * opens it again, then the tests compare the return value, project, messages, error text and
 * recorded progress calls. Faults are set through global BE::testing controls, so a test that
 * tries several must reset them in between.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <tbs/project/ProjectOpener.h>

#include "be/ProjectLoad.h"
#include "qelcore/CallLog.h"
#include "qelcore/ResultCodes.h"
#include "support/DescribedProgress.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using tbs::testsupport::DescribedProgress;
using tbs::testsupport::ProjectBuilder;

constexpr int32_t kTransitionMissing = 0x200C015F;
constexpr int32_t kEffectsNotFound = 0x200C0161;
const UTF16String kEffectsText =
    u"One or more audio effects could not be found. Make sure to not use any obsolete Keldran Pro effects. If you are "
    u"using third-party Plug-Ins, make sure to rescan your Plug-In folder in Tembrel.";

class ProjectOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = temp.WidePath("p.sproj");
        progress = qelcore::classref::MakeObject<DescribedProgress>();
    }

    /// Saves a project with `postLoadSteps` and the given load log.
    void SaveProject(int32_t postLoadSteps, const BE::ProjectLog& log = {}, bool frameRateSet = true) {
        ProjectBuilder b(path);
        b.Impl()->SetPostLoadStepCount(postLoadSteps);
        // An empty log is not stored, so a project saved without one has no entries to report.
        if (log.GetEntryCount()) b.Impl()->LoadLog().push_back(log);
        // A frame lasts a 25th of a second here. Times in the load log are shown as timecode at
        // this rate; with kTime_Unset there is no rate to convert them with.
        b.Impl()->GetSettingsImpl()->GetVideoSettingsImpl()->SetFrameRate(
            frameRateSet ? qelmediatypes::TickTime(qelmediatypes::TickTime::kTicksPerSecond / 25) : qelmediatypes::kTime_Unset);
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
    }

    bool Open() { return tbs::project::ProjectOpener::OpenProject(path, Progress(), project, messages, error); }
    InterfaceRef<BE::IProgress> Progress() { return BE::model::Ref<BE::IProgress>(progress); }

    tbs::testsupport::TempDir temp;
    UTF16String path;
    std::shared_ptr<DescribedProgress> progress;
    InterfaceRef<BE::IProject> project;
    // Starts with an entry so that tests can see that opening adds to the caller's set and does
    // not replace it.
    std::set<UTF16String> messages{u"kept"};
    // Success must not write the error text, which this starting value makes visible.
    UTF16String error = u"untouched";
};

TEST_F(ProjectOpenerTest, OpensWithProgressPhasesDescriptionAndLoadLog) {
    BE::ProjectLog log;
    // 3661 seconds are 1 hour, 1 minute and 1 second. At 25 frames a second 0.04 seconds are one
    // frame, so 2.04 seconds read 00:00:02:01.
    const BE::OptionalLoadLogData where{ProjectBuilder::Seconds(3661), ProjectBuilder::Seconds(2.04), 3, "", ""};
    // The same transition is logged twice and gives one text, as the messages form a set. The last
    // entry's code is neither of the two known ones and gives no text.
    log.AddEntry(0, BE::ProjectLoadLogEntry(kTransitionMissing, qelcore::utility::ImmutableString("CrossFade"), where));
    log.AddEntry(1, BE::ProjectLoadLogEntry(kTransitionMissing, qelcore::utility::ImmutableString("CrossFade"), where));
    log.AddEntry(1, BE::ProjectLoadLogEntry(kEffectsNotFound, {}));
    log.AddEntry(0, BE::ProjectLoadLogEntry(0x200C0001, qelcore::utility::ImmutableString("Other"), where));
    SaveProject(3, log);

    ASSERT_TRUE(Open());
    ASSERT_TRUE(project);
    EXPECT_EQ(error, u"untouched");
    // The outer phase encloses two inner ones, the opening and the post-load work with its three
    // steps. Each inner phase ends before the next begins, and the outer one ends last.
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Start(8,2)", "Start(1,1)", "End()", "Start(1,3)", "Update(1)",
                                                              "Update(2)", "Update(3)", "End()", "End()"}));
    EXPECT_EQ(progress->GetDescriptions(), std::vector<UTF16String>{u"Opening Keldran Pro Project"});
    const UTF16String transition =
        u"Audio Transition missing: CrossFade\r\nStart point: 01:01:01:00\tEdit point: 00:00:02:01\tOn Track: 3";
    EXPECT_EQ(messages, (std::set<UTF16String>{u"kept", transition, kEffectsText}));
}

TEST_F(ProjectOpenerTest, OptionalDataNeedsTheProjectFrameRate) {
    BE::ProjectLog log;
    log.AddEntry(0, BE::ProjectLoadLogEntry(kTransitionMissing, qelcore::utility::ImmutableString("X"),
                                            BE::OptionalLoadLogData{{}, {}, 1, "", ""}));
    SaveProject(0, log, false);
    ASSERT_TRUE(Open());
    // Without a frame rate the whole optional part is dropped, even the track number, which needs
    // no conversion.
    EXPECT_EQ(messages, (std::set<UTF16String>{u"kept", u"Audio Transition missing: X"}));
}

TEST_F(ProjectOpenerTest, LongPathsAreOpenedInTheirLongForm) {
    BE::testing::SetOpenResult(-1);  // only the path matters here
    struct Case {
        UTF16String path;
        UTF16String expected;
    };
    // Windows limits plain paths to 260 characters including the terminating null, so 259 is the
    // longest that goes through unchanged. The third path has the 4-character prefix plus 296
    // more, 300 in all, and must not get a second prefix.
    const UTF16String p259(259, u'a'), p260(260, u'a'), p300 = u"\\\\?\\" + UTF16String(296, u'b');
    for (const auto& c : {Case{p259, p259}, Case{p260, u"\\\\?\\" + p260}, Case{p300, p300}}) {
        tbs::project::ProjectOpener::OpenProject(c.path, Progress(), project, messages, error);
        EXPECT_EQ(BE::testing::GetLastOpenPath(), c.expected) << c.path.size();
    }
}

TEST_F(ProjectOpenerTest, FailuresGiveOneLocalisedErrorText) {
    SaveProject(2);
    const UTF16String incompatible =
        u"The Keldran Project you are trying to open seems to be created with a newer version than Tembrel is able to open. "
        u"Please update your Tembrel version.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        UTF16String error;
        bool incompatibleInMessages = false;
        // The post-load faults strike after the back end has handed over the project, so the
        // caller keeps it although the call answers false.
        bool keepsProject = false;
    };
    // Codes are printed as signed 32-bit decimals: 0xA00C00C8 is 2685141192, and less 4294967296
    // that is -1609826104. Failures that have no code carry a word in its place.
    const Case cases[] = {
        {"newer version", [] { BE::testing::SetOpenResult(qelcore::codes::kProjectFromNewerVersion); }, incompatible, true},
        {"back end's own 0xA00C00C8", [] { BE::testing::SetOpenResult(qelcore::codes::kProject_00C8); },
         u"Failed to open Keldran Pro Project (Error Code: -1609826104)"},
        {"other code", [] { BE::testing::SetOpenResult(-5); }, u"Failed to open Keldran Pro Project (Error Code: -5)"},
        {"success without a project", [] { BE::testing::SetOpenSucceedsWithoutProject(true); },
         u"Failed to open Keldran Pro Project (Error Code: NoProject)"},
        {"back end missing", [] { BE::testing::SetBackendMissing(true); },
         u"Failed to open Keldran Pro Project (Error Code: BackendMissing)"},
        {"post-load throws", [] { BE::testing::SetPostLoadThrows(true); },
         u"Failed to open Keldran Pro Project (Error Code: PostProcessLoadErr)", false, true},
        {"path transform throws", [] { BE::testing::SetTransformThrows(true); },
         u"Failed to open Keldran Pro Project (Error Code: PostProcessLoadErr)", false, true},
    };
    for (const auto& c : cases) {
        // The controls and the fixture's outputs outlive one pass of the loop. Without a reset a
        // case would still see the fault, project or messages of the one before.
        BE::testing::ResetProjectLoadControls();
        c.arrange();
        project.Reset();
        messages = {u"kept"};
        error.clear();
        EXPECT_FALSE(Open()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(messages.count(incompatible), c.incompatibleInMessages ? 1u : 0u) << c.name;
        EXPECT_EQ(bool(project), c.keepsProject) << c.name;
    }
}

TEST_F(ProjectOpenerTest, PostLoadFailureStillCollectsTheLoadLog) {
    BE::ProjectLog log;
    log.AddEntry(0, BE::ProjectLoadLogEntry(kEffectsNotFound, {}));
    SaveProject(1, log);
    BE::testing::SetPostLoadThrows(true);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(messages.count(kEffectsText));
    EXPECT_TRUE(project) << "the loaded project is kept";
    // The work threw before its steps: phases all closed.
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Start(8,2)", "Start(1,1)", "End()", "Start(1,1)", "End()", "End()"}));
}

TEST_F(ProjectOpenerTest, NegativePostLoadCountIsClampedAndEmptyProgressStillOpens) {
    SaveProject(-4);
    ASSERT_TRUE(Open());
    // Index 3 is the start of the post-load phase, after the outer start and the opening phase's
    // start and end. The count of -4 has become 0.
    EXPECT_EQ(progress->GetCalls()[3], "Start(1,0)");
    project.Reset();
    EXPECT_TRUE(tbs::project::ProjectOpener::OpenProject(path, {}, project, messages, error));
    EXPECT_TRUE(project);
}

TEST_F(ProjectOpenerTest, PhasesCloseWhenTheBackEndThrows) {
    BE::testing::SetOpenThrows(true);
    // An exception during the opening reaches the caller, while one in the post-load work becomes
    // an error text. Both open phases must still be ended on the way out, hence two ends.
    EXPECT_THROW(Open(), std::runtime_error);
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Start(8,2)", "Start(1,1)", "End()", "End()"}));
    EXPECT_EQ(error, u"untouched");
}

}  // namespace

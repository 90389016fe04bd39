/*
 * Opens synthetic project files through the shared importer wrapper and checks how the wait shows
 * in a progress dialog and how it ends. Open blocks until the outcome is known, so a test that
 * needs something to happen meanwhile queues it with After first. SlowProject holds the job at a
 * gate, which lets a test choose whether the job, a cancel or the time limit ends the wait. What
 * the dialog did is read afterwards from its records.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <tbs/ImporterHostWrapper.h>

#include "media/MediaTestFiles.h"
#include "media/ProjectFileMediaInfo.h"
#include "qelcore/Executor.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Threads.h"
#include "qelui/ProgressDialog.h"
#include "qelworkspace/Workspace.h"

namespace tbs {
namespace {

using qelcore::UTF16String;
using testsupport::MediaFiles;
namespace codes = qelcore::codes;
using Records = std::vector<std::shared_ptr<const qelui::dialogs::UI_ProgressDialog::Record>>;

// The answers of one open kept together, so that a test can check the code, flag and text against
// each other; a failed open leaves `reader` empty.
struct OpenResult {
    boost::shared_ptr<ImporterHostReader> reader;
    int code = 0;
    bool cancelled = false;
    UTF16String text;
};

OpenResult Open(const UTF16String& path, bool quiet = false) {
    OpenResult r;
    UTF16String privateData;
    std::list<UTF16String> messages;
    r.reader = ImporterHostWrapper::Instance().OpenFile(path, quiet, privateData, r.cancelled, r.code, r.text, messages);
    return r;
}

/// Runs `fn` on the main thread after `ms` of the (virtual) clock.
void After(uint32_t ms, std::function<void()> fn) {
    qelcore::threads::CallConditionalRepeatDelayFunctionAsynchronously(
        qelcore::threads::GetRegisteredMainThread(),
        [fn = std::move(fn)] {
            fn();
            // False ends the repetition, so `fn` runs once.
            return false;
        },
        ms);
}

/// A project file whose open waits at a gate until the test opens it.
struct SlowProject {
    // Declared first and so destroyed last: the folder is still there while the destructor waits
    // for the job.
    MediaFiles files;
    std::shared_ptr<qelcore::threads::Gate> gate = std::make_shared<qelcore::threads::Gate>(false);
    UTF16String path;
    SlowProject() {
        auto d = testsupport::AudioVideoDescriptor();
        // Set before Synthetic takes its copy of the descriptor; the job and the test then share
        // one gate.
        d.openGate = gate;
        path = files.Synthetic("edit.kdproj", d);
    }
    ~SlowProject() {
        // Let an abandoned job end before the next test.
        gate->Open();
        // The gate has to be open by now, or a blocked job would keep this pumping for the full 10
        // seconds.
        qelcore::threads::testing::PumpMainThreadUntil([] { return qelcore::threads::detail::GetOutstandingWork() == 0; },
                                                       std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }
};

TEST(ProjectFileMediaInfo, QuickJobShowsAllAndEndsTheDialog) {
    MediaFiles files;
    const auto path = files.Synthetic("edit.kdproj", testsupport::AudioVideoDescriptor());
    auto r = Open(path);
    ASSERT_TRUE(r.reader);
    const Records records = qelui::dialogs::testing::GetProgressDialogRecords();
    ASSERT_EQ(records.size(), 1u);
    const auto& dialog = *records[0];
    EXPECT_EQ(dialog.text, path);
    EXPECT_EQ(dialog.secondText, u"");
    EXPECT_TRUE(dialog.cancelButton);
    EXPECT_TRUE(dialog.showsPercent);
    EXPECT_FALSE(dialog.indeterminate);
    EXPECT_EQ(dialog.displays, std::vector<bool>{true});
    EXPECT_TRUE(dialog.endedModal);
    EXPECT_TRUE(dialog.destroyed);
    ASSERT_FALSE(dialog.progress.empty());
    // Even a job that ends quickly leaves the bar full: 10000 of 10000 is 100 percent.
    EXPECT_EQ(dialog.progress.back(), (std::pair<uint32_t, uint32_t>{10000, 10000}));
}

TEST(ProjectFileMediaInfo, SlowJobShowsTheSimulatedProgress) {
    SlowProject project;
    // Queued before Open, which returns only when the wait is over. At one step a second, 30500 ms
    // lets 30 steps through, and the closing 10000 makes the 31 entries asked for below.
    After(30500, [gate = project.gate] { gate->Open(); });
    auto r = Open(project.path);
    ASSERT_TRUE(r.reader);
    const auto progress = qelui::dialogs::testing::GetProgressDialogRecords().at(0)->progress;
    ASSERT_GE(progress.size(), 31u);
    EXPECT_EQ(progress[0].first, 100u);
    EXPECT_EQ(progress[24].first, 2500u);  // +1 up to 25 percent
    EXPECT_EQ(progress[25].first, 2600u);  // 25 itself still gains 1
    EXPECT_EQ(progress[29].first, 2900u);
    EXPECT_EQ(progress.back().first, 10000u);
}

TEST(ProjectFileMediaInfo, UserCanCancelTheDialog) {
    SlowProject project;
    After(3000, [] { EXPECT_TRUE(qelui::dialogs::testing::PressCancel()); });
    auto r = Open(project.path);
    EXPECT_FALSE(r.reader);
    EXPECT_EQ(r.code, codes::kUserCancelled);
    // A cancel sets the flag as well as the code; running into the time limit leaves the flag
    // false.
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.text, u"User Canceled.");
}

TEST(ProjectFileMediaInfo, DialogGivesUpAtItsTimeLimit) {
    SlowProject project;
    // Nothing opens the gate during this call, so the time limit has to end it.
    auto r = Open(project.path);
    EXPECT_FALSE(r.reader);
    EXPECT_EQ(r.code, codes::kLockTimeout);
    EXPECT_EQ(r.text, u"Wait failed.");
    EXPECT_FALSE(r.cancelled);
    const auto progress = qelui::dialogs::testing::GetProgressDialogRecords().at(0)->progress;
    // A limit of n seconds gives n - 1 steps: the last second ends the wait instead of adding one.
    EXPECT_EQ(progress.size(), size_t(kProjectFileMediaInfoTimeLimitSeconds - 1));
    EXPECT_LT(progress.back().first, 10000u);
}

TEST(ProjectFileMediaInfo, WithoutMainWindowNothingIsOpened) {
    MediaFiles files;
    const auto path = files.Synthetic("edit.kdproj", testsupport::AudioVideoDescriptor());
    for (auto missing : {&qelworkspace::workspace::testing::SetMainWindowMissing,
                         &qelworkspace::workspace::testing::SetWorkspaceMissing}) {
        // Undoes the previous pass, so that one thing is missing at a time.
        qelworkspace::workspace::testing::ResetWorkspace();
        missing(true);
        auto r = Open(path);
        EXPECT_FALSE(r.reader);
        EXPECT_EQ(r.code, codes::kGeneralFailure);
    }
    EXPECT_EQ(ML::testing::GetMediaInfoCreateCount(), 0u);
    EXPECT_TRUE(qelui::dialogs::testing::GetProgressDialogRecords().empty());
}

TEST(ProjectFileMediaInfo, QuietOrOffTheMainThreadOpensWithoutDialog) {
    MediaFiles files;
    const auto path = files.Synthetic("edit.kdproj", testsupport::AudioVideoDescriptor());
    // Each open has a single reason to skip the dialog: this one is quiet on the main thread, the
    // next is not quiet but runs on a worker.
    EXPECT_TRUE(Open(path, true).reader);
    bool opened = false;
    std::thread worker([&] { opened = bool(Open(path).reader); });
    worker.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(qelui::dialogs::testing::GetProgressDialogRecords().empty());
}

}  // namespace
}  // namespace tbs

// The back-end step's file-cache requests: one task per burst, the newest request wins, and
// a request that cannot be posted does not block later ones.
#include <gtest/gtest.h>

#include <thread>

#include <tbs/StartupConfig.h>

#include "be/FileCache.h"
#include "be/Project.h"
#include "frame/FileCacheRequest.h"
#include "frame/StartupSteps.h"
#include "qelcore/CallLog.h"
#include "qelcore/Executor.h"
#include "qelcore/Initializer.h"
#include "qelcore/Messaging.h"
#include "tbcore/Utility.h"
#include "yrl/Messages.h"

namespace {

namespace startup = tbs::startup;
using startup::RequestFileCacheState;

// Reduces the recorded cache calls to their operation names, in order, so that one comparison
// checks which calls were made and how many.
std::vector<std::string> Operations() {
    std::vector<std::string> ops;
    for (const auto& call : BE::testing::GetFileCacheCalls()) ops.push_back(call.operation);
    return ops;
}

// The executor is manual: a posted task waits until a test calls this, which makes the state
// between posting and running visible. The result is the number of tasks run.
size_t RunTasks() { return BE::testing::GetFileCacheManualExecutor()->RunAll(); }
size_t PendingTasks() { return BE::testing::GetFileCacheManualExecutor()->GetPendingCount(); }

TEST(FileCacheRequestTest, ABurstPostsOneTaskThatAppliesTheLastRequest) {
    struct Case {
        std::vector<startup::FileCacheRequest> burst;
        std::vector<std::string> applied;
    } cases[] = {
        {{startup::kFileCacheRequest_Suspend, startup::kFileCacheRequest_Resume}, {"Resume"}},
        {{startup::kFileCacheRequest_Suspend, startup::kFileCacheRequest_Suspend}, {"Suspend"}},
        {{startup::kFileCacheRequest_Resume, startup::kFileCacheRequest_Suspend, startup::kFileCacheRequest_Resume},
         {"Resume"}},
    };
    for (const auto& c : cases) {
        // Operations() is compared as a whole, so calls left over from the previous burst would
        // spoil this round.
        BE::testing::ResetFileCache();
        for (auto r : c.burst) RequestFileCacheState(r);
        // One task waits however long the burst is. In the third case Resume, Suspend, Resume
        // leave a single task, and it applies one Resume, not three calls.
        EXPECT_EQ(PendingTasks(), 1u);
        EXPECT_EQ(RunTasks(), 1u);
        EXPECT_EQ(Operations(), c.applied);
        // Running the task also takes the request, which leaves 0, the value for no request.
        EXPECT_EQ(startup::testing::GetFileCacheRequest(), 0u);
    }
}

TEST(FileCacheRequestTest, ATaskFindingNoRequestDoesNothing) {
    RequestFileCacheState(startup::kFileCacheRequest_Suspend);
    startup::ClearFileCacheRequest();  // as the back-end step's termination does
    // The task was posted before the clearing and still runs. It has to look up the request at
    // that moment; one carried along from the time of posting would record a Suspend here.
    RunTasks();
    EXPECT_TRUE(Operations().empty());
}

TEST(FileCacheRequestTest, ARequestThatCannotBePostedDoesNotStick) {
    // Each round takes away one thing a request needs on its way: the back end, its file cache, or
    // the cache's executor.
    for (int missing = 0; missing < 3; ++missing) {
        BE::testing::ResetFileCache();
        if (missing == 0) BE::testing::SetBackendMissing(true);
        if (missing == 1) BE::testing::SetFileCacheMissing(true);
        if (missing == 2) BE::testing::SetFileCacheExecutorMissing(true);
        RequestFileCacheState(startup::kFileCacheRequest_Suspend);
        // A request left set would look like one whose task is already waiting, and later requests
        // would then post nothing. So the value has to return to 0 when posting fails.
        EXPECT_EQ(startup::testing::GetFileCacheRequest(), 0u) << missing;
        EXPECT_FALSE(startup::IsFileCacheRequestPending());

        // Once the cache is back, the next request is posted and applied.
        BE::testing::SetBackendMissing(false);
        BE::testing::SetFileCacheMissing(false);
        BE::testing::SetFileCacheExecutorMissing(false);
        RequestFileCacheState(startup::kFileCacheRequest_Resume);
        EXPECT_EQ(RunTasks(), 1u) << missing;
        // Resume stands alone: the Suspend that could not be posted is dropped, not kept for
        // later.
        EXPECT_EQ(Operations(), std::vector<std::string>{"Resume"});
    }
}

TEST(FileCacheRequestTest, AResumeDuringASuspensionCancelsItAndRunsNext) {
    // The second request has to arrive while the first task is still running, so the tasks need a
    // thread of their own here instead of the manual executor.
    BE::testing::UseThreadedFileCacheExecutor();
    // Held before the request is made; otherwise the suspension could finish before the resumption
    // is asked for, and there would be nothing to cancel.
    BE::testing::SetFileCacheHeld(true);
    RequestFileCacheState(startup::kFileCacheRequest_Suspend);
    ASSERT_TRUE(BE::testing::WaitForFileCacheCalls(1));  // the suspension runs, held
    // The request is taken when its task starts, not when the suspension ends. That is why the
    // Resume below gets a task of its own.
    EXPECT_FALSE(startup::IsFileCacheRequestPending());

    RequestFileCacheState(startup::kFileCacheRequest_Resume);  // a second task is posted
    EXPECT_TRUE(startup::IsFileCacheRequestPending());
    BE::testing::SetFileCacheHeld(false);
    ASSERT_TRUE(BE::testing::WaitForFileCacheCalls(2));
    // Bounded polling, at most 500 sleeps of 2 ms or about a second, so a record that does not
    // come fails the size check below instead of hanging the test.
    for (int i = 0; i < 500 && BE::testing::GetFileCacheCalls().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    auto calls = BE::testing::GetFileCacheCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "Suspend");
    EXPECT_TRUE(calls[0].cancelled);  // asked while the resumption waited
    EXPECT_EQ(calls[1].operation, "Resume");
    EXPECT_FALSE(calls[1].cancelled);
    EXPECT_FALSE(BE::testing::IsFileCacheSuspended());
}

TEST(FileCacheRequestTest, TheBackendStepListensFromItsStartToItsTermination) {
    tbs::TbStrandelSupportCallbacks callbacks;
    tbs::SetupInitializationConfig(tbs::kPluginCacheConfig_ClearWhenMarked, tbs::kReadingPreferencesConfig_Skip, u"",
                                   callbacks, tbs::kExporterHostConfig_Off, tbs::kTransmitConfig_Default);
    qelcore::config::RunInitialization();
    qelcore::messaging::BroadcastMessage(YRL::kStation_AppSuspend, YRL::ApplicationSuspendedMessage());
    // The broadcast became a request, which shows that initialization attached the listener.
    EXPECT_EQ(PendingTasks(), 1u);

    // Terminated while the task waits: the task finds nothing to do.
    qelcore::config::RunTermination();
    EXPECT_EQ(qelcore::messaging::testing::GetListenerCount(YRL::kStation_AppSuspend), 0u);
    EXPECT_EQ(qelcore::messaging::testing::GetListenerCount(YRL::kStation_AppResume), 0u);
    RunTasks();
    EXPECT_TRUE(Operations().empty());
    qelcore::messaging::BroadcastMessage(YRL::kStation_AppResume, YRL::ApplicationResumedMessage());
    // The earlier task was run above, so 0 means that this broadcast reached no listener and made
    // no request.
    EXPECT_EQ(PendingTasks(), 0u);
}

}  // namespace

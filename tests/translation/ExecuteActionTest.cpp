/*
 * Checks how ExecuteAction gets an edit applied on the main thread under the back end's upgrade
 * lock. Called on the main thread it runs the executor directly; called from a worker it posts the
 * work and waits for a limited time. It answers 0 when the edit was applied, 1 when it failed, was
 * refused or was given up, and 2 when the action or executor is missing. The test thread plays the
 * main thread, so posted work runs only while that thread pumps, and FakeExecutor records where
 * and how it was called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qelcore/Gate.h"
#include "qelcore/Logging.h"
#include "qelcore/Threads.h"
#include "qelcore/Trace.h"
#include "support/ProjectBuilder.h"
#include "support/WorkerRun.h"
#include "translation/BackendAccess.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::project::ExecuteAction;

/// An executor whose answer the test picks; it records whether the upgrade lock was held.
class FakeExecutor : public BE::IExecutor {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override { return qelcore::classref::QueryInterfaces<BE::IExecutor>(this, iid); }
    // Records its observations before it sleeps or throws, so they are valid for failing and slow
    // calls too. The action is ignored and the result reference is left untouched.
    int32_t Execute(const InterfaceRef<BE::IAction>&, InterfaceRef<qelcore::classref::UnknownBase>&) override {
        lockHeld = BE::GetBackendUpgradeLock().IsHeldByCurrentThread();
        onMainThread = qelcore::threads::CurrentThreadIsMainThread();
        ++calls;
        if (delay.count() != 0) std::this_thread::sleep_for(delay);
        if (throws) throw std::runtime_error("executor broke");
        return result;
    }
    int32_t result = 0;
    bool throws = false;
    std::chrono::milliseconds delay{0};
    // These are atomic because Execute may run on a different thread from the one that reads them.
    // The plain fields above are settings and must be filled in before the call starts.
    std::atomic<int> calls{0};
    std::atomic<bool> lockHeld{false};
    std::atomic<bool> onMainThread{false};
};

// Carries nothing but a kind; it serves where ExecuteAction just needs an action that is not null.
class NoopAction : public BE::IAction {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override { return qelcore::classref::QueryInterfaces<BE::IAction>(this, iid); }
    qelcore::utility::ImmutableString GetActionKind() const override { return qelcore::utility::ImmutableString("Test.Noop"); }
};

InterfaceRef<BE::IAction> Noop() { return qelcore::classref::RefTo<BE::IAction>(qelcore::classref::MakeObject<NoopAction>()); }

/// Runs ExecuteAction on a worker while the test thread pumps the main thread.
int RunFromWorker(const InterfaceRef<BE::IAction>& action, const InterfaceRef<BE::IExecutor>& executor, bool pump = true) {
    // The lambda captures by reference, which relies on the helper returning only once the worker
    // has its answer. With pump false, posted work stays in the queue.
    return tbs::testsupport::RunOnWorkerWhilePumping([&] { return ExecuteAction(action, executor); }, pump);
}

TEST(ExecuteAction, OnTheMainThreadRunsAtOnceUnderTheUpgradeLock) {
    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    auto executor = qelcore::classref::RefTo<BE::IExecutor>(fake);
    EXPECT_EQ(ExecuteAction(Noop(), executor), 0);
    EXPECT_TRUE(fake->lockHeld);
    EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
    fake->result = -1;
    // The executor's own code is not passed on: -1 here, and -3 in the worker test, both become 1.
    EXPECT_EQ(ExecuteAction(Noop(), executor), 1);
    EXPECT_EQ(ExecuteAction({}, executor), 2);
    EXPECT_EQ(ExecuteAction(Noop(), {}), 2);
    // Only the two complete calls reached the executor; those with a missing input were turned
    // away before it.
    EXPECT_EQ(fake->calls, 2);
    fake->throws = true;
    // On the worker path the same exception is turned into the answer 1 instead.
    EXPECT_THROW(ExecuteAction(Noop(), executor), std::runtime_error) << "reaches a caller on the main thread";
    EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0) << "released when the executor throws";
}

TEST(ExecuteAction, FromAWorkerTheMainThreadAppliesTheEdit) {
    tbs::testsupport::ProjectBuilder b;
    auto project = b.Project();
    auto folder = BE::ProjectItemFactory::CreateBinProjectItem(u"Folder");
    auto selection = BE::CreateProjectItemSelection();
    selection->Add(folder, true);
    // A real project and action are used here, so the edit can be confirmed in the model as well
    // as by the return code.
    auto action = project->CreateAddAction(selection, Query<BE::IProjectItemContainer>(project->GetRootItem()), true);
    EXPECT_EQ(RunFromWorker(action, Query<BE::IExecutor>(project)), 0);
    EXPECT_EQ(folder->GetParent(), project->GetRootItem());
    // The back end's own record: the action ran on the main thread inside the caller's lock.
    const auto edits = BE::testing::GetEditRecord();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().kind, "BE.AddItems");
    EXPECT_TRUE(edits.back().mainThread);
    EXPECT_EQ(edits.back().thread, std::this_thread::get_id());
    EXPECT_NE(edits.back().hold, 0u);

    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    fake->result = -3;
    EXPECT_EQ(RunFromWorker(Noop(), qelcore::classref::RefTo<BE::IExecutor>(fake)), 1);
    EXPECT_TRUE(fake->onMainThread);
    EXPECT_TRUE(fake->lockHeld);
}

TEST(ExecuteAction, AWorkerWhoseMainThreadNeverAnswersGivesUpAndTheLateCallDoesNothing) {
    // A short cap, so that the worker gives up after 50 ms instead of holding up the test.
    qelcore::threads::testing::SetGateWaitCap(std::chrono::milliseconds(50));
    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    EXPECT_EQ(RunFromWorker(Noop(), qelcore::classref::RefTo<BE::IExecutor>(fake), false), 1);
    // Giving up does not take the task out of the queue, so the task itself has to notice, when it
    // finally runs, that nobody waits for it.
    EXPECT_EQ(qelcore::threads::testing::GetPendingMainThreadTaskCount(), 1u);
    qelcore::threads::testing::PumpMainThread();  // the late call runs now
    EXPECT_EQ(fake->calls, 0) << "an abandoned call must not apply its edit";
}

TEST(ExecuteAction, AnActionStillRunningWhenTheWaitEndsGivesItsOwnAnswer) {
    qelcore::threads::testing::SetGateWaitCap(std::chrono::milliseconds(20));
    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    // With a 20 ms cap and a 300 ms action, the wait runs out while the executor is still busy.
    fake->delay = std::chrono::milliseconds(300);  // outlasts the worker's wait
    const int result = RunFromWorker(Noop(), qelcore::classref::RefTo<BE::IExecutor>(fake));
    // Normally the main thread starts at once and the edit is applied: 0. Had it started only
    // after the wait ended, the call was dropped: 1. An applied edit never answers 1.
    EXPECT_EQ(result, fake->calls == 1 ? 0 : 1);
    EXPECT_LE(fake->calls, 1);
}

TEST(ExecuteAction, ARefusedPostAnswersOneAtOnce) {
    // With no main thread registered the post is refused, and even this thread no longer counts as
    // the main one, so the executor is not called directly either.
    qelcore::threads::testing::UnregisterMainThread();
    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    EXPECT_EQ(ExecuteAction(Noop(), qelcore::classref::RefTo<BE::IExecutor>(fake)), 1);
    EXPECT_EQ(fake->calls, 0);
}

TEST(ExecuteAction, AnExceptionOnTheWorkerPathIsLoggedAndTraced) {
    // Set before the run, so that the trace lines checked below can be recorded.
    qelcore::debug::SetTraceLevel("TbStrandelSupport.ExecuteAction", 1);
    auto fake = qelcore::classref::MakeObject<FakeExecutor>();
    fake->throws = true;
    EXPECT_EQ(RunFromWorker(Noop(), qelcore::classref::RefTo<BE::IExecutor>(fake)), 1);
    const auto log = qelcore::logging::testing::GetLog();
    // Exactly one entry: the failure is logged once, and log[0] is there to read.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "executor broke");
    const auto lines = qelcore::debug::testing::GetTraceLines();
    ASSERT_FALSE(lines.empty());
    // A search rather than an exact match, as the trace line may hold more than the exception's
    // message.
    EXPECT_NE(lines.back().text.find("executor broke"), std::string::npos);
    EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
}

}  // namespace

#include "support/StandInReset.h"

#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Gate.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/Threads.h"

namespace tbs::testsupport {
namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ResetStandIns(); }
};

}  // namespace

void ResetStandIns() {
    qelcore::debug::DebugDatabase::Instance().Clear();
    qelcore::testing::ClearCallLog();
    qelcore::messaging::testing::Reset();
    qelcore::threads::testing::Reset();
    qelcore::threads::RegisterMainThread();
    qelcore::threads::testing::SetGateWaitCap(std::chrono::milliseconds(0));
    qelcore::threads::testing::ResetLocks();
    qelcore::logging::testing::ClearLog();
}

void StandInEnvironment::SetUp() {
    qelcore::threads::RegisterMainThread();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

void StandInEnvironment::TearDown() {}

}  // namespace tbs::testsupport

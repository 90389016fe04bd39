#include "support/StandInReset.h"

#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"

namespace tbs::testsupport {
namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ResetStandIns(); }
};

}  // namespace

void ResetStandIns() {
    qelcore::debug::DebugDatabase::Instance().Clear();
    qelcore::testing::ClearCallLog();
}

void StandInEnvironment::SetUp() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

void StandInEnvironment::TearDown() {}

}  // namespace tbs::testsupport

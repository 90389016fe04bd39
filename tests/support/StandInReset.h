#pragma once

#include <gtest/gtest.h>

namespace tbs::testsupport {

/// Resets every stand-in's test controls; called after each test so no state leaks between
/// tests. Components add their reset to StandInReset.cpp.
void ResetStandIns();

/// Registers the test thread as the main thread and resets the stand-ins after each test.
class StandInEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace tbs::testsupport

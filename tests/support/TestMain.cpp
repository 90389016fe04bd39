#include <gtest/gtest.h>

#include "support/StandInReset.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new tbs::testsupport::StandInEnvironment);
    return RUN_ALL_TESTS();
}

/*
 * Checks a scope guard that calls Start on a progress object when it is built and End when it goes
 * out of scope, by means of an object that records the calls. Covered are nested phases, the
 * reference a phase holds for itself, and empty references, for which no call is made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ScopedProgressPhase.h"

namespace {

using qelcore::classref::InterfaceRef;
using Calls = std::vector<std::string>;

TEST(ScopedProgressPhaseTest, StartsAndEndsOnItsOwnCopyOfTheReference) {
    auto object = qelcore::classref::MakeObject<BE::testing::RecordingProgress>();
    auto progress = qelcore::classref::RefTo<BE::IProgress>(object);
    {
        tbs::ScopedProgressPhase outer(progress, 3, 10);
        progress.Reset();  // the phase keeps the object alive and ends on it
        {
            tbs::ScopedProgressPhase inner(qelcore::classref::RefTo<BE::IProgress>(object), 1, 0);
        }
        EXPECT_EQ(object->GetCalls(), (Calls{"Start(3,10)", "Start(1,0)", "End()"}));
    }
    EXPECT_EQ(object->GetCalls().back(), "End()");
    EXPECT_EQ(object->GetDepth(), 0u);
    // Only the local variable still refers to the object, so both phases have given up their
    // references.
    EXPECT_EQ(object.use_count(), 1);
}

TEST(ScopedProgressPhaseTest, EmptyReferenceCallsNothing) {
    auto object = qelcore::classref::MakeObject<BE::testing::RecordingProgress>();
    // Interface pointer set but no object: still empty.
    auto halfEmpty = qelcore::classref::RawAccess<BE::IProgress>::Make(object.get(), nullptr);
    { tbs::ScopedProgressPhase phase(halfEmpty, 1, 1); }
    { tbs::ScopedProgressPhase phase(InterfaceRef<BE::IProgress>(), 1, 1); }
    EXPECT_TRUE(object->GetCalls().empty());
}

}  // namespace

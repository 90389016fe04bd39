#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ScopedProgressPhase.h"

namespace {

using qelcore::classref::InterfaceRef;

// A progress interface of the same shape as the back end's, recording its calls.
struct IFakeProgress {
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{9E2A16BE-AABA-4C8F-B9A8-8672956BB734}");
    virtual void StartProgress(uint64_t span, uint64_t total) = 0;
    virtual void EndProgress() = 0;
};

struct FakeProgress : qelcore::classref::Unknown, IFakeProgress {
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IFakeProgress>(this, iid);
    }
    void StartProgress(uint64_t span, uint64_t total) override {
        calls.push_back("start " + std::to_string(span) + "/" + std::to_string(total));
    }
    void EndProgress() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

using Phase = tbs::BasicScopedProgressPhase<IFakeProgress>;

TEST(ScopedProgressPhaseTest, StartsAndEndsOnItsOwnCopyOfTheReference) {
    auto object = qelcore::classref::MakeObject<FakeProgress>();
    auto progress = qelcore::classref::RefTo<IFakeProgress>(object);
    {
        Phase outer(progress, 3, 10);
        progress.Reset();  // the phase keeps the object alive and ends on it
        {
            Phase inner(qelcore::classref::RefTo<IFakeProgress>(object), 1, 0);
        }
        EXPECT_EQ(object->calls, (std::vector<std::string>{"start 3/10", "start 1/0", "end"}));
    }
    EXPECT_EQ(object->calls.back(), "end");
    EXPECT_EQ(object.use_count(), 1);
}

TEST(ScopedProgressPhaseTest, EmptyReferenceCallsNothing) {
    auto object = qelcore::classref::MakeObject<FakeProgress>();
    // Interface pointer set but no object: still empty.
    auto halfEmpty = qelcore::classref::RawAccess<IFakeProgress>::Make(object.get(), nullptr);
    { Phase phase(halfEmpty, 1, 1); }
    { Phase phase(InterfaceRef<IFakeProgress>(), 1, 1); }
    EXPECT_TRUE(object->calls.empty());
}

}  // namespace

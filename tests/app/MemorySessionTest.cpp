#include <gtest/gtest.h>

#include "tbses/MemorySession.h"

namespace {

TEST(MemorySession, GainMappingIsInvertibleAndUsesAreCounted) {
    tbses::MemorySession session;
    EXPECT_EQ(session.QuerySide().MapGain(session.EditSide().MapGain(0.8f)), 0.8f);
    EXPECT_NE(session.EditSide().MapGain(0.8f), 0.8f);
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    {
        auto query = session.Query();
        tbsdk::InterfacePtr<tbses::IQueryString> name(query->GetName());
        auto copy = name;
        EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline + 3);
    }
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
    EXPECT_THROW(session.EditSide().ReleaseUse(), std::logic_error) << "a release below zero fails at once";
}

}  // namespace

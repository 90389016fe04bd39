/*
 * Checks the adapter that turns back end progress calls into calls of one application function
 * taking a fraction and a description. Steps arrive through BE::IProgress, the text through
 * IProgressDescription, and a true answer from the function is kept as an abort request that
 * MF::IAbort reads back. The interfaces are queried from one object and so share its state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <tbs/project/ProgressAdapter.h>

#include "be/InterfaceIDs.h"

namespace {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;

struct Call {
    float fraction;
    UTF16String description;
    bool operator==(const Call&) const = default;
};

TEST(ProgressAdapter, ForwardsFractionsWithTheCurrentDescription) {
    std::vector<Call> calls;
    auto progress = tbs::project::CreateProgressAdapter([&](float f, const UTF16String& d) {
        calls.push_back({f, d});
        return false;
    });
    ASSERT_TRUE(progress);
    progress->StartProgress(1, 4);
    progress->UpdateProgress(2);
    Query<tbs::project::IProgressDescription>(progress)->SetDescription(u"Saving");
    EXPECT_EQ(calls.size(), 1u) << "a description alone reports nothing";
    progress->UpdateProgress(3);
    progress->EndProgress();
    // Steps 2 and 3 of 4 give 0.5 and 0.75. EndProgress adds 1.0 by itself, although step 4 was
    // never reported.
    EXPECT_EQ(calls, (std::vector<Call>{{0.5f, u""}, {0.75f, u"Saving"}, {1.0f, u"Saving"}}));
    EXPECT_FALSE(Query<MF::IAbort>(progress)->GetAbort());
}

TEST(ProgressAdapter, AbortStaysOnceTheApplicationAskedToStop) {
    std::vector<bool> answers{false, true, false};
    size_t next = 0;
    // One answer is used up per report; at() throws if the function is called more often than the
    // three updates below.
    auto progress = tbs::project::CreateProgressAdapter([&](float, const UTF16String&) { return answers.at(next++); });
    auto abort = Query<MF::IAbort>(progress);
    progress->StartProgress(1, 3);
    EXPECT_FALSE(progress->UpdateProgress(1));
    EXPECT_FALSE(abort->GetAbort());
    EXPECT_TRUE(progress->UpdateProgress(2));
    EXPECT_TRUE(progress->UpdateProgress(3)) << "a later false does not clear the request";
    EXPECT_TRUE(abort->GetAbort());
}

TEST(ProgressAdapter, EmptyFunctionReportsNothingAndNeverAborts) {
    auto progress = tbs::project::CreateProgressAdapter({});
    progress->StartProgress(1, 1);
    EXPECT_FALSE(progress->UpdateProgress(1));
    progress->EndProgress();
    EXPECT_FALSE(Query<MF::IAbort>(progress)->GetAbort());
}

TEST(ProgressAdapter, FractionsReachTheApplicationClamped) {
    std::vector<float> seen;
    auto progress = tbs::project::CreateProgressAdapter([&](float f, const UTF16String&) {
        seen.push_back(f);
        return false;
    });
    auto adapter = std::dynamic_pointer_cast<tbs::project::ProgressAdapter>(progress.GetShared());
    ASSERT_TRUE(adapter);
    // NaN compares false with both bounds, so a plain range check would let it through; the
    // adapter has to give 0 for it.
    for (float f : {-0.5f, 1.5f, std::nanf(""), 0.25f}) adapter->NotifyProgress(f);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.25f}));
}

TEST(ProgressAdapter, AnswersItsThreeInterfacesOnly) {
    auto progress = tbs::project::CreateProgressAdapter({});
    auto* object = progress.GetObject();
    EXPECT_NE(object->QueryMap(BE::IProgress::kIID), nullptr);
    EXPECT_NE(object->QueryMap(MF::IAbort::kIID), nullptr);
    // QueryMap answers an untyped pointer, so it must be the address of exactly this base. With
    // several bases the addresses can differ, hence the cast to the interface before the one to
    // void.
    EXPECT_EQ(object->QueryMap(tbs::project::IProgressDescription::kIID),
              static_cast<void*>(static_cast<tbs::project::IProgressDescription*>(
                  dynamic_cast<tbs::project::ProgressAdapter*>(object))));
    EXPECT_EQ(object->QueryMap(BE::ids::kIProject), nullptr);
    // The conversion answers the object's own base.
    auto adapter = std::dynamic_pointer_cast<tbs::project::ProgressAdapter>(progress.GetShared());
    InterfaceRef<qelcore::classref::UnknownBase> self = *adapter;
    EXPECT_EQ(self.Get(), object);
    EXPECT_EQ(self.GetObject(), object);
}

}  // namespace

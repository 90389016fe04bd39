/*
 * Checks the debug flag lookup, the trace categories and the rolling statistics counter. Flags and
 * traces work on state shared by the whole process, so the tests use names of their own, clear the
 * database before each case and compare the change count with an earlier reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "qelcore/DebugDatabase.h"
#include "qelcore/DebugStatistics.h"
#include "qelcore/Trace.h"

namespace {

using namespace qelcore::debug;

TEST(DebugFlagTest, OnlyTheExactTextTrueIsTrue) {
    struct Case {
        const char* entry;  // null: no entry
        bool defaultValue;
        bool expected;
    } cases[] = {
        {nullptr, false, false}, {nullptr, true, true},  {"true", false, true}, {"false", true, false},
        {"True", false, false},  {"TRUE", true, false},  {"1", true, false},    {"", true, false},
        {" true", false, false}, {"true ", false, false},
    };
    for (const auto& c : cases) {
        // One instance serves the whole process, so an entry left by the previous case would hide
        // the default if it were not cleared.
        auto& db = DebugDatabase::Instance();
        db.Clear();
        if (c.entry) db.SetEntry("Test.Flag", c.entry);
        EXPECT_EQ(GetDebugFlag(db, "Test.Flag", c.defaultValue), c.expected) << (c.entry ? c.entry : "(absent)");
        // The overload without a database must agree with the one that was handed the shared
        // instance.
        EXPECT_EQ(GetDebugFlag("Test.Flag", c.defaultValue), c.expected) << (c.entry ? c.entry : "(absent)");
    }
}

TEST(TraceTest, LinesReachTheSinkOnlyForEnabledCategoriesAndLevels) {
    const int before = TraceChangeCount();
    EXPECT_FALSE(TraceEnabled("Test.Cat", 6, true));
    Trace(6, "Test.Cat", "dropped\r\n");

    SetTraceLevel("Test.Cat", 5);
    EXPECT_NE(TraceChangeCount(), before);
    EXPECT_TRUE(TraceEnabled("Test.Cat", 5, true));
    EXPECT_FALSE(TraceEnabled("Test.Cat", 6, true));
    Trace(5, "Test.Cat", "kept\r\n");
    Trace(6, "Test.Cat", "too verbose\r\n");

    // Three lines were sent and one arrives: the first had no level set for its category, and the
    // last lies above level 5.
    auto lines = qelcore::debug::testing::GetTraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 5);
    EXPECT_EQ(lines[0].category, "Test.Cat");
    EXPECT_EQ(lines[0].text, "kept\r\n");  // bytes exactly as given
}

// The last argument decides whether the question leaves a trace: with false the category stays out
// of the list, with true it is added, still switched off.
TEST(TraceTest, AskingRegistersAnUnknownCategorySwitchedOff) {
    EXPECT_FALSE(TraceEnabled("Test.Quiet", 1, false));
    EXPECT_FALSE(TraceEnabled("Test.Listed", 1, true));
    auto names = GetTraceCategories();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Test.Quiet"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Test.Listed"), 1);
}

TEST(DebugStatisticTest, RollingCounterKeepsTheLast64Values) {
    DebugStatisticCounterRolling<double> counter(64);
    EXPECT_EQ(counter.GetCount(), 0u);
    // An empty counter answers 0 and does not divide by its count.
    EXPECT_EQ(counter.GetMean(), 0.0);
    for (int i = 1; i <= 100; ++i) counter.AddValue(i);
    EXPECT_EQ(counter.GetCount(), 64u);
    // Of 1 to 100 the first 36 have been pushed out, which leaves 37 to 100 with a mean of 68.5.
    EXPECT_EQ(counter.GetMin(), 37.0);
    EXPECT_EQ(counter.GetMax(), 100.0);
    EXPECT_DOUBLE_EQ(counter.GetMean(), (37.0 + 100.0) / 2);
}

TEST(DebugStatisticTest, RollingCounterIsSafeAcrossThreads) {
    DebugStatisticCounterRolling<double> counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // All values are equal, so the expected mean holds for any interleaving of the
                // 4000 additions.
                counter.AddValue(2.0);
                (void)counter.GetMean();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.GetCount(), 64u);
    EXPECT_EQ(counter.GetMean(), 2.0);
}

}  // namespace

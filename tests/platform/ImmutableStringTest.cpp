#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qelcore/ImmutableString.h"

namespace {

using qelcore::utility::ImmutableString;

TEST(ImmutableStringTest, EqualTextsShareOneEntryAcrossThreads) {
    // Every thread interns the same new texts at once; all must end up with one entry per text.
    constexpr int kThreads = 4, kTexts = 200;
    std::vector<std::vector<ImmutableString>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kTexts; ++i)
                seen[t].push_back(ImmutableString::Create("Test.Interned." + std::to_string(i)));
        });
    for (auto& thread : threads) thread.join();

    for (int i = 0; i < kTexts; ++i) {
        const ImmutableString expected = ImmutableString::Create("Test.Interned." + std::to_string(i));
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][i], expected);
            EXPECT_EQ(seen[t][i].c_str(), expected.c_str());  // the same entry, not a copy
        }
    }
    EXPECT_FALSE(seen[0][0] == seen[0][1]);
    EXPECT_EQ(ImmutableString(), ImmutableString::Create(""));
}

}  // namespace

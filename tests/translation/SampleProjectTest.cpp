#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <tbs/project/SequenceRead.h>

#include "qelcore/Guid.h"
#include "support/SampleProject.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"

// The sample project read into a session, against the checked-in dump of that session: any
// change in what the read carries shows as a diff of tests/fixtures/sample-session.json.
// After an intended change, rewrite the snapshot and review its diff:
//   TBS_UPDATE_SNAPSHOTS=1 build/debug/bin/test_translation --gtest_filter='SampleProject.*'
namespace {

const std::string kSnapshot = std::string(TBS_FIXTURES_DIR) + "/sample-session.json";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The first line where the two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB) return "no difference";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ":\n  snapshot: " + (moreA ? lineA : "<end>") +
                   "\n  now:      " + (moreB ? lineB : "<end>");
    }
}

TEST(SampleProject, ReadsIntoTheSessionOfTheSnapshot) {
    // Effect instance ids are made as the read goes: the same ids whatever ran before.
    qelcore::utility::testing::SetGuidSeed(17);
    tbs::testsupport::SampleProject sample;
    tbses::MemorySession session;  // outlives the context, which holds a use of it
    auto context = tbs::testsupport::ReadContext48k();
    context->project = sample.Project();
    context->sequence = sample.Sequence();
    auto edit = session.Edit();
    ASSERT_EQ(tbs::project::ReadSequence(sample.Sequence(), context, edit), 0);

    // The one thing the sample cannot carry: effects on both sides of a track's fader.
    EXPECT_EQ(
        context->warnings,
        (std::set<std::u16string>{u"One or more track effects have been set from Post- to Pre-Fader."}));

    const std::string dump = tbses::testing::DumpSession(session) + "\n";
    if (const char* update = std::getenv("TBS_UPDATE_SNAPSHOTS"); update && std::string(update) == "1") {
        std::ofstream(kSnapshot, std::ios::binary) << dump;
        GTEST_SKIP() << "rewrote " << kSnapshot;
    }
    const std::string snapshot = ReadFile(kSnapshot);
    ASSERT_FALSE(snapshot.empty()) << kSnapshot << " is missing; make it with TBS_UPDATE_SNAPSHOTS=1";
    EXPECT_TRUE(snapshot == dump) << "the session differs from " << kSnapshot << " at "
                                  << FirstDifference(snapshot, dump);
}

}  // namespace

/*
 * Checks how long a handle a clip gets for rendering, how those seconds become ticks, and how a
 * clip's in point is set. The fixture puts five clips with different sources on one track, and the
 * tests pick a clip by its place there. Edits go through the rendering functions, while results
 * are read straight from the clip model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rendering/RenderClipTimes.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// One audio track with a clip of each kind that decides the handle.
class RenderClipTimesTest : public ::testing::Test {
protected:
    // Values are positions on track A1, so they must stay in the order in which SetUp lists the
    // clips.
    enum Item { kFile, kNested, kSynthetic, kSyntheticFlagged, kPathless };
    void SetUp() override {
        builder.Sequence(u"Inner").AudioTrack(u"I1", {{u"InnerClip", 0, 4}}).InProjectTree();
        builder.SyntheticClip(u"Synth", 10, u"/synthetic/bars");
        builder.SyntheticClip(u"SynthFlag", 10, u"/synthetic/tone");
        builder.PathlessClip(u"NoPath", 10);
        // Where present, the fourth number is the in point in seconds, so Synth starts out at 1.
        sequence.AudioTrack(u"A1", {{u"File", 0, 2, 10},
                                    {u"Inner", 3, 5},
                                    {u"Synth", 6, 8, 1},
                                    {u"SynthFlag", 9, 11, 1},
                                    {u"NoPath", 12, 14, 1}});
        // Apart from its source, this flag is what sets the clip apart from kSynthetic; the
        // expected handle drops from 86400 seconds to 2.
        sequence.Item(0, kSyntheticFlagged)->childClip->clip->content->flag = true;
    }
    InterfaceRef<BE::ITrackItem> At(Item item) const { return sequence.ItemRef(0, item); }
    TickTime InPoint(Item item) const { return sequence.Item(0, item)->childClip->clip->GetInPoint(); }

    // Declaration order matters: builder takes its path from temp, and sequence is made by
    // builder.
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("times.sproj")};
    tbs::testsupport::SequenceBuilder sequence = builder.Sequence(u"Main");
};

TEST_F(RenderClipTimesTest, HandleIsTwoSecondsUnlessTheWholeSourceIsWanted) {
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds(At(kFile)), 2.0);
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds(At(kNested)), 86400.0);
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds(At(kSynthetic)), 86400.0);
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds(At(kSyntheticFlagged)), 2.0);
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds(At(kPathless)), 2.0);
    EXPECT_EQ(tbs::project::GetRenderHandleSeconds({}), 2.0);
}

TEST_F(RenderClipTimesTest, HandleTicksTruncateAndNeverOverflow) {
    // One second is 254016000000 ticks, so -1.5 gives -381024000000. Infinity, NaN and values
    // beyond the 64-bit tick range give 0.
    const struct {
        double seconds;
        int64_t ticks;
    } cases[] = {
        {2.0, 508032000000},
        {86400.0, 21946982400000000},
        {0.0, 0},
        {1e-12, 0},  // a quarter tick
        {-1.5, -381024000000},
        {1e300, 0},
        {-1e300, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tbs::project::RenderHandleTicks(c.seconds), TickTime(c.ticks)) << c.seconds;
}

TEST_F(RenderClipTimesTest, InPointIsSetThroughTheClipsAction) {
    EXPECT_EQ(tbs::project::SetClipInPoint(At(kFile), ProjectBuilder::Seconds(3)), 0);
    EXPECT_EQ(InPoint(kFile), ProjectBuilder::Seconds(3));
    // Nothing to set: no item.
    EXPECT_EQ(tbs::project::SetClipInPoint({}, ProjectBuilder::Seconds(3)), 0);
    // A negative in point is refused by the back end.
    EXPECT_EQ(tbs::project::SetClipInPoint(At(kFile), ProjectBuilder::Seconds(-1)), 1);
    EXPECT_EQ(InPoint(kFile), ProjectBuilder::Seconds(3));
}

TEST_F(RenderClipTimesTest, DefaultInPointIsTwoSecondsOnlyWithTheContentFlag) {
    EXPECT_EQ(tbs::project::SetDefaultClipInPoint(At(kSyntheticFlagged)), 0);
    EXPECT_EQ(InPoint(kSyntheticFlagged), TickTime(508032000000));
    // Without the flag the call still returns 0, but the in point stays at the 1 second from
    // SetUp.
    EXPECT_EQ(tbs::project::SetDefaultClipInPoint(At(kSynthetic)), 0);
    EXPECT_EQ(InPoint(kSynthetic), ProjectBuilder::Seconds(1));
}

}  // namespace

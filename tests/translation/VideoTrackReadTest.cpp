#include <gtest/gtest.h>

#include "support/ProjectBuilder.h"
#include "translation/VideoTrackRead.h"

namespace {

using tbs::project::ReadTranslationContext;
using tbs::testsupport::ProjectBuilder;

TEST(SessionFileIndex, KeepsKnownPathsAndNumbersNewOnesAboveAll) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"Shot", 0, 4}});
    const auto item = sequence.ItemRef(0, 0, BE::kMediaType_Video);
    boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);

    uint32_t index = 0;
    EXPECT_TRUE(tbs::project::GetSessionFileIndex({}, context, index));
    EXPECT_EQ(index, 1u) << "an empty map starts at 1";
    EXPECT_EQ(context->mediaFileIndices.at(u"TethraVideo"), 1u);

    // The audio side numbered two files; the video clip's file is one of them.
    context->mediaFileIndices = {{u"/media/Other.wav", 4}, {u"/media/First.wav", 1}};
    EXPECT_TRUE(tbs::project::GetSessionFileIndex(item, context, index));
    EXPECT_EQ(index, 5u) << "above every index held, not after the count";
    EXPECT_EQ(context->mediaFileIndices.at(u"/media/Shot.wav"), 5u);

    context->mediaFileIndices = {{u"/media/Shot.wav", 1}, {u"/media/Other.wav", 4}};
    EXPECT_FALSE(tbs::project::GetSessionFileIndex(item, context, index));
    EXPECT_EQ(index, 1u) << "a file the audio side gave an index keeps it";
    EXPECT_EQ(context->mediaFileIndices.size(), 2u);
}

}  // namespace

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/ClipRead.h"

namespace {

using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;

boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext(const ProjectBuilder& project) {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    context->project = project.Project();
    return context;
}

// A clip rendered to a wave file plays that file, not its own media.
TEST(ClipInfo, RenderedItemsTakeTheRenderedFilesIndex) {
    ProjectBuilder project;
    auto sequence = project.Sequence(u"Seq");
    sequence.AudioTrack(u"A1", {{u"A", 1, 3, 0.5}, {u"B", 4, 5}}).Label(0, 0, "BE.Prefs.LabelColor4");
    auto context = ReadContext(project);
    context->mediaFileIndices = {{u"/media/A.wav", 3}, {u"/media/B.wav", 4}, {u"/render/B.wav", 9}};
    context->renderedFiles[sequence.ItemRef(0, 1)] = u"/render/B.wav";
    tbses::MemorySession session;
    auto* a = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
    auto* b = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(1));
    tbsdk::InterfacePtr<tbses::IEditAudioClip> clipA(a), clipB(b);
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 0), context, clipA), 0);
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 1), context, clipB), 0);
    EXPECT_EQ(a->fileIndex, 3u);
    EXPECT_EQ(b->fileIndex, 9u);
    EXPECT_EQ(a->name.Text(), u"A");
    EXPECT_EQ((std::array<int64_t, 3>{a->start, a->duration, a->sourceOffset}), (std::array<int64_t, 3>{48000, 96000, 24000}));
    EXPECT_EQ(a->colorHue, 120.0) << "label colour 4 is a pure green";
    EXPECT_EQ(b->colorHue, 0.0) << "no label: the clip keeps its colour";
    tbsdk::InterfacePtr<tbses::IEditAudioClip> none;
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 0), context, none), 1);
}

// Segment frame rates when set, frame sizes and field orders 0 to 2 (others as 0).
TEST(VideoClips, SegmentsAndWholeSequences) {
    struct Row {
        TickTime rate;
        int32_t fieldType;
        int64_t numerator, denominator;
        int32_t fieldOrder;
    } rows[] = {
        {TickTime(TickTime::kTicksPerSecond / 25), 1, 25, 1, 1},
        {TickTime(TickTime::kTicksPerSecond * 1001 / 30000), 2, 30000, 1001, 2},
        {qelmediatypes::kTime_Unset, 3, 7, 7, 0},  // no rate written
    };
    for (const auto& row : rows) {
        ProjectBuilder project;
        auto sequence = project.Sequence(u"Seq");
        sequence.VideoTrack(u"V1", {{u"V", 0, 2}});
        sequence.Impl()->FindGroup(BE::kMediaType_Video)->fieldType = row.fieldType;
        sequence.Item(0, 0, BE::kMediaType_Video)->childClip->clip->frameRate = row.rate;
        tbses::MemorySession session;
        auto* video = static_cast<tbses::MemoryVideoClip*>(session.VideoTrack().GetClip(0));
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(video);
        auto* before = static_cast<tbses::MemoryVideoSettings*>(video->GetVideoSettings());
        before->rateNumerator = before->rateDenominator = 7;
        before->fieldOrder = 7;
        EXPECT_EQ(tbs::project::TranslateVideoClipTrackItem(sequence.ItemRef(0, 0, BE::kMediaType_Video), ReadContext(project),
                                                            clip),
                  0);
        ASSERT_TRUE(video->settings);
        EXPECT_EQ(video->settings->rateNumerator, row.numerator);
        EXPECT_EQ(video->settings->rateDenominator, row.denominator);
        EXPECT_EQ((std::array<int64_t, 2>{video->settings->width, video->settings->height}), (std::array<int64_t, 2>{1920, 1080}));
        EXPECT_EQ(video->settings->fieldOrder, row.fieldOrder);
    }

    ProjectBuilder project;
    auto sequence = project.Sequence(u"Whole");
    sequence.AudioTrack(u"A1", {{u"A", 1, 3}});
    tbses::MemorySession session;
    auto* video = static_cast<tbses::MemoryVideoClip*>(session.VideoTrack().GetClip(0));
    tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(video);
    EXPECT_EQ(tbs::project::TranslateVideoClipSettings(sequence.Build(), ReadContext(project), clip), 0);
    EXPECT_EQ(video->name.Text(), u"Whole");
    EXPECT_EQ((std::array<int64_t, 3>{video->start, video->sourceOffset, video->duration}), (std::array<int64_t, 3>{0, 0, 144000}));
    EXPECT_TRUE(video->wholeSequence);
    EXPECT_EQ(video->settings->rateNumerator, 25);
    EXPECT_EQ(tbs::project::TranslateVideoClipTrackItem(sequence.ItemRef(0, 0), ReadContext(project), clip), 0)
        << "an audio item has no segments: the clip information still counts";
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(video->GetVideoSettings());
    EXPECT_EQ(tbs::project::TranslateVideoSegments(sequence.ItemRef(0, 0), ReadContext(project), settings), 1);
}

}  // namespace

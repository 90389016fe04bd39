/*
 * Checks how the session's single video track is written into a sequence. The fixture fills the
 * edit side of a memory session, WriteVideoTracks reads it back through the query side, and the
 * tests inspect the track and items that appear in the sequence. Clips find their media by file
 * index in the context's masterClips. A missing master clip ends the write, while a start beyond
 * the time range only costs that one clip.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "be/Action.h"
#include "support/WriteSessionFixture.h"
#include "translation/TrackHelpers.h"
#include "translation/VideoTrackWriting.h"

namespace {

using namespace tbs::project;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

class VideoTrackWritingTest : public ::testing::Test, public tbs::testsupport::WriteFixture {
protected:
    VideoTrackWritingTest() {
        NewSequence();
        project.MediaClip(u"Picture", 10.0, 2, true);
        // File index 7 is the only one with a master clip here, so a clip with another index can't
        // be placed.
        context->masterClips[7] = BE::model::Ref<BE::IMasterClip>(project.MasterClipImpl(u"Picture"));
    }
    // Positions are in frames at 48 kHz, so each clip lasts 1 s and a start of 96000 means 2 s.
    void AddClip(uint32_t index, uint32_t file, int64_t start) {
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(session.VideoTrack().GetClip(index));
        clip->SetFileIndex(file);
        clip->SetStart(start);
        clip->SetDuration(48000);
    }
    int Write() {
        tbsdk::InterfacePtr<tbses::IQueryVideoTrack> track(session.Query()->GetVideoTrack(0));
        return WriteVideoTracks(track, context, sequence, sequence->GetVideoTrackGroup());
    }
    // Gives the live list, so it shows what Write added. The sequence must already have a video
    // group, since the result of FindGroup is used unchecked.
    std::vector<std::shared_ptr<BE::model::TrackImpl>>& Tracks() const {
        return SequenceImpl()->FindGroup(BE::kMediaType_Video)->tracks;
    }
};

TEST_F(VideoTrackWritingTest, ATrackWithTheSessionTracksPropertiesAndItsClips) {
    session.VideoTrack().SetName(u"Picture track");
    session.VideoTrack().SetTargeted(true);
    AddClip(0, 7, 0);
    AddClip(1, 7, 96000);
    ASSERT_EQ(Write(), 0);
    ASSERT_EQ(Tracks().size(), 1u);
    auto track = BE::model::Ref<BE::ITrack>(Tracks()[0]);
    EXPECT_EQ(GetTrackName(track), u"Picture track");
    EXPECT_TRUE(IsTrackTargeted(track));
    ASSERT_EQ(Tracks()[0]->items.size(), 2u);
    // 96000 frames x 5292000 ticks = 508032000000 ticks, or 2 s.
    EXPECT_EQ(Tracks()[0]->items[1]->start, TickTime(96000 * (TickTime::kTicksPerSecond / 48000)));
}

TEST_F(VideoTrackWritingTest, TheWriteStopsAtTheFirstClipThatCannotBeWrittenAndKeepsTheTrack) {
    AddClip(0, 7, 0);
    AddClip(1, 99, 96000);  // no master clip for file 99
    AddClip(2, 7, 192000);
    EXPECT_EQ(Write(), 1) << "the clip of file 99 has no master clip to place";
    ASSERT_EQ(Tracks().size(), 1u);
    // Clip 0 stays although the answer is 1, and clip 2 is not tried although its file is known. A
    // caller that gets 1 may thus hold a partly filled track.
    EXPECT_EQ(Tracks()[0]->items.size(), 1u);
}

// 48 kHz frames are 5292000 ticks: a start of 2e12 frames is 1.06e19 ticks, past INT64_MAX
// (9.22e18). The clip is left out with a warning naming it, and the next clip is written.
TEST_F(VideoTrackWritingTest, AClipWhoseStartLeavesTheTimeRangeIsSkippedWithAWarning) {
    AddClip(0, 7, 0);
    AddClip(1, 7, 2'000'000'000'000);
    // The name is set because the warning has to quote it.
    tbsdk::InterfacePtr<tbses::IEditVideoClip>(session.VideoTrack().GetClip(1))->SetName(u"Far");
    AddClip(2, 7, 960000);
    ASSERT_EQ(Write(), 0);
    ASSERT_EQ(Tracks()[0]->items.size(), 2u);
    EXPECT_EQ(Tracks()[0]->items[1]->start, TickTime(960000 * (TickTime::kTicksPerSecond / 48000)));
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{u"Clip \"Far\" lies beyond the times a sequence can "
                                                           u"hold and was left out."}));
}

TEST_F(VideoTrackWritingTest, MissingInputsAnswer2AndATrackTheGroupRefusesAnswers1) {
    tbsdk::InterfacePtr<tbses::IQueryVideoTrack> track(session.Query()->GetVideoTrack(0));
    EXPECT_EQ(WriteVideoTracks({}, context, sequence, sequence->GetVideoTrackGroup()), 2);
    EXPECT_EQ(WriteVideoTracks(track, context, {}, sequence->GetVideoTrackGroup()), 2);
    EXPECT_EQ(WriteVideoTracks(track, context, sequence, {}), 2);
    EXPECT_TRUE(AddVideoClipTrack(track, sequence->GetVideoFrameRate(), {}).IsEmpty());
    // Makes the action of adding a track fail. The session has no clips in this test, so the 1 can
    // come only from the refused track.
    BE::testing::SetActionResult("BE.AddTrack", -1);
    EXPECT_EQ(Write(), 1);
    // The forced result would otherwise stay in force for whatever runs next in this process.
    BE::testing::ResetExecutorControls();
    EXPECT_TRUE(Tracks().empty());
}

}  // namespace

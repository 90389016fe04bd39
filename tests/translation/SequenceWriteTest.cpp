/*
 * Runs CreateSequence and WriteSequence against an in-memory session and checks the back-end
 * sequence they build. CreateSequence fills the context with the ticks per sample and the
 * sequence, and hands back a master clip whose content is that sequence; WriteSequence goes on to
 * add it to a project. Table-driven tests take a fresh fixture for each case, because the context
 * keeps the results of the call before. The return codes matter throughout: 0 is done, 1 means the
 * project did not take the sequence, 2 means a missing input or sample rate.
 */
#include <gtest/gtest.h>

#include <limits>

#include <tbs/project/SequenceWrite.h>

#include "be/Action.h"
#include "frame/StaticConstants.h"
#include "support/WorkerRun.h"
#include "support/WriteSessionFixture.h"
#include "translation/BackendAccess.h"

namespace {

using namespace tbs::project;
using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::AddSessionClip;
using tbs::testsupport::AddSessionTrack;

// Ticks in one sample at 48000 Hz: 254016000000 / 48000 = 5292000. It converts correctly only for
// sessions running at that rate.
constexpr int64_t kFrame = TickTime::kTicksPerSecond / 48000;

class SequenceWriteTest : public ::testing::Test, public tbs::testsupport::WriteFixture {
protected:
    int Create() { return CreateSequence(session.Query(), context, masterClip); }
    // Reaches the model object behind the interface, so that a test can look at groups, tracks and
    // items directly. Call it only after a sequence was created.
    std::shared_ptr<BE::model::SequenceImpl> Built() const {
        return BE::model::ImplOf<BE::model::SequenceImpl>(context->sequence);
    }
    std::optional<TickTime> Time(const PropertyKey& key) const {
        TickTime time;
        if (!GetTickTimeProperty(Query<BE::IProperties>(context->sequence), key, time)) return std::nullopt;
        return time;
    }

    // Receives the result of Create(), and has to stay empty when creation fails.
    InterfaceRef<BE::IMasterClip> masterClip;
};

TEST_F(SequenceWriteTest, TheSampleRateGivesTheFrameDuration) {
    // Each expected value is 254016000000 ticks per second divided by the rate, for example
    // 254016000000 / 44100 = 5760000. All four divide without a remainder, so the comparison can
    // be exact.
    const std::pair<uint32_t, int64_t> cases[] = {
        {48000, 5292000}, {44100, 5760000}, {96000, 2646000}, {22050, 11520000}};
    for (const auto& [rate, ticks] : cases) {
        tbs::testsupport::WriteFixture fresh;
        fresh.session.SetSampleRate(rate);
        InterfaceRef<BE::IMasterClip> made;
        ASSERT_EQ(CreateSequence(fresh.session.Query(), fresh.context, made), 0) << rate;
        EXPECT_EQ(fresh.context->ticksPerFrame, ticks);
        EXPECT_EQ(fresh.context->sequence->GetAudioFrameRate(), TickTime(ticks));
        EXPECT_FALSE(made.IsEmpty());
    }
}

// Without a sample rate no session time can be placed: nothing is built.
TEST_F(SequenceWriteTest, ASessionWithoutSampleRateBuildsNothing) {
    session.SetSampleRate(0);
    // With a track present, the refusal can only come from the missing rate and not from an empty
    // session.
    AddSessionTrack(session, 1, 1, 2);
    EXPECT_EQ(Create(), 2);
    // The context is written even on failure: a rate of 0 leaves the largest int64_t as the frame
    // duration, so a caller has to go by the return code and not by this field.
    EXPECT_EQ(context->ticksPerFrame, std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(context->sequence.IsEmpty());
    EXPECT_TRUE(masterClip.IsEmpty());
    // An empty session reference gives the same code as a missing sample rate.
    EXPECT_EQ(CreateSequence({}, context, masterClip), 2);
}

// Without a video clip to copy from, or without any video track at all: the default format
// and one empty track of each media.
TEST(SequenceWrite, ASessionWithoutClipsGetsTheDefaultFormatAndOneTrackOfEach) {
    for (const bool videoTrack : {true, false}) {
        SCOPED_TRACE(videoTrack ? "empty video track" : "no video track");
        tbs::testsupport::WriteFixture f;
        // The flag is inverted: the first pass keeps the video track, the second hides it. Both
        // must end in the same defaults.
        tbses::testing::HideVideoTrack(f.session, !videoTrack);
        f.session.SetName(u"Session");
        InterfaceRef<BE::IMasterClip> masterClip;
        ASSERT_EQ(CreateSequence(f.session.Query(), f.context, masterClip), 0);
        auto sequence = BE::model::ImplOf<BE::model::SequenceImpl>(f.context->sequence);
        EXPECT_EQ(sequence->GetName(), u"Session");
        // 25 frames per second: 254016000000 / 25 = 10160640000 ticks per frame.
        EXPECT_EQ(sequence->GetVideoFrameRate(), TickTime(10160640000));
        EXPECT_EQ(sequence->GetFrameRect(), (qelcore::geom::RectT<int>{0, 0, 720, 576}));
        auto video = Query<BE::IVideoTrackGroup>(sequence->GetVideoTrackGroup());
        EXPECT_EQ(video->GetPixelAspectRatio(), qelmediatypes::kPixelAspectRatio_DVPAL);
        EXPECT_EQ(video->GetFieldType(), 0);
        EXPECT_EQ(sequence->GetVideoTrackGroup()->GetTrackCount(), 1u);
        auto audio = sequence->FindGroup(BE::kMediaType_Audio);
        ASSERT_EQ(audio->tracks.size(), 1u);
        EXPECT_EQ(audio->tracks[0]->layout, qelmediatypes::CreateStereoChannelLayout());
        EXPECT_FALSE(sequence->GetDataTrackGroup().IsEmpty());
        // Compares the shared objects themselves, so the master clip must hold this very sequence
        // and not an equal copy.
        EXPECT_EQ(Query<BE::ISequenceContent>(masterClip->GetContent())->GetSequence().GetShared(),
                  f.context->sequence.GetShared());
    }
}

TEST_F(SequenceWriteTest, TheFirstVideoClipGivesTheVideoFormat) {
    // Expected frame ticks are 254016000000 * denominator / numerator. For 30000/1001 that is
    // 8467200 * 1001 = 8475667200, with no rounding. Field orders 1 and 2 carry over as they are,
    // while 7 comes out as -1, which differs from the 0 of a session without clips.
    struct Case {
        int64_t numerator, denominator;
        uint32_t fieldOrder;
        int64_t frameTicks;
        int32_t fieldType;
    } cases[] = {{30000, 1001, 1, 8475667200, 1}, {25, 1, 2, 10160640000, 2}, {24, 1, 7, 10584000000, -1}};
    for (const auto& c : cases) {
        tbs::testsupport::WriteFixture fresh;
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(fresh.session.VideoTrack().GetClip(0));
        tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
        settings->SetFrameRate(c.numerator, c.denominator);
        settings->SetFrameSize(1920, 1080);
        settings->SetFieldOrder(int32_t(c.fieldOrder));
        settings->SetPixelAspect(1, 1);
        // File index 5 is the key under which the master clip is stored in the context below; the
        // two numbers must agree for the clip to find its media.
        clip->SetFileIndex(5);
        clip->SetDuration(48000);
        fresh.context->masterClips[5] = fresh.project.MediaClip(u"Picture", 10.0, 2, true);
        InterfaceRef<BE::IMasterClip> made;
        ASSERT_EQ(CreateSequence(fresh.session.Query(), fresh.context, made), 0) << c.numerator;
        auto sequence = fresh.context->sequence;
        EXPECT_EQ(sequence->GetVideoFrameRate(), TickTime(c.frameTicks)) << c.numerator;
        EXPECT_EQ(sequence->GetFieldType(), c.fieldType) << c.numerator;
        EXPECT_EQ(sequence->GetFrameRect(), (qelcore::geom::RectT<int>{0, 0, 1920, 1080}));
        EXPECT_EQ(Query<BE::IVideoTrackGroup>(sequence->GetVideoTrackGroup())->GetPixelAspectRatio(),
                  qelmediatypes::kPixelAspectRatio_Square);
    }
}

TEST_F(SequenceWriteTest, ChannelCodesWithoutATypeOfTheirOwnGiveAMultichannelGroup) {
    // 100 with 101 gives stereo and 102 alone gives mono. One unknown code is enough to turn the
    // whole list into a multichannel layout, which still keeps the channel count of 2.
    const std::pair<std::vector<uint32_t>, qelmediatypes::AudioChannelLayout> cases[] = {
        {{100, 101}, qelmediatypes::CreateStereoChannelLayout()},
        {{102}, qelmediatypes::CreateMonoChannelLayout()},
        {{100, 999}, qelmediatypes::CreateMultichannelChannelLayout(2)},  // 999 is no code: 0
    };
    for (const auto& [codes, layout] : cases) {
        tbs::testsupport::WriteFixture fresh;
        fresh.session.SetChannelCodes(codes);
        InterfaceRef<BE::IMasterClip> made;
        ASSERT_EQ(CreateSequence(fresh.session.Query(), fresh.context, made), 0);
        EXPECT_EQ(
            Query<BE::IAudioTrackGroup>(fresh.context->sequence->GetAudioTrackGroup())->GetChannelLayout(),
            layout)
            << codes.size();
    }
}

TEST_F(SequenceWriteTest, SelectionZeroPointAndMetadataBecomeSequenceProperties) {
    // Times are in samples; nullopt means the property must be absent, not 0. A selection of 100
    // with length 50 gives in point 100, out point 150 and the current time 500 as edit line. With
    // length 0 there are no in and out points and the start, 100, becomes the edit line. If the
    // start is 0 too, no edit line is written, even though the current time is 500.
    struct Case {
        int64_t start, length, current, zero;
        const char16_t* metadata;
        std::optional<int64_t> in, out, edit, zeroPoint;
        bool hasMetadata;
    } cases[] = {
        {100, 0, 500, 0, u"", std::nullopt, std::nullopt, 100, std::nullopt, false},
        {100, 50, 500, 48, u"<x:xmpmeta/>", 100, 150, 500, 48, true},
        {0, 0, 500, 0, nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        tbs::testsupport::WriteFixture fresh;
        auto edit = fresh.session.Edit();
        edit->SetSelection(c.start, c.length);
        edit->SetCurrentTime(c.current);
        edit->SetZeroPoint(c.zero);
        // A null entry leaves the metadata unset, while an empty string is set explicitly. Both
        // must end without a metadata property.
        if (c.metadata) edit->SetMetadata(c.metadata);
        InterfaceRef<BE::IMasterClip> made;
        ASSERT_EQ(CreateSequence(fresh.session.Query(), fresh.context, made), 0);
        auto properties = Query<BE::IProperties>(fresh.context->sequence);
        const auto time = [&](const PropertyKey& key) -> std::optional<int64_t> {
            TickTime value;
            if (!GetTickTimeProperty(properties, key, value)) return std::nullopt;
            // Turns ticks back into the samples used in the table: 793800000 / 5292000 = 150.
            return value.GetTicks() / kFrame;
        };
        EXPECT_EQ(time(tbs::constants::kInPoint), c.in) << c.start << "/" << c.length;
        EXPECT_EQ(time(tbs::constants::kOutPoint), c.out) << c.start << "/" << c.length;
        EXPECT_EQ(time(tbs::constants::kEditLine), c.edit) << c.start << "/" << c.length;
        EXPECT_EQ(time(tbs::constants::kZeroPoint), c.zeroPoint) << c.start << "/" << c.length;
        UTF16String metadata;
        EXPECT_EQ(GetStringProperty(properties, tbs::constants::kSeqMetadata, metadata), c.hasMetadata);
        if (c.hasMetadata) {
            EXPECT_EQ(metadata, c.metadata);
        }
    }
}

TEST_F(SequenceWriteTest, WriteSequenceAddsOneClipItemOfTheSequenceAtTheRoot) {
    File(1);
    AddSessionTrack(session, 1, 1, 2, u"Dialogue");
    AddSessionClip(session, 1, 0, {.file = 1, .start = 480, .length = 4800});
    auto target = project.Project();
    // The root may already hold items from the set-up, so the test measures growth instead of an
    // absolute count.
    const size_t before = project.Impl()->GetRoot()->Children().size();
    ASSERT_EQ(WriteSequence(session.Query(), context, target), 0);
    ASSERT_EQ(project.Impl()->GetRoot()->Children().size(), before + 1);
    // The new item is expected last among the root's children; the query fails if it is not a clip
    // item.
    auto item = Query<BE::IClipProjectItem>(
        BE::model::Ref<BE::IProjectItem>(project.Impl()->GetRoot()->Children().back()));
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_EQ(Query<BE::ISequenceContent>(item->GetMasterClip()->GetContent())->GetSequence().GetShared(),
              context->sequence.GetShared());
    // The project must also list the sequence itself, once, and as the same object the context
    // holds.
    const auto sequences = target->GetSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0].GetShared(), context->sequence.GetShared());
    EXPECT_EQ(Built()->FindGroup(BE::kMediaType_Audio)->tracks.at(0)->items.size(), 1u);

    InterfaceRef<BE::IProject> none;
    // An empty project and an empty session are both answered with 2, which keeps bad input apart
    // from the 1 of a project that did not take the sequence.
    EXPECT_EQ(WriteSequence(session.Query(), context, none), 2);
    EXPECT_EQ(WriteSequence({}, context, target), 2);
}

// A sequence that could not be added to the project is reported, never as done.
TEST_F(SequenceWriteTest, WriteSequenceAnswers1WhenTheProjectDoesNotTakeTheSequence) {
    auto target = project.Project();
    // Forces the action that adds items to report failure. The reset follows right after the call,
    // so that the second half of the test meets a working executor.
    BE::testing::SetActionResult("BE.AddItems", -1);
    EXPECT_EQ(WriteSequence(session.Query(), context, target), 1);
    BE::testing::ResetExecutorControls();
    // The sequence is built before the project is asked, so it stays in the context after a failed
    // add. A filled context is therefore no sign of success.
    EXPECT_FALSE(context->sequence.IsEmpty());
    EXPECT_TRUE(target->GetSequences().empty());

    // A project that refuses the selection at its root (here: it also holds the root itself).
    const auto selectionWith = [](InterfaceRef<BE::IProjectItem> extra) {
        // Makes a factory for the class registry. The inner lambda captures the reference by value
        // because it runs later, when the write asks for a selection. An empty reference yields an
        // ordinary selection.
        return [extra] {
            auto selection = qelcore::classref::MakeObject<BE::model::SelectionImpl>();
            if (extra) selection->Add(extra, true);
            return InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
                BE::model::Ref<BE::IProjectItemSelection>(selection));
        };
    };
    qelcore::classref::RegisterClass(BE::ids::kProjectItemSelectionClassID, selectionWith(project.Root()));
    // The result is kept and the ordinary factory registered again before anything is checked, so
    // the altered selection does not reach later tests.
    const int refused = WriteSequence(session.Query(), context, target);
    qelcore::classref::RegisterClass(BE::ids::kProjectItemSelectionClassID, selectionWith({}));
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(target->GetSequences().empty());
}

// The write from a worker: every back-end action is posted to the main thread and runs there.
TEST_F(SequenceWriteTest, AWriteFromAWorkerRunsEveryActionOnTheMainThread) {
    File(1);
    AddSessionTrack(session, 1, 1, 2, u"A").SetOutput(2);
    AddSessionTrack(session, 2, 2, 2, u"Bus");
    AddSessionClip(session, 1, 0, {.file = 1, .start = 0, .length = 4800});
    auto target = project.Project();
    // Set-up edits were recorded as well; only entries from this position on belong to the write
    // under test.
    const size_t before = BE::testing::GetEditRecord().size();
    // This thread has to keep pumping messages while the worker writes, since the actions are
    // posted to it and run from its queue.
    const int result = tbs::testsupport::RunOnWorkerWhilePumping(
        [&] { return WriteSequence(session.Query(), context, target); });
    ASSERT_EQ(result, 0);
    const auto record = BE::testing::GetEditRecord();
    // Requires at least six new entries, so the loop below cannot pass merely because nothing was
    // recorded.
    ASSERT_GT(record.size(), before + 5);
    for (size_t i = before; i < record.size(); ++i) {
        // Property and parameter writes are left out of the thread check. rfind with position 0
        // tests whether the kind begins with the prefix.
        if (record[i].kind.rfind("BE.Property", 0) == 0 || record[i].kind == "BE.Param.SetValue") continue;
        EXPECT_TRUE(record[i].mainThread) << record[i].kind;
    }
    EXPECT_EQ(target->GetSequences().size(), 1u);
}

}  // namespace

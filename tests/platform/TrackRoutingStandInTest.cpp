#include <gtest/gtest.h>

#include "be/Action.h"
#include "qelmediatypes/MediaTypes.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

TEST(TrackRoutingStandIn, SubmixesAndMasterBesideTheGroupsTracks) {
    // OutputTo counts the audio tracks in the order they were added, submixes and master included:
    // 0 is A1, 1 is Sub, 2 is the unnamed submix and 3 is Mix. OutputTo(0, 1) thus sends A1 to
    // Sub, and OutputTo(1, 3) sends Sub to Mix.
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S")
                        .AudioTrack(u"A1", {})
                        .SubmixTrack(u"Sub", qelmediatypes::CreateMonoChannelLayout())
                        .SubmixTrack(u"")
                        .MasterTrack(u"Mix", qelmediatypes::CreateMultichannelChannelLayout(4))
                        .OutputTo(0, 1)
                        .OutputTo(1, 3)
                        .Outputs(0, {{0, {0, 1}}, {1, {}}});
    auto group = sequence.Build()->GetAudioTrackGroup();
    auto audioGroup = Query<BE::IAudioTrackGroup>(group);
    // The builder's numbering does not carry over to the group: its track list holds A1 alone, and
    // the others are reached by their own getters.
    EXPECT_EQ(group->GetTrackCount(), 1u) << "submixes and the master are not among the tracks";
    EXPECT_EQ(audioGroup->GetMasterChannelType(), 3);
    EXPECT_EQ(audioGroup->GetMasterChannelCount(), 4);
    EXPECT_EQ(audioGroup->GetMasterChannelValue(), 4u) << "the channel count until a value is set";

    const auto submixes = audioGroup->GetSubmixTracks();
    ASSERT_EQ(submixes.size(), 2u);
    auto master = audioGroup->GetMasterTrack();
    ASSERT_FALSE(master.IsEmpty());
    // The kind tells the two apart, 2 for a submix and 3 for the master. The channel type is
    // separate: mono reads 0 here, the multichannel master 3.
    EXPECT_EQ(Query<BE::IAudioTrack>(submixes[0])->GetTrackKind(), 2);
    EXPECT_EQ(Query<BE::IAudioTrack>(submixes[0])->GetChannelType(), 0);
    EXPECT_EQ(Query<BE::IAudioTrack>(master)->GetTrackKind(), 3);
    EXPECT_EQ(submixes[1]->GetIndex(), 1u) << "a submix is numbered among the submixes";

    auto first = group->GetTrack(0);
    const std::set<uint32_t> ids = {first->GetID(), submixes[0]->GetID(), submixes[1]->GetID(),
                                    master->GetID()};
    // A set drops duplicates, so four entries mean four different ids across tracks, submixes and
    // master.
    EXPECT_EQ(ids.size(), 4u) << "track ids are unique in the sequence";
    EXPECT_EQ(Query<BE::IAudioTrack>(first)->GetOutputTrackID(), submixes[0]->GetID());
    EXPECT_EQ(Query<BE::IAudioTrack>(submixes[0])->GetOutputTrackID(), master->GetID());
    // An output id of 0 means that the track feeds no other track; the master ends the chain.
    EXPECT_EQ(Query<BE::IAudioTrack>(master)->GetOutputTrackID(), 0u);

    // A channel fans out to a set of outputs; an empty set leaves it unrouted.
    const std::map<uint32_t, std::set<uint32_t>> fanOut = {{0, {0, 1}}, {1, {}}};
    EXPECT_EQ(Query<BE::IAudioTrack>(first)->GetOutputAssignment(), fanOut);
    // Sub was given no assignment, so it gets the default in which its one channel goes to the
    // output of the same number.
    const std::map<uint32_t, std::set<uint32_t>> identity = {{0, {0}}};
    EXPECT_EQ(Query<BE::IAudioTrack>(submixes[0])->GetOutputAssignment(), identity);
}

TEST(TrackRoutingStandIn, ModeStatesAndSwitch) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {}).VideoTrack(u"V1", {});
    auto project = builder.Project();
    auto track = Query<BE::IAudioTrack>(sequence.Build()->GetAudioTrackGroup()->GetTrack(0));
    EXPECT_TRUE(track->GetState(0));
    EXPECT_TRUE(track->GetState(1));
    EXPECT_FALSE(track->GetState(2));
    // Written behind the interface, after track was obtained; the next read must see it, so the
    // interface may not work on a copy.
    sequence.AudioTrackImpl(0)->states[1] = false;
    EXPECT_FALSE(track->GetState(1));

    EXPECT_EQ(track->GetTrackMode(), 0);
    // A mode out of range yields an empty action, not one that fails later. 4 is accepted below
    // and 5 is not.
    EXPECT_TRUE(track->CreateSetTrackModeAction(5).IsEmpty());
    EXPECT_TRUE(track->CreateSetTrackModeAction(-1).IsEmpty());
    // Building leaves its own changes behind. The dirty flag is cleared here so that the check at
    // the end shows the effect of the action.
    builder.Clean();
    auto action = track->CreateSetTrackModeAction(4);
    ASSERT_FALSE(action.IsEmpty());
    EXPECT_EQ(track->GetTrackMode(), 0) << "nothing changes until the action runs";
    InterfaceRef<BE::UnknownBase> out;
    // Execute answers 0 on success. The project itself serves as the executor.
    EXPECT_EQ(Query<BE::IExecutor>(project)->Execute(action, out), 0);
    EXPECT_EQ(track->GetTrackMode(), 4);
    EXPECT_TRUE(project->IsDirty());

    auto video = sequence.Build()->GetVideoTrackGroup()->GetTrack(0);
    EXPECT_TRUE(video->GetSwitch());
    sequence.Impl()->FindGroup(BE::kMediaType_Video)->tracks[0]->switchOn = false;
    EXPECT_FALSE(video->GetSwitch());
}

TEST(TimeDisplayRates, TimecodesCountInTheirRateOthersInTheGivenOne) {
    using qelmediatypes::FrameRate;
    using qelmediatypes::TimeDisplay;
    const FrameRate given(1234567);
    // The given rate equals none of the fixed ones, so each row shows which source was used. Types
    // 100 to 108 and 110 have their own ticks per frame; the rest, including the unknown 999, take
    // the caller's value.
    const struct {
        int32_t type;
        int64_t ticks;
    } rows[] = {
        {100, 10584000000}, {101, 10160640000}, {102, 8475667200}, {103, 8475667200}, {104, 8467200000},
        {105, 5080320000},  {106, 4237833600},  {107, 4237833600}, {108, 4233600000}, {110, 10594584000},
        {111, 1234567},     {112, 1234567},     {200, 1234567},    {201, 1234567},    {999, 1234567},
    };
    for (const auto& row : rows)
        EXPECT_EQ(qelmediatypes::GetFrameRateForTimeDisplay(TimeDisplay(row.type), given).GetTicks(),
                  row.ticks)
            << row.type;

    // An override wins over the rate passed in: type 200 answers 42 instead of 1234567.
    qelmediatypes::testing::SetFrameRateForTimeDisplay(TimeDisplay(200), FrameRate(42));
    EXPECT_EQ(qelmediatypes::GetFrameRateForTimeDisplay(TimeDisplay(200), given).GetTicks(), 42);
    // The override is held outside this test, so it has to be removed or later lookups of type 200
    // would keep answering 42.
    qelmediatypes::testing::ResetTimeDisplayRates();
    EXPECT_EQ(qelmediatypes::GetFrameRateForTimeDisplay(TimeDisplay(200), given).GetTicks(), 1234567);
}

}  // namespace

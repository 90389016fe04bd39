/*
 * Builds sequences from nothing with SequenceBuilder and checks their audio side and their way
 * into a project. Build makes the sequence, factories make tracks that stand alone, and actions
 * from the editor, the group or the panner join and change them. RunAction folds both kinds of
 * refusal, no action and a failing one, into a negative number. The last test gives a sequence a
 * master clip and adds that clip's project item, which brings the sequence along.
 */
#include <gtest/gtest.h>

#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "be/model/Change.h"
#include "be/model/SequenceModel.h"
#include "qelcore/ClassRegistry.h"
#include "support/ProjectBuilder.h"

// What a new sequence is made with: groups by channel type with their master, tracks and
// submixes added by actions, outputs, channel maps and the sequence's own master clip.
namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

// The rate is given as the length of one frame in ticks, here one sample at 48000 per second.
const qelmediatypes::FrameRate kAudioRate(TickTime::kTicksPerSecond / 48000);

// A sequence comes back even if the group could not be made; the first test then finds its audio
// group empty.
InterfaceRef<BE::ISequence> Build(int32_t channelType, uint32_t channels) {
    BE::SequenceFactory::SequenceBuilder builder(u"New", false);
    builder.CreateAudioTrackGroup(kAudioRate, channelType, channels, {});
    return builder.Build();
}

int RunAction(const InterfaceRef<BE::IAction>& action) {
    // The fixed -100 stands for an action that was never created, so a test with EXPECT_LT accepts
    // a refusal at either step, and one with ASSERT_EQ to 0 stops at both.
    return action ? BE::model::ExecuteAction(action) : -100;
}

TEST(SequenceWriteStandInTest, AudioGroupsByChannelTypeHaveTheirMaster) {
    struct Case {
        int32_t type;
        uint32_t count;
        size_t channels;  // 0: no group
    } cases[] = {{0, 1, 1}, {1, 2, 2}, {2, 6, 6}, {3, 4, 4}, {3, 0, 0}, {7, 2, 0}};
    // The rows with type 3 show that the count decides there: 4 gives four channels and 0 gives no
    // group. Type 7 gives no group even with a count of 2.
    for (const auto& c : cases) {
        auto group = Query<BE::IAudioTrackGroup>(Build(c.type, c.count)->GetAudioTrackGroup());
        if (c.channels == 0) {
            EXPECT_TRUE(group.IsEmpty()) << c.type;
            // An empty group must not be dereferenced by the checks that follow.
            continue;
        }
        ASSERT_FALSE(group.IsEmpty()) << c.type;
        EXPECT_EQ(size_t(group->GetMasterChannelCount()), c.channels);
        auto master = Query<BE::IAudioTrack>(group->GetMasterTrack());
        ASSERT_FALSE(master.IsEmpty());
        EXPECT_EQ(master->GetTrackKind(), 3);
        EXPECT_FALSE(master->GetVolumeComponent().IsEmpty());
        EXPECT_FALSE(master->GetTrackComponent().IsEmpty());
    }
}

TEST(SequenceWriteStandInTest, OutputsGoOnlyToSubmixesAndTheMaster) {
    auto sequence = Build(1, 2);
    auto group = Query<BE::IAudioTrackGroup>(sequence->GetAudioTrackGroup());
    // The tracks belong to no sequence yet; the add actions below put them into it.
    auto clipTrack =
        BE::TrackFactory::CreateAudioClipTrack(qelmediatypes::CreateStereoChannelLayout(), 2, kAudioRate, {});
    auto otherClipTrack =
        BE::TrackFactory::CreateAudioClipTrack(qelmediatypes::CreateMonoChannelLayout(), 2, kAudioRate, {});
    auto bus =
        BE::TrackFactory::CreateAudioMixTrack(qelmediatypes::CreateStereoChannelLayout(), kAudioRate, {});
    auto editor = Query<BE::ISequenceEditor>(sequence);
    ASSERT_EQ(RunAction(editor->CreateAddTrackAction(clipTrack)), 0);
    ASSERT_EQ(RunAction(editor->CreateAddTrackAction(otherClipTrack)), 0);
    // Refused when the action is asked for, so the result is tested for being empty instead of
    // being run.
    EXPECT_TRUE(group->CreateAddMixTrackAction(clipTrack).IsEmpty()) << "a clip track is no submix";
    ASSERT_EQ(RunAction(group->CreateAddMixTrackAction(bus)), 0);
    ASSERT_EQ(group->GetSubmixTracks().size(), 1u);

    // Outputs are named by track id, not by a reference to the track.
    const uint32_t busId = bus->GetID();
    // Both tracks are in the sequence, so the refusal comes from the target being a clip track.
    EXPECT_LT(RunAction(group->CreateSetTrackOutputAction(clipTrack, otherClipTrack->GetID())), 0);
    EXPECT_LT(RunAction(group->CreateSetTrackOutputAction(bus, busId)), 0) << "not to itself";
    // Builds the route from the clip track through the bus to the master. Both steps must hold
    // together: setting the bus's output leaves that of the clip track as it was.
    ASSERT_EQ(RunAction(group->CreateSetTrackOutputAction(clipTrack, busId)), 0);
    ASSERT_EQ(RunAction(group->CreateSetTrackOutputAction(bus, group->GetMasterTrack()->GetID())), 0);
    EXPECT_EQ(Query<BE::IAudioTrack>(clipTrack)->GetOutputTrackID(), busId);
    EXPECT_EQ(Query<BE::IAudioTrack>(bus)->GetOutputTrackID(), group->GetMasterTrack()->GetID());

    // Clears state 0 and leaves state 1 on, so the two states are independent.
    ASSERT_EQ(RunAction(group->CreateSetTrackStateAction(clipTrack, false)), 0);
    EXPECT_FALSE(Query<BE::IAudioTrack>(clipTrack)->GetState(0));
    EXPECT_TRUE(Query<BE::IAudioTrack>(clipTrack)->GetState(1));
}

TEST(SequenceWriteStandInTest, ChannelMapsFanOutAndRefuseChannelsTheTrackLacks) {
    auto sequence = Build(1, 2);
    auto track =
        BE::TrackFactory::CreateAudioClipTrack(qelmediatypes::CreateStereoChannelLayout(), 2, kAudioRate, {});
    ASSERT_EQ(RunAction(Query<BE::ISequenceEditor>(sequence)->CreateAddTrackAction(track)), 0);
    auto audio = Query<BE::IAudioTrack>(track);
    // The map is set through the track's panner but read back from the track as its output
    // assignment.
    auto panProcessor = Query<BE::IDirectAudioPanProcessor>(audio->GetPannerComponent());
    ASSERT_FALSE(panProcessor.IsEmpty());
    // A stereo track has channels 0 and 1, so a map with source channel 2 is refused.
    EXPECT_LT(RunAction(panProcessor->CreateSetChannelMapAction({{2, {0}}})), 0);
    // Channel 0 goes to both outputs and channel 1 to none. The empty set must be kept as an entry
    // of its own: leaving channel 1 out would be a different map.
    ASSERT_EQ(RunAction(panProcessor->CreateSetChannelMapAction({{0, {0, 1}}, {1, {}}})), 0);
    EXPECT_EQ(audio->GetOutputAssignment(), (std::map<uint32_t, std::set<uint32_t>>{{0, {0, 1}}, {1, {}}}));
}

TEST(SequenceWriteStandInTest, ASequencesMasterClipBringsItIntoTheProject) {
    tbs::testsupport::ProjectBuilder project;
    // Made apart from the project, which is why the single sequence found at the end must have
    // come in with the master clip.
    auto sequence = Build(1, 2);
    auto masterClip = BE::MasterClipFactory::CreateMasterClip(sequence, {}, true);
    ASSERT_FALSE(masterClip.IsEmpty());
    EXPECT_FALSE(Query<BE::ISequenceContent>(masterClip->GetContent()).IsEmpty());
    EXPECT_TRUE(masterClip->HasMedia(BE::kMediaType_Audio));
    auto item = BE::ProjectItemFactory::CreateClipProjectItem(masterClip, false);
    auto selection =
        qelcore::classref::CreateInstance<BE::IProjectItemSelection>(BE::ids::kProjectItemSelectionClassID);
    // The add action takes a selection, so the one item has to be wrapped in it first.
    selection->Add(item, true);
    auto root = Query<BE::IProjectItemContainer>(project.Root());
    ASSERT_EQ(RunAction(project.Project()->CreateAddAction(selection, root, true)), 0);
    const auto sequences = project.Project()->GetSequences();
    ASSERT_EQ(sequences.size(), 1u);
    // Compares the objects themselves: the project must hold this very sequence and not a copy.
    EXPECT_EQ(sequences[0].GetShared(), sequence.GetShared());
    EXPECT_EQ(Query<BE::INode>(sequence)->GetProject().GetShared(), project.Project().GetShared());
}

}  // namespace

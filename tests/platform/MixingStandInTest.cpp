/*
 * Tests the audio mixing side of the project model: panners, faders, sends and clip gain. A
 * builder sets up a small project with one clip on an audio and a video track, and the tests then
 * reach the model through interface queries, as client code would. Changes are made through
 * parameter editors or by executing actions, and are read back through a fresh query to show that
 * they landed in the model and not in a temporary object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "be/AudioMixing.h"
#include "be/Properties.h"
#include "be/SequenceEditing.h"
#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelcore::classref::UnknownBase;
using qelcore::utility::ImmutableString;
using tbs::testsupport::ProjectBuilder;

// The members depend on each other in the order they are declared: the builder needs the temporary
// directory, the sequence needs the builder, and the track comes from the built sequence.
// Reordering them would use a member before it is constructed.
class MixingStandInTest : public ::testing::Test {
protected:
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("mixing.sproj")};
    tbs::testsupport::SequenceBuilder sequence = [this] {
        builder.MediaClip(u"A", 10);
        auto s = builder.Sequence(u"Mix");
        s.AudioTrack(u"A1", {{u"A", 0, 5}});
        s.VideoTrack(u"V1", {{u"A", 0, 5}});
        return s;
    }();
    InterfaceRef<BE::IAudioTrack> track = Query<BE::IAudioTrack>(sequence.Build()->GetAudioTrackGroup()->GetTrack(0));
};

TEST_F(MixingStandInTest, TracksAndAudioItemsKeepOnePannerEach) {
    // The panner is set after the fixture has already fetched the track, so the track must look it
    // up when asked and not keep what it saw at the start.
    sequence.Panner(0, "MonoTo51PanProcessor",
                    {builder.FloatParam(0.5f), builder.FloatParam(0.5f), builder.FloatParam(1.0f), builder.FloatParam(0.0f)});
    const auto first = Query<BE::IComponent>(track->GetPannerComponent());
    const auto second = Query<BE::IComponent>(track->GetPannerComponent());
    ASSERT_FALSE(first.IsEmpty());
    // Identity matters because edits are made on the returned object. A new panner for each
    // request would lose them.
    EXPECT_EQ(first.Get(), second.Get()) << "the same panner every time";
    EXPECT_EQ(first->GetParamCount(), 4u);
    EXPECT_EQ(Query<BE::ISerializeable>(first)->GetClassID(), ImmutableString::Create("MonoTo51PanProcessor"));
    EXPECT_FALSE(Query<BE::IAudioComponentConfig>(first).IsEmpty());

    // A value written into the panner is there when it is asked for again.
    auto editor = Query<BE::IComponentParamEditor>(first->GetParamAt(2));
    // Parameter 2 starts at 1.0, so reading 0.25 through a newly requested panner can only come
    // from this edit. A result of 0 means success.
    ASSERT_EQ(editor->SetValue(MF::ParamValue<float>(0.25f), true), 0);
    MF::Keyframe<float> value;
    Query<BE::IComponent>(track->GetPannerComponent())->GetParamAt(2)->GetCurrentValue(value);
    EXPECT_EQ(value.value, 0.25f);

    // The track's panner routes the track.
    auto routing = Query<BE::IDirectAudioPanProcessor>(track->GetPannerComponent());
    ASSERT_FALSE(routing.IsEmpty());
    // Of the pair {1, 0}, the second number is the key looked up below and the first is the
    // assignment stored there, so entry 0 becomes the set {1}.
    ASSERT_EQ(BE::model::ExecuteAction(routing->CreateSetOutputAssignmentAction({1, 0})), 0);
    EXPECT_EQ(track->GetOutputAssignment().at(0), std::set<uint32_t>{1});

    const auto audioItem = Query<BE::IAudioClipTrackItem>(sequence.ItemRef(0, 0));
    ASSERT_FALSE(audioItem.IsEmpty());
    // The test gave this item no panner of its own. It still gets one, distinct from the track's,
    // with a stereo class and its first parameter at 0.5, and it gets the same one on each
    // request.
    const auto itemPanner = Query<BE::IComponent>(audioItem->GetPannerComponent());
    EXPECT_EQ(itemPanner.Get(), Query<BE::IComponent>(audioItem->GetPannerComponent()).Get());
    EXPECT_NE(itemPanner.Get(), first.Get());
    EXPECT_EQ(Query<BE::ISerializeable>(itemPanner)->GetClassID(), ImmutableString::Create("StereoToStereoPanProcessor"));
    MF::Keyframe<float> centre;
    itemPanner->GetParamAt(0)->GetCurrentValue(centre);
    EXPECT_EQ(centre.value, 0.5f);
    EXPECT_TRUE(Query<BE::IDirectAudioPanProcessor>(itemPanner).IsEmpty()) << "only a track's panner routes";
    // The same indices on the video side lead to an item that does not answer as an audio item, so
    // callers must check the query result.
    EXPECT_TRUE(Query<BE::IAudioClipTrackItem>(sequence.ItemRef(0, 0, BE::kMediaType_Video)).IsEmpty());
}

TEST_F(MixingStandInTest, FaderAndSendsSitInTheTracksChain) {
    // Without a fader in the chain there is no volume component, and callers get an empty
    // reference.
    EXPECT_TRUE(track->GetVolumeComponent().IsEmpty());
    auto own = builder.Component("Track Config", 1, {});
    own->hasAudioConfig = true;
    own->configFlags = 1;
    auto fader = builder.Fader(builder.FloatParam(0.5f), builder.BoolParam(true));
    auto send = builder.Send(7, builder.FloatParam(0.25f), builder.BoolParam(false));
    // The chain positions are 0 for the configuration component, 1 for the effect, 2 for the fader
    // and 3 for the send; the lookups below rely on them. The fader is neither first nor last, so
    // finding it takes more than picking an end.
    sequence.TrackChain(0, {own, builder.Effect("Fx", 2), fader, send});

    const auto volume = track->GetVolumeComponent();
    ASSERT_FALSE(volume.IsEmpty());
    EXPECT_EQ(volume.Get(), BE::model::Ref<BE::IComponent>(fader).Get());
    // Parameter 0 is the float and parameter 1 the bool, in the order they were given to the
    // builder. Code that reads the fader by index depends on this.
    EXPECT_EQ(volume->GetParamAt(0)->GetValueType(), MF::kValueType_Float);
    EXPECT_EQ(volume->GetParamAt(1)->GetValueType(), MF::kValueType_Bool);

    const auto chain = Query<BE::IComponentOwner>(track)->GetComponentChain();
    const auto sendRef = Query<BE::IAudioSendComponent>(chain->GetComponentAt(3));
    ASSERT_FALSE(sendRef.IsEmpty());
    EXPECT_EQ(sendRef->GetTargetTrackID(), 7u);
    // Answering the configuration interface is not the same as being a configuration component:
    // the send offers the interface but reports false.
    EXPECT_FALSE(Query<BE::IAudioComponentConfig>(sendRef)->IsAudioConfiguration());
    // The send has a panner although none was given to it, and it is of the same stereo class as
    // the default on a track item.
    const auto sendPanner = sendRef->GetPannerComponent();
    EXPECT_FALSE(Query<BE::IAudioComponentConfig>(sendPanner).IsEmpty());
    EXPECT_EQ(Query<BE::ISerializeable>(sendPanner)->GetClassID(), ImmutableString::Create("StereoToStereoPanProcessor"));
    EXPECT_TRUE(Query<BE::IAudioSendComponent>(chain->GetComponentAt(2)).IsEmpty()) << "the fader is no send";
}

TEST_F(MixingStandInTest, ClipGainActionSetsTheGainAndRefusesWhatIsNoGain) {
    const auto clip = Query<BE::IAudioClip>(sequence.Item(0, 0)->childClip->GetClip());
    ASSERT_FALSE(clip.IsEmpty());
    // Clears the changed state left by building the project, so the dirty flag checked below can
    // only come from the gain action.
    builder.Clean();
    ASSERT_EQ(BE::model::ExecuteAction(clip->CreateSetGainAction(0.5f)), 0);
    EXPECT_EQ(clip->GetGain(), 0.5f);
    EXPECT_TRUE(builder.Project()->IsDirty());
    // Creating the action with a bad gain is allowed; the refusal comes as a negative result when
    // it is executed, and the gain stays at 0.5. NaN needs its own check, since a comparison such
    // as gain < 0 is false for it.
    for (float bad : {-0.1f, std::nanf(""), INFINITY}) {
        EXPECT_LT(BE::model::ExecuteAction(clip->CreateSetGainAction(bad)), 0) << bad;
        EXPECT_EQ(clip->GetGain(), 0.5f);
    }
}

}  // namespace

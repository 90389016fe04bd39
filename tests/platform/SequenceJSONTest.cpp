/*
 * Checks the JSON text of a sequence and the project file that stores it, using one fixture rich
 * in mix data. MixSequence builds the fixture and Normalised turns it into text in which ids are
 * replaced by names. Comparing such texts shows that equal sequences agree despite different ids,
 * that single changes are visible, and that saving and opening a project keeps the mix. The last
 * test also reads fields through the interfaces, since a text comparison cannot see a field that
 * is missing from both sides.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "be/AudioMixing.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectFile.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using BE::model::SequenceJSONForm;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

/// A sequence with a mix: routing with a fan-out, a submix and the master, panners with a key,
/// a send, an effect whose filter has state and text, a clip item with its own panner.
/// `tweak` changes the fixture before it is returned.
std::shared_ptr<BE::model::SequenceImpl> MixSequence(ProjectBuilder& b, const std::function<void(BE::model::SequenceImpl&)>& tweak = {}) {
    // Node and track ids differ between two builds: some unrelated objects come first.
    b.MediaClip(u"music", 20);
    // Tracks are numbered in the order they are added: A1 is 0, A2 is 1, the bus 2 and the master
    // 3. So A1 goes to the bus and A2 to the master, and channel 0 of the mono A2 fans out to
    // channels 0 and 1.
    auto seq = b.Sequence(u"Mix")
                   .AudioTrack(u"A1", {{u"music", 0, 10}})
                   .AudioTrack(u"A2", {}, qelmediatypes::CreateMonoChannelLayout())
                   .SubmixTrack(u"Bus")
                   .MasterTrack(u"Master")
                   .OutputTo(0, 2)
                   .OutputTo(1, 3)
                   .Outputs(1, {{0, {0, 1}}});
    // The key sits on the parameter of A1's track panner; the change named "track pan key" later
    // reaches for floatKeys[0] and needs it to exist.
    MF::Keyframe<float> key;
    key.time = ProjectBuilder::Seconds(1);
    key.value = 0.75f;
    seq.Panner(0, "StereoToStereoPanProcessor", {b.FloatParam(0.25f, {key})});
    seq.ItemPanner(0, 0, "StereoToStereoPanProcessor", {b.FloatParam(0.5f)});
    auto effect = b.Effect("Test.Gain", 3, {b.FloatParam(0.5f)});
    effect->filter->SetState({1, 2, 254});
    effect->filter->text = "gain 0.5";
    // The order matters to the tests below, which find the effect at index 2 of this chain.
    seq.Chain(0, 0, {b.Volume(1), b.ChannelVolume(2), effect});
    auto bus = seq.AudioTrackImpl(2);
    // The send stores the bus's track id, so the bus has to be in the sequence before the send is
    // made.
    seq.TrackChain(0, {b.Send(bus->trackId, b.FloatParam(0.5f), b.BoolParam(true))});
    auto a2 = seq.AudioTrackImpl(1);
    a2->trackMode = 3;
    a2->states[1] = false;
    a2->switchOn = false;
    // Runs last, so that a tweak can reach all the objects built above.
    if (tweak) tweak(*seq.Impl());
    return seq.Impl();
}

std::string Normalised(const BE::model::SequenceImpl& sequence) {
    return BE::model::SequenceToJSON(sequence, SequenceJSONForm::kNormalised);
}

TEST(SequenceJSON, NormalisedFormNamesIdentitiesSoEqualSequencesCompareAsText) {
    ProjectBuilder first, second;
    // The extra folder and sequence use up node ids, so the objects built afterwards get other ids
    // than those in first.
    second.Folder(u"Shifts the node ids");
    second.Sequence(u"Shifts nothing in the sequence").AudioTrack(u"X", {});
    const auto a = MixSequence(first);
    auto b = MixSequence(second, [](BE::model::SequenceImpl& s) {
        // New identities: track ids numbered from elsewhere (outputs and sends follow them).
        auto group = s.FindGroup(BE::kMediaType_Audio);
        // The master is in neither of these lists and is moved on its own below.
        for (const auto* list : {&group->tracks, &group->submixes})
            for (const auto& t : *list) t->trackId += 40;
        group->master->trackId += 40;
        // Outputs and sends refer to tracks by number, so they must move by the same 40. If the
        // bus went from 3 to 43 while A1 still pointed to 3, the routing itself would have changed
        // and the texts would rightly differ.
        group->tracks[0]->outputTrackId += 40;
        group->tracks[1]->outputTrackId += 40;
        auto send = std::dynamic_pointer_cast<BE::model::SendComponentImpl>(group->tracks[0]->chain->components[0]);
        send->targetTrackId += 40;
        s.lastTrackId += 40;
    });
    // The plain form has to differ; otherwise the ids would be the same in both and the next check
    // would prove nothing.
    EXPECT_NE(BE::model::SequenceToJSON(*a), BE::model::SequenceToJSON(*b));
    EXPECT_EQ(Normalised(*a), Normalised(*b));
    // The highest id given out is an identity too, and differs by 40 here, so the normalised text
    // leaves it out.
    EXPECT_EQ(Normalised(*a).find("\"lastTrackId\""), std::string::npos);
    EXPECT_NE(Normalised(*a).find("\"master clip music\""), std::string::npos);

    // Every field of the mix shows: a change of any one makes the texts differ.
    using Tweak = std::function<void(BE::model::SequenceImpl&)>;
    // Index 0 is A1, which holds the send, the clip item and the panner key; index 1 is A2.
    auto track = [](BE::model::SequenceImpl& s, size_t i) { return s.FindGroup(BE::kMediaType_Audio)->tracks[i]; };
    const std::pair<const char*, Tweak> changes[] = {
        {"output target", [&](auto& s) { track(s, 1)->outputTrackId = track(s, 0)->trackId; }},
        {"fan-out", [&](auto& s) { track(s, 1)->outputSets[0] = {1}; }},
        {"output channels", [&](auto& s) { track(s, 0)->outputChannels = {1, 0}; }},
        {"mode", [&](auto& s) { track(s, 1)->trackMode = 2; }},
        {"state", [&](auto& s) { track(s, 1)->states[0] = false; }},
        {"switch", [&](auto& s) { track(s, 0)->switchOn = false; }},
        {"track pan key", [&](auto& s) { track(s, 0)->panner->params[0]->floatKeys[0].value = 0.5f; }},
        {"panner class", [&](auto& s) { track(s, 1)->panner->SetProcessor("MonoToStereoPanProcessor", {0.5f}); }},
        {"item pan", [&](auto& s) { track(s, 0)->items[0]->panner->params[0]->floatValue = 0.0f; }},
        {"send target", [&](auto& s) {
             std::dynamic_pointer_cast<BE::model::SendComponentImpl>(track(s, 0)->chain->components[0])->targetTrackId =
                 track(s, 1)->trackId;
         }},
        {"filter state", [&](auto& s) { track(s, 0)->items[0]->chain->components[2]->filter->SetState({1, 2, 3}); }},
        {"filter text", [&](auto& s) { track(s, 0)->items[0]->chain->components[2]->filter->text = "gain 1"; }},
        {"master channel value", [](auto& s) { s.FindGroup(BE::kMediaType_Audio)->masterChannelValue = 2; }},
    };
    // A fresh builder for each row keeps the changes from adding up: a row differs from a by its
    // own change alone. The row's name is printed when a change does not show in the text.
    for (const auto& [name, change] : changes) {
        ProjectBuilder other;
        EXPECT_NE(Normalised(*MixSequence(other, change)), Normalised(*a)) << name;
    }
}

// The second item of a crossfade names the transition its first item holds.
TEST(SequenceJSON, ACrossfadesSharedTransitionIsNamedLikeTheNodes) {
    ProjectBuilder first, second;
    second.Folder(u"Shifts the node ids");
    const auto build = [](ProjectBuilder& b) {
        auto s = b.Sequence(u"X").AudioTrack(u"A1", {{u"A", 0, 6}, {u"B", 6, 12}});
        // The cut between A and B lies at 6 s, and the transition covers a quarter of a second on
        // either side of it.
        s.Crossfade(0, 0, "Constant Power", 5.75, 6.25);
        return s.Impl();
    };
    const auto a = build(first), b = build(second);
    EXPECT_NE(BE::model::SequenceToJSON(*a), BE::model::SequenceToJSON(*b));
    EXPECT_EQ(Normalised(*a), Normalised(*b));
    // Without this check the test would also pass if the reference to the shared transition were
    // missing from both texts.
    EXPECT_NE(Normalised(*a).find("\"sharedId\": \"node"), std::string::npos);
}

TEST(SequenceJSON, TheProjectFileKeepsTheMix) {
    tbs::testsupport::TempDir temp;
    const auto path = temp.WidePath("mix.sproj");
    std::string before;
    {
        // The builder lives in this inner block, so it is gone before the file is opened again.
        // The text in before is declared outside and outlives it.
        ProjectBuilder b(path);
        before = Normalised(*MixSequence(b));
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
    }
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    auto sequence = BE::model::ImplOf<BE::model::SequenceImpl>(opened->GetSequences().at(0));
    // Node ids may change on loading, so the normalised texts are compared.
    EXPECT_EQ(Normalised(*sequence), before);

    // Through the interfaces, so that a field both texts lose still shows.
    auto group = Query<BE::IAudioTrackGroup>(sequence->GetAudioTrackGroup());
    // ASSERT, because element 0 is read below and must exist.
    ASSERT_EQ(group->GetSubmixTracks().size(), 1u);
    ASSERT_TRUE(group->GetMasterTrack());
    auto a1 = Query<BE::IAudioTrack>(sequence->GetAudioTrackGroup()->GetTrack(0));
    auto a2 = Query<BE::IAudioTrack>(sequence->GetAudioTrackGroup()->GetTrack(1));
    // The target is compared with the id of the loaded bus rather than a fixed number, so this
    // checks the routing whatever ids the file brings.
    EXPECT_EQ(a1->GetOutputTrackID(), group->GetSubmixTracks()[0]->GetID());
    EXPECT_EQ(a2->GetOutputAssignment(), (std::map<uint32_t, std::set<uint32_t>>{{0, {0, 1}}}));
    EXPECT_EQ(a2->GetTrackMode(), 3);
    EXPECT_FALSE(a2->GetState(1));
    // The send is the single component given to A1's track chain, hence index 0. The query gives a
    // null reference if another kind of component came back, which the next line catches.
    auto send = Query<BE::IAudioSendComponent>(Query<BE::IComponentOwner>(a1)->GetComponentChain()->GetComponentAt(0));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->GetTargetTrackID(), group->GetSubmixTracks()[0]->GetID());
    auto panner = Query<BE::ISerializeable>(a1->GetPannerComponent());
    EXPECT_EQ(panner->GetClassID().ToString(), "StereoToStereoPanProcessor");
    auto item = Query<BE::IClipTrack>(a1)->GetTrackItems().at(0);
    auto effect = Query<BE::IAudioFilterComponent>(Query<BE::IComponentOwner>(item)->GetComponentChain()->GetComponentAt(2));
    EXPECT_EQ(effect->GetAudioFilter()->GetState(), (MF::BinaryData{1, 2, 254}));
    EXPECT_EQ(effect->GetAudioFilter()->GetText(), "gain 0.5");
}

}  // namespace

/*
 * Builds effect chains in a project model, reads them into the effects rack of an in-memory
 * session and checks the outcome, for clips through ReadClipEffects and for tracks through
 * ReadTrackEffects. Each scope makes its own fixture, creates components from that fixture's
 * project and passes them in order to Read, which installs the chain, fetches the rack and returns
 * the translator's answer: 0, or 1 when something failed. Effects land in the rack, while warnings
 * and per-component state collect in the shared translation context. Context settings such as
 * trackIsSplit must therefore be set before Read, and the rack may be inspected only after it.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/EffectsRead.h"

namespace {

using tbs::testsupport::ComponentPtr;
using tbs::testsupport::ProjectBuilder;

// A string that was never set may have a null data pointer, from which std::u16string must not be
// built, so it reads as empty. Passing the length avoids relying on a terminator.
std::u16string Text(const tbses::MemoryString& s) { return s.GetData() ? std::u16string(s.GetData(), s.GetLength()) : u""; }

// One audio track with a single clip from 0 to 4 seconds, the item whose chain Read replaces.
struct RackFixture {
    RackFixture() : sequence(project.Sequence(u"Seq")) {
        sequence.AudioTrack(u"A1", {{u"A", 0, 4}});
        // One frame is one sample at 48 kHz.
        context->ticksPerFrame = qelmediatypes::TickTime::kTicksPerSecond / 48000;
    }
    // Installs the chain on the clip before translating, because ReadClipEffects gets only the
    // item and finds the effects through it. The sequence counts tracks from 0, while the session
    // clip is made on track 1.
    int Read(std::vector<ComponentPtr> chain) {
        sequence.Chain(0, 0, std::move(chain));
        // The unchecked downcast from the interface gives the tests access to the stored effects;
        // it holds only while the session is a MemorySession.
        rack = static_cast<tbses::MemoryEffectsRack*>(session.Track(1).NewClip(0)->GetEffectsRack());
        return tbs::project::ReadClipEffects(sequence.ItemRef(0, 0), context, rack);
    }
    /// Effect ids of the rack in position order.
    std::vector<std::u16string> Ids() const {
        std::vector<std::u16string> ids;
        for (size_t i = 0; i < rack->effects.size(); ++i) {
            // This has to be an EXPECT: the ASSERT macros return void and would not compile in a
            // function that returns a vector. A wrong position is reported and the walk goes on.
            EXPECT_EQ(rack->effects[i]->position, i);
            ids.push_back(Text(rack->effects[i]->component.effectId));
        }
        return ids;
    }

    // Must stay declared before sequence, since members are initialised in declaration order and
    // the constructor obtains sequence from project.
    ProjectBuilder project;
    tbs::testsupport::SequenceBuilder sequence;
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context{new tbs::project::ReadTranslationContext};
    tbses::MemorySession session;
    // Null until Read has run; Ids dereferences it without a check.
    tbses::MemoryEffectsRack* rack = nullptr;
};

// The built-in volume never reaches the rack; the channel volume does only when modified.
TEST(EffectsRead, ClipChainsWithAndWithoutAModifiedChannelVolume) {
    for (bool modified : {false, true}) {
        RackFixture f;
        // Both channels get the same level, so 0.5 on each counts as modified and unity on each
        // does not.
        const float level = modified ? 0.5f : tbs::testsupport::kUnityVolumeLevel;
        EXPECT_EQ(f.Read({f.project.Volume(1), f.project.ChannelVolume(2, {level, level}), f.project.Effect("Effect A", 3),
                          f.project.Effect("Effect B", 4)}),
                  0);
        const std::vector<std::u16string> plain{u"Effect A", u"Effect B"};
        std::vector<std::u16string> expected = plain;
        // The channel volume is second in the chain but first in the rack, because the built-in
        // volume ahead of it is left out and the chain's order is otherwise kept.
        if (modified) expected.insert(expected.begin(), u"Internal Channel Volume Stereo");
        EXPECT_EQ(f.Ids(), expected) << "modified " << modified;
    }
}

// Sixteen effects are carried; the warning names the limit and every candidate handed over.
TEST(EffectsRead, TheRackHoldsSixteenEffects) {
    RackFixture f;
    std::vector<ComponentPtr> chain{f.project.Volume(1)};
    // Component ids run from 10 to 29, clear of the volume's id 1.
    for (uint32_t i = 0; i < 20; ++i) chain.push_back(f.project.Effect("Effect " + std::to_string(i), 10 + i));
    EXPECT_EQ(f.Read(chain), 0);
    EXPECT_EQ(f.rack->effects.size(), 16u);
    // The first sixteen are kept in chain order, so the last slot holds Effect 15 and Effects 16
    // to 19 are dropped.
    EXPECT_EQ(Text(f.rack->effects[15]->component.effectId), u"Effect 15");
    // The chain has 21 components but the warning says 20: the built-in volume is not counted as a
    // candidate. Comparing the whole set also shows that no other warning was raised.
    EXPECT_EQ(f.context->warnings, std::set<std::u16string>{u"Not all effects could be added to the Effects Rack: "
                                                            u"Tembrel supports a maximum of 16 effects (source has 20 "
                                                            u"effects)."});

    // The boundary case: a rack that is exactly full is not an overflow.
    RackFixture exact;
    std::vector<ComponentPtr> sixteen;
    for (uint32_t i = 0; i < 16; ++i) sixteen.push_back(exact.project.Effect("Effect " + std::to_string(i), 10 + i));
    EXPECT_EQ(exact.Read(sixteen), 0);
    EXPECT_EQ(exact.rack->effects.size(), 16u);
    EXPECT_TRUE(exact.context->warnings.empty()) << "nothing followed the sixteenth";

    // Any further candidate after the sixteenth effect fills the rack, even one that would not
    // have been carried (a channel volume at unity).
    RackFixture further;
    std::vector<ComponentPtr> seventeen;
    for (uint32_t i = 0; i < 16; ++i) seventeen.push_back(further.project.Effect("Effect " + std::to_string(i), 10 + i));
    seventeen.push_back(further.project.ChannelVolume(2));
    EXPECT_EQ(further.Read(seventeen), 0);
    EXPECT_EQ(further.rack->effects.size(), 16u);
    // The count is 16 effects plus the channel volume, 17, although the volume at unity would have
    // been skipped had there been room.
    EXPECT_EQ(further.context->warnings, std::set<std::u16string>{u"Not all effects could be added to the Effects "
                                                                  u"Rack: Tembrel supports a maximum of 16 effects "
                                                                  u"(source has 17 effects)."});
}

// The rack answers every effect's parameter copies together: a failed copy of an early effect
// is kept through the later effects that copy well, and those are still carried.
TEST(EffectsRead, TheRacksAnswerKeepsEveryEffectsFailure) {
    RackFixture f;
    // The null entry in the parameter list is what makes the copy for "Broken" fail. The answer is
    // 1, yet both effects are expected in the rack, so 1 does not mean that the rack is empty.
    EXPECT_EQ(f.Read({f.project.Effect("Broken", 3, {nullptr}), f.project.Effect("Fine", 4, {f.project.FloatParam(0.5f)})}),
              1);
    EXPECT_EQ(f.Ids(), (std::vector<std::u16string>{u"Broken", u"Fine"}));
    EXPECT_EQ(f.rack->effects[1]->component.values.at(0), 0.5f);
}

// Bypass, names, instance ids, the hosted filter's state, maps and text, and parameters; a
// split track carries no maps or text.
TEST(EffectsRead, AnEffectCarriesWhatItsFilterAndHostKnow) {
    for (bool split : {false, true}) {
        RackFixture f;
        f.context->trackIsSplit = split;
        auto hosted = f.project.Effect("Hosted", 7, {f.project.FloatParam(0.25f)});
        hosted->bypassed = true;
        hosted->filter->carriedOver = true;
        // The accented letter shows that the filter's narrow text is decoded to UTF-16, not
        // widened byte by byte.
        hosted->filter->text = "préset";
        hosted->filter->SetState({1, 2, 3});
        hosted->filter->hosted = std::make_shared<qelaudiofilterhost::AudioFilter>(
            true, qelmediatypes::ChannelMap({1, 0}), qelmediatypes::ChannelMap({0}));
        // Shares component id 7 with the hosted effect on purpose, for the instance id checks
        // below.
        auto unnamed = f.project.Effect("Unnamed", 7);
        // With no display name and no name property, the effect id has to serve as the name.
        unnamed->displayName.clear();
        auto named = f.project.Effect("Named", 8);
        named->displayName.clear();
        // With the display name cleared, this property supplies the name and takes precedence over
        // the effect id "Named".
        named->Properties().Write(BE::IProperties::Key("ExportTembrelMultitrack.ComponentDisplayName"),
                                  BE::SerializeableValue<std::string>("From Property"), 1);
        EXPECT_EQ(f.Read({hosted, unnamed, named}), 0);
        // An ASSERT, because the lines below index the effects and would read past the end of a
        // shorter rack.
        ASSERT_EQ(f.rack->effects.size(), 3u);
        const auto& first = *f.rack->effects[0];
        EXPECT_TRUE(first.bypass);
        EXPECT_EQ(Text(first.component.displayName), u"Hosted");
        EXPECT_EQ(first.component.state, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(first.component.values.at(0), 0.25f) << "effect parameter 1 is session parameter 0";
        using Map = std::map<int32_t, int32_t>;
        // ChannelMap({1, 0}) becomes the pairs 0 to 1 and 1 to 0, and ChannelMap({0}) the single
        // pair 0 to 0. On a split track both maps stay empty, while state, values and bypass are
        // still carried.
        EXPECT_EQ(first.inputs, split ? Map() : Map({{0, 1}, {1, 0}}));
        EXPECT_EQ(first.outputs, split ? Map() : Map({{0, 0}}));
        EXPECT_EQ(Text(first.filterText), split ? u"" : u"préset");
        EXPECT_EQ(Text(f.rack->effects[1]->component.displayName), u"Unnamed") << "the effect id";
        EXPECT_EQ(Text(f.rack->effects[2]->component.displayName), u"From Property");
        EXPECT_TRUE(f.rack->effects[1]->component.state.empty()) << "no hosted filter, no state";

        // Two components with one id: each rack effect its own instance id, the map the first.
        const auto a = Text(first.component.instanceId), b = Text(f.rack->effects[1]->component.instanceId);
        EXPECT_FALSE(a.empty());
        EXPECT_NE(a, b);
        // Three effects but only two distinct component ids, 7 and 8, so the map has two entries.
        ASSERT_EQ(f.context->adjustmentsState.size(), 2u);
        // The entry for id 7 keeps the instance id of the first effect read; the second effect
        // with that id must not overwrite it. It is stored as UTF-8, hence the conversion.
        EXPECT_EQ(qelcore::string::UTF8to16(f.context->adjustmentsState.at(7).AsString()), a);
    }
    RackFixture f;
    EXPECT_EQ(tbs::project::ReadClipEffects({}, f.context, f.rack), 1);
    EXPECT_EQ(tbs::project::ReadClipEffects(f.sequence.ItemRef(0, 0), f.context, nullptr), 1);
}

// The track counterpart of RackFixture. Its track has no clips, since the chain sits on the track
// itself, and it prepares the track's own component and fader for tests to place where they need
// them.
struct TrackRackFixture {
    TrackRackFixture() : sequence(project.Sequence(u"Seq")) {
        sequence.AudioTrack(u"A1", {});
        context->ticksPerFrame = qelmediatypes::TickTime::kTicksPerSecond / 48000;
        own = project.Component("Track Config", 1, {});
        own->hasAudioConfig = true;
        fader = project.Fader(project.FloatParam(1.0f), project.BoolParam(true));
    }
    int Read(std::vector<ComponentPtr> chain) {
        sequence.TrackChain(0, std::move(chain));
        rack = static_cast<tbses::MemoryEffectsRack*>(session.Track(1).GetEffectsRack());
        // Cleared before the read, so that a true value afterwards can only have been set by the
        // translator.
        rack->preFader = false;
        return tbs::project::ReadTrackEffects(Track(), context, rack);
    }
    BE::InterfaceRef<BE::IAudioTrack> Track() const {
        return BE::model::Ref<BE::IAudioTrack>(sequence.AudioTrackImpl(0));
    }
    std::vector<std::u16string> Ids() const {
        std::vector<std::u16string> ids;
        for (const auto& effect : rack->effects) ids.push_back(Text(effect->component.effectId));
        return ids;
    }

    ProjectBuilder project;
    tbs::testsupport::SequenceBuilder sequence;
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context{
        new tbs::project::ReadTranslationContext};
    tbses::MemorySession session;
    tbses::MemoryEffectsRack* rack = nullptr;
    ComponentPtr own, fader;
};

// The fader's place among the effects sets the rack's one switch: post-fader only when every
// effect follows it, pre-fader with a warning when effects lie on both sides. The track's own
// component, the fader and the sends never become rack effects.
TEST(EffectsRead, TrackRacksFollowTheFader) {
    const std::u16string warning = u"One or more track effects have been set from Post- to Pre-Fader.";
    // For example, {0, 10, 1, 11, 2} stands for own component, E10, fader, E11, send. The rack
    // gets E10 and E11, and because the fader lies between them it is pre-fader with the warning.
    // A chain without a fader, or without effects, also gives pre-fader, but silently.
    struct Row {
        const char* name;
        std::vector<int> chain;  // 0 the own component, 1 the fader, 2 a send, 10.. effects
        bool preFader;
        std::vector<std::u16string> ids;
        bool warned;
    } rows[] = {
        {"fader first", {0, 1, 10, 11, 2}, false, {u"E10", u"E11"}, false},
        {"fader last", {0, 10, 11, 1, 2}, true, {u"E10", u"E11"}, false},
        {"fader in the middle", {0, 10, 1, 11, 2}, true, {u"E10", u"E11"}, true},
        {"no fader", {0, 10, 11}, true, {u"E10", u"E11"}, false},
        {"own component and fader only", {0, 1}, true, {}, false},
    };
    for (const auto& row : rows) {
        // A new fixture for each row keeps one row's warnings out of the next row's count.
        TrackRackFixture f;
        std::vector<ComponentPtr> chain;
        for (int c : row.chain) {
            if (c == 0)
                chain.push_back(f.own);
            else if (c == 1)
                chain.push_back(f.fader);
            else if (c == 2)
                chain.push_back(f.project.Send(2, f.project.FloatParam(1.0f), f.project.BoolParam(true)));
            else
                chain.push_back(f.project.Effect("E" + std::to_string(c), uint32_t(c)));
        }
        EXPECT_EQ(f.Read(chain), 0) << row.name;
        EXPECT_EQ(f.rack->preFader, row.preFader) << row.name;
        EXPECT_EQ(f.Ids(), row.ids) << row.name;
        EXPECT_EQ(f.context->warnings.count(warning), row.warned ? 1u : 0u) << row.name;
    }

    TrackRackFixture f;
    EXPECT_EQ(tbs::project::ReadTrackEffects({}, f.context, f.rack), 1);
    EXPECT_EQ(tbs::project::ReadTrackEffects(f.Track(), f.context, nullptr), 1);
}

// A track spread over several session tracks carries no channel maps or filter text; a track
// rack takes sixteen of twenty effects, with the warning, as a clip's does.
TEST(EffectsRead, SplitTracksAndFullTrackRacks) {
    for (bool split : {false, true}) {
        TrackRackFixture f;
        f.context->trackIsSplit = split;
        auto hosted = f.project.Effect("Hosted", 7, {f.project.FloatParam(0.75f)});
        hosted->filter->carriedOver = true;
        hosted->filter->text = "x";
        hosted->filter->SetState({9});
        hosted->filter->hosted = std::make_shared<qelaudiofilterhost::AudioFilter>(
            true, qelmediatypes::ChannelMap({0, 1}), qelmediatypes::ChannelMap({1, 0}));
        EXPECT_EQ(f.Read({f.own, hosted, f.fader}), 0);
        ASSERT_EQ(f.rack->effects.size(), 1u);
        const auto& effect = *f.rack->effects[0];
        EXPECT_EQ(effect.component.state, std::vector<uint8_t>{9});
        EXPECT_EQ(effect.component.values.at(0), 0.75f);
        // Both maps have two channels here, so the sizes alone tell a carried map from an omitted
        // one.
        EXPECT_EQ(effect.inputs.size(), split ? 0u : 2u) << "split " << split;
        EXPECT_EQ(effect.outputs.size(), split ? 0u : 2u) << "split " << split;
        EXPECT_EQ(Text(effect.filterText), split ? u"" : u"x");
    }

    TrackRackFixture f;
    std::vector<ComponentPtr> chain{f.own};
    for (int i = 0; i < 20; ++i) chain.push_back(f.project.Effect("E" + std::to_string(i), uint32_t(10 + i)));
    chain.push_back(f.fader);
    EXPECT_EQ(f.Read(chain), 0);
    EXPECT_EQ(f.rack->effects.size(), 16u);
    // All twenty effects, the four dropped ones included, come before the fader, so the rack is
    // pre-fader. The exact comparison of the warnings below also rules out the Post- to Pre-Fader
    // warning.
    EXPECT_TRUE(f.rack->preFader);
    EXPECT_EQ(f.context->warnings,
              std::set<std::u16string>{u"Not all effects could be added to the Effects Rack: "
                                       u"Tembrel supports a maximum of 16 effects (source has 20 "
                                       u"effects)."})
        << "the fader is no candidate";
}

}  // namespace

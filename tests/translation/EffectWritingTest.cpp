/*
 * Checks how the effects in a session's rack become components in the chain of a clip or a track.
 * Tests fill a memory session through its edit interfaces, read it through the query interfaces
 * and compare the resulting chain, warnings and result. The fixture gives the clip two built-in
 * volumes and the track a fader, because an effect's place is counted from those. Filters come
 * from a registered factory, so an effect must be known there and absent from the table of
 * unavailable effects to be written. Known filters and the action chosen to fail are set outside
 * the fixture, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "be/Action.h"
#include "frame/StaticConstants.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/ClassRegistry.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/EffectWriting.h"

namespace {

using namespace tbs::project;
using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// Ticks in one frame at 48000 frames per second; the lane key at frame 480 is expected at 480
// times this.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;
const std::u16string kGain = u"Test.Gain";  // a filter the factory knows, with two parameters
/// An effect of the table of unavailable effects; read when used, as the table is a static of
/// another file and may not be made yet while this file's statics are.
const std::u16string& Missing() { return tbs::constants::kUnavailableEffectIds[1]; }

// One rack entry as Fill writes it. The id picks the filter. The name is the session's own and
// turns up in warnings, while the chain shows the filter's name.
struct EffectSpec {
    std::u16string id;
    std::u16string name;
    bool bypass = false;
};

class EffectWritingTest : public ::testing::Test {
protected:
    // The gain filter is registered with defaults 0.25 and 0.75 and state {9, 9}, and tests
    // recognise untouched values by these. The clip's chain starts with two built-ins and the
    // track's with a component and the fader, so in both the index behind the last component is 2.
    EffectWritingTest() {
        ML::testing::AddKnownAudioFilter(kGain, u"Gain", {0.25f, 0.75f}, {9, 9});
        // The factory makes it: only the table of unavailable effects leaves it out.
        ML::testing::AddKnownAudioFilter(Missing(), u"Old Reverb", {0.5f}, {});
        builder.MediaClip(u"A", 20);
        auto seq = builder.Sequence(u"Seq");
        seq.AudioTrack(u"A1", {{u"A", 0, 10}});
        seq.Chain(0, 0, {builder.Volume(1), builder.ChannelVolume(2)});
        seq.TrackChain(
            0, {builder.Component("Track Own", 10, {}),
                builder.Component("Track Fader", 11, {builder.FloatParam(1.0f), builder.BoolParam(true)})});
        sequence = seq.Impl();
        // Lane keys need the frame rate to get a time; with a context that lacks it, copying them
        // fails.
        context->ticksPerFrame = kTicksPerFrame;
    }

    InterfaceRef<BE::ITrackItem> Item() const {
        return BE::model::Ref<BE::ITrackItem>(TrackImpl()->items.at(0));
    }
    // Looks the track up again on every call; at() throws if the group has no track.
    std::shared_ptr<BE::model::TrackImpl> TrackImpl() const {
        return sequence->FindGroup(BE::kMediaType_Audio)->tracks.at(0);
    }
    InterfaceRef<BE::IAudioTrack> Track() const { return BE::model::Ref<BE::IAudioTrack>(TrackImpl()); }

    /// Adds the effects to a session rack.
    static void Fill(tbses::IEditEffectsRack* rack, const std::vector<EffectSpec>& effects) {
        for (const auto& e : effects) {
            tbsdk::InterfacePtr<tbses::IEditRackEffect> entry(rack->AddRackEffect());
            entry->SetBypass(e.bypass);
            tbsdk::InterfacePtr<tbses::IEditAudioComponent> component(entry->GetComponent());
            component->SetEffectId(e.id.c_str());
            component->SetDisplayName(e.name.c_str());
        }
    }
    // The edit side numbers tracks from 1 and the query side from 0: GetAudioTrack(0) reads what
    // Track(1) was filled with. FillClipRack has to run first, as it creates the clip fetched
    // here.
    tbsdk::InterfacePtr<tbses::IQueryAudioClip> QueryClip() {
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(session.Query()->GetAudioTrack(0));
        return tbsdk::InterfacePtr<tbses::IQueryAudioClip>(track->GetClip(0));
    }
    void FillClipRack(const std::vector<EffectSpec>& effects) {
        tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(session.Track(1).NewClip(0));
        tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
        Fill(rack.Get(), effects);
    }
    /// Display names (match names for built-ins) of a chain, in order.
    static std::vector<std::string> Names(const std::shared_ptr<BE::model::ComponentChainImpl>& chain) {
        std::vector<std::string> names;
        for (const auto& c : chain->components)
            names.push_back(c->displayName.empty() ? c->matchName.ToString()
                                                   : qelcore::string::UTF16to8(c->displayName));
        return names;
    }
    std::vector<std::u16string> Warnings() const {
        return {context->warnings.begin(), context->warnings.end()};
    }

    ProjectBuilder builder;
    std::shared_ptr<BE::model::SequenceImpl> sequence;
    tbses::MemorySession session;
    boost::intrusive_ptr<WriteTranslationContext> context{new WriteTranslationContext};
};

// The entries share one filter id, so the chain shows Gain for all of them and not G0, G1 and so
// on. Tests that depend on order use Numbered instead.
std::vector<EffectSpec> Gains(int n) {
    std::vector<EffectSpec> effects;
    for (int i = 0; i < n; ++i)
        effects.push_back({kGain, u"G" + qelcore::string::UTF8to16(std::to_string(i))});
    return effects;
}

TEST_F(EffectWritingTest, AClipRackTakesFiveEffectsAfterTheBuiltInVolumes) {
    // Seven entries against a limit of five: the chain ends with 2 + 5 components, and the one
    // warning carries the number found in the rack, 7. Running out of room is no failure, so the
    // result is 0.
    FillClipRack(Gains(7));
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 0);
    EXPECT_EQ(Names(TrackImpl()->items.at(0)->chain),
              (std::vector<std::string>{"Internal Volume Stereo", "Internal Channel Volume Stereo", "Gain",
                                        "Gain", "Gain", "Gain", "Gain"}));
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{
                              u"Not all effects could be added to the Track Effects Rack: Keldran "
                              u"Pro supports a maximum of 5 effects (source has 7 effects)."});
}

TEST_F(EffectWritingTest, UnavailableEffectsAreLeftOutWithoutTakingAPlace) {
    // Two of the seven entries are dropped: one is in the table of unavailable effects although
    // the factory could make it, the other has no registered filter. The five left fill indices 2
    // to 6, and no warning about the maximum appears because dropped entries do not count against
    // it.
    FillClipRack({{kGain, u"G0"},
                  {Missing(), u"Old Reverb"},
                  {u"Tembrel.EQ", u"EQ"},
                  {u"Nobody.Knows", u"Odd"},
                  {kGain, u"G1"},
                  {kGain, u"G2"},
                  {qelaudiofilters::kAmplifyID, u"Amp"}});
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 0);
    const auto& components = TrackImpl()->items.at(0)->chain->components;
    ASSERT_EQ(components.size(), 7u);
    // The session id Tembrel.EQ has been mapped to a filter id on the way. Index 3 is directly
    // behind the first gain, so the dropped entry between them left no gap.
    EXPECT_EQ(components[3]->matchName.ToString(),
              qelcore::string::UTF16to8(qelaudiofilters::kParametricEQID));
    EXPECT_EQ(components[6]->matchName.ToString(), qelcore::string::UTF16to8(qelaudiofilters::kAmplifyID));
    // Odd comes ahead of Old Reverb although it is later in the rack, so the warnings are not in
    // rack order.
    EXPECT_EQ(Warnings(), (std::vector<std::u16string>{
                              u"The effect Odd is not available in KdPro and will be removed.",
                              u"The effect Old Reverb is not available in KdPro and will be removed."}));
}

TEST_F(EffectWritingTest, MapEffectIdsByTheTable) {
    struct Case {
        std::u16string id;
        bool available;
        std::u16string mapped;
    } cases[] = {
        {u"Tembrel.EQ", true, qelaudiofilters::kParametricEQID},
        {tbs::constants::kUnavailableEffectIds[0], false, tbs::constants::kUnavailableEffectIds[0]},
        {tbs::constants::kUnavailableEffectIds[9], false, tbs::constants::kUnavailableEffectIds[9]},
        {u"{f2df34f7-3259-4b5c-a8d2-3b6c1a8b368d}", true,
         u"{f2df34f7-3259-4b5c-a8d2-3b6c1a8b368d}"},  // exact match only
        {u"tembrel.eq", true, u"tembrel.eq"},
        {u"", true, u""},
    };
    for (const auto& c : cases) {
        tbses::MemoryComponent component;
        component.SetEffectId(c.id.c_str());
        qelcore::utility::ImmutableString id;
        EXPECT_EQ(MapEffectIdToKeldran(tbsdk::InterfacePtr<tbses::IQueryAudioComponent>(&component), id),
                  c.available);
        EXPECT_EQ(id.ToString(), qelcore::string::UTF16to8(c.mapped));
    }
}

TEST_F(EffectWritingTest, BypassParametersAndKeysReachTheComponent) {
    {
        tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(session.Track(1).NewClip(0));
        tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
        // Plain and Bypassed take chain indices 2 and 3, and the entry added by hand takes 4. The
        // edit interfaces are released at the end of this scope, before the rack is read.
        Fill(rack.Get(), {{kGain, u"Plain"}, {kGain, u"Bypassed", true}});
        tbsdk::InterfacePtr<tbses::IEditRackEffect> first(rack->AddRackEffect());  // a third, with values
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> component(first->GetComponent());
        component->SetEffectId(kGain.c_str());
        component->SetDisplayName(u"Valued");
        component->SetParameter(0, 0.5f);
        tbsdk::InterfacePtr<tbses::IEditLane> lane(component->GetParameterLane(1));
        lane->AddKey(0.1f, 0, false, false);
        lane->AddKey(0.9f, 480, false, false);
    }
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 0);
    const auto& c = TrackImpl()->items.at(0)->chain->components;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_FALSE(c[2]->IsBypassed());
    EXPECT_TRUE(c[3]->IsBypassed());
    // The bypass switch plus the filter's two parameters. The switch sits at index 0, so session
    // parameter n ends up in component parameter n + 1.
    ASSERT_EQ(c[4]->params.size(), 3u);
    EXPECT_EQ(c[4]->params[0]->valueType, BE::kTypeCode_Bool);  // the bypass switch is never written
    EXPECT_FALSE(c[4]->params[0]->boolValue);
    EXPECT_EQ(c[4]->params[1]->floatValue, 0.5f);      // session parameter 0
    ASSERT_EQ(c[4]->params[2]->floatKeys.size(), 2u);  // session parameter 1's lane
    EXPECT_EQ(c[4]->params[2]->floatKeys[1].time, TickTime(480 * kTicksPerFrame));
    EXPECT_EQ(c[4]->params[2]->floatKeys[1].value, 0.9f);
    EXPECT_EQ(c[2]->params[1]->floatValue, 0.25f);  // no session value: the filter's default stays
}

/// A session effect whose state size is whatever the test says.
class SizedComponent : public tbses::MemoryComponent {
public:
    // Counts its calls, which needs a mutable member because the method is const.
    int32_t GetStateSize() const override {
        ++asked;
        return size;
    }
    // Fills the buffer with 1, 2, 3 and so on, which differs from the filter's own {9, 9}. With
    // copies set to false the size still looks fine and the copy itself fails.
    bool CopyState(uint8_t* buffer, int32_t capacity) const override {
        if (!copies || capacity < size) return false;
        for (int32_t i = 0; i < size; ++i) buffer[i] = uint8_t(i + 1);
        return true;
    }
    int32_t size = 0;
    bool copies = true;
    mutable int asked = 0;
};

// {9, 9} is the state the filter was registered with, so it marks the rows where the session's
// state was not taken. Zero, negative and oversized values are turned down, the smallest of the
// oversized ones being just one above the limit. The last row shows that a good size is not enough
// when the copy fails.
TEST_F(EffectWritingTest, StateIsTakenOnlyWhenItsSizeIsSoundAndTheCopySucceeds) {
    struct Case {
        int32_t size;
        bool copies;
        MF::BinaryData expected;
    } cases[] = {
        {3, true, {1, 2, 3}},
        {0, true, {9, 9}},
        {-5, true, {9, 9}},
        {kMaxEffectStateSize + 1, true, {9, 9}},
        {std::numeric_limits<int32_t>::max(), true, {9, 9}},
        {3, false, {9, 9}},
    };
    auto factory = qelcore::classref::CreateInstance<ML::IAudioFilterFactory>(ML::kAudioFilterFactoryClassID);
    for (const auto& c : cases) {
        SizedComponent component;
        component.SetEffectId(kGain.c_str());
        component.size = c.size;
        component.copies = c.copies;
        InterfaceRef<AR::IAudioFilter> seen;
        // Keeps the filter as it is handed over for insertion, so the state must have been set
        // before this call. The empty component returned counts as a failed insert, hence the
        // result 1.
        EffectComponentFactory capture = [&](InterfaceRef<AR::IAudioFilter> filter, unsigned int) {
            seen = filter;
            return InterfaceRef<BE::IComponent>();
        };
        // Starts as true, so the call itself has to clear it.
        bool inserted = true;
        EXPECT_EQ(WriteEffect(tbsdk::InterfacePtr<tbses::IQueryAudioComponent>(&component), factory,
                              qelmediatypes::CreateStereoChannelLayout(), TickTime(kTicksPerFrame), 0, false,
                              capture, context, &inserted),
                  1);
        EXPECT_FALSE(inserted);
        ASSERT_TRUE(seen) << c.size;
        EXPECT_EQ(seen->GetState(), c.expected) << c.size;
        // The size is asked for once, so the value that passed the check is also the one used for
        // the copy.
        EXPECT_EQ(component.asked, 1) << c.size;
    }
}

/// Effects each of a filter of its own, named after its place in the session's rack.
std::vector<EffectSpec> Numbered(int n) {
    std::vector<EffectSpec> effects;
    for (int i = 0; i < n; ++i) {
        const auto name = qelcore::string::UTF8to16("G" + std::to_string(i));
        // The chain shows the filter's name, so a filter has to be registered under this name
        // before the rack is written.
        ML::testing::AddKnownAudioFilter(u"Test." + name, name, {0.25f}, {});
        effects.push_back({u"Test." + name, name});
    }
    return effects;
}

// The rack goes before or after the fader by its pre-fader setting and keeps its order. The extra
// effect stands directly in front of the fader in both cases.
TEST_F(EffectWritingTest, TrackEffectsGoOnTheirSideOfTheFaderAndTheExtraEffectFollows) {
    ML::testing::AddKnownAudioFilter(u"Test.Extra", u"Extra", {0.5f}, {});
    // With the rack in front of the fader, both share the room there: three rack effects leave a
    // place for the extra one and four do not. With the rack behind the fader the extra effect
    // does not compete with it. An inactive extra effect is left out, not added as bypassed.
    struct Case {
        bool preFader;
        int rackEffects;
        bool extraActive;
        std::vector<std::string> chain;
    } cases[] = {
        {true, 3, true, {"Track Own", "G0", "G1", "G2", "Extra", "Track Fader"}},
        {true, 4, true, {"Track Own", "G0", "G1", "G2", "G3", "Track Fader"}},
        {true, 1, false, {"Track Own", "G0", "Track Fader"}},
        {false, 2, true, {"Track Own", "Extra", "Track Fader", "G0", "G1"}},
        {false, 0, true, {"Track Own", "Extra", "Track Fader"}},
    };
    for (const auto& c : cases) {
        // A session per row, so entries from an earlier row are not still in the rack.
        tbses::MemorySession fresh;
        {
            tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(fresh.Track(1).GetEffectsRack());
            rack->SetPreFader(c.preFader);
            Fill(rack.Get(), Numbered(c.rackEffects));
            tbsdk::InterfacePtr<tbses::IEditAudioComponent> extra(fresh.Track(1).GetExtraEffect());
            extra->SetEffectId(u"Test.Extra");
            extra->SetActive(c.extraActive);
        }
        auto track = TrackImpl();
        // Puts the track back to its two components. Effects written for the previous row would
        // otherwise stay in the chain and shift the next ones.
        ProjectBuilder::SetChain(track->chain,
                                 {builder.Component("Track Own", 10, {}),
                                  builder.Component("Track Fader", 11, {builder.FloatParam(1.0f)})});
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> query(fresh.Query()->GetAudioTrack(0));
        EXPECT_EQ(WriteTrackEffects(query, context, Track()), 0);
        EXPECT_EQ(Names(track->chain), c.chain) << c.preFader << c.rackEffects;
        for (const auto& component : track->chain->components) EXPECT_FALSE(component->IsBypassed());
    }
}

TEST_F(EffectWritingTest, FactoriesAnswerTheComponentTheInsertMade) {
    auto filters = qelcore::classref::CreateInstance<ML::IAudioFilterFactory>(ML::kAudioFilterFactoryClassID);
    auto filter = filters->CreateAudioFilter(qelcore::utility::ImmutableString::Create("Test.Gain"),
                                             qelmediatypes::CreateStereoChannelLayout(),
                                             qelmediatypes::CreateStereoChannelLayout(), {}, "", {});
    // Post-fader position 0 is chain index 2, not the component at index 0.
    auto made = CreateTrackEffectComponent(filter, 0, false, Track());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDisplayName(), u"Gain");
    EXPECT_EQ(TrackImpl()->chain->GetComponentIndex(made), 2u);

    // Position 0 on the clip is index 2 as well, this time behind the two built-in volumes.
    auto onClip = CreateClipEffectComponent(filter, 0, Item());
    ASSERT_TRUE(onClip);
    EXPECT_EQ(TrackImpl()->items.at(0)->chain->GetComponentIndex(onClip), 2u);

    // The insert fails here, and the factory answers an empty reference instead of a component
    // that is not in the chain. The track chain keeps 3 components: the two it began with and the
    // one made above.
    BE::testing::FailNthAction(1, -1);
    EXPECT_FALSE(CreateTrackEffectComponent(filter, 0, true, Track()));
    EXPECT_EQ(TrackImpl()->chain->components.size(), 3u);
}

TEST_F(EffectWritingTest, AFailedInsertTakesNoPlaceAndAFailedCopyKeepsIt) {
    FillClipRack(Numbered(3));
    BE::testing::FailNthAction(1, -1);  // the first effect's insert
    // One effect that cannot be inserted does not fail the whole rack: the answer is 0, and G1
    // takes the index G0 would have had.
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 0);
    EXPECT_EQ(
        Names(TrackImpl()->items.at(0)->chain),
        (std::vector<std::string>{"Internal Volume Stereo", "Internal Channel Volume Stereo", "G1", "G2"}));

    // A parameter copy that fails is the effect's result, and the effect keeps its place.
    tbses::MemoryComponent valued;
    valued.SetEffectId(u"Test.G0");
    // A lane and no static value, so the key copy is what can fail. The factory knows Test.G0
    // because Numbered registered it above.
    tbsdk::InterfacePtr<tbses::IEditLane>(valued.GetParameterLane(0))->AddKey(0.5f, 0, false, false);
    // ticksPerFrame is not set here, unlike in the fixture's context, so the key's frame cannot be
    // turned into a time.
    auto noRate = boost::intrusive_ptr<WriteTranslationContext>(new WriteTranslationContext);
    // This flag and the result answer different questions: 1 says that something was not copied,
    // true says that the effect is in the chain. Going by the result alone, a caller would give
    // the next effect a position already in use.
    bool inserted = false;
    auto filters = qelcore::classref::CreateInstance<ML::IAudioFilterFactory>(ML::kAudioFilterFactoryClassID);
    EffectComponentFactory factory = [&](InterfaceRef<AR::IAudioFilter> f, unsigned int p) {
        return CreateClipEffectComponent(f, p, Item());
    };
    EXPECT_EQ(
        WriteEffect(tbsdk::InterfacePtr<tbses::IQueryAudioComponent>(&valued), filters,
                    qelmediatypes::CreateStereoChannelLayout(), {}, 0, false, factory, noRate, &inserted),
        1);
    EXPECT_TRUE(inserted);
}

TEST_F(EffectWritingTest, MissingInputs) {
    // The rack holds one effect that could be written, so a call that got through would leave 3
    // components on the clip instead of the 2 expected at the end.
    FillClipRack(Gains(1));
    EXPECT_EQ(WriteClipEffects({}, context, Item()), 1);
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, {}), 1);
    EXPECT_EQ(WriteTrackEffects({}, context, Track()), 1);
    EXPECT_EQ(
        WriteTrackEffects(tbsdk::InterfacePtr<tbses::IQueryAudioTrack>(session.Query()->GetAudioTrack(0)),
                          context, {}),
        1);
    // Starts at 7, so the 0 below shows that the count is reset even when the call is refused.
    uint32_t written = 7;
    EXPECT_EQ(WriteEffectsRack(
                  {}, {}, {}, [](auto, auto) { return InterfaceRef<BE::IComponent>(); }, context, written),
              1);
    EXPECT_EQ(written, 0u);
    // A clip that answers no rack has nothing to write, which is no error: the result is 0,
    // against 1 for a missing clip.
    tbses::testing::AnswerNull(session, "IQueryAudioClip::GetEffectsRack");
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 0);
    // The rack has to be reachable again; otherwise the next call would end with 0 as the last one
    // did and not show the effect of the missing factory.
    tbses::testing::ClearNullAnswers(session);
    ML::testing::SetAudioFilterFactoryRegistered(false);
    EXPECT_EQ(WriteClipEffects(QueryClip(), context, Item()), 1);
    EXPECT_EQ(TrackImpl()->items.at(0)->chain->components.size(), 2u);
}

}  // namespace

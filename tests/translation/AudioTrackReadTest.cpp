/*
 * Checks how a sequence's audio tracks become tracks of an in-memory session. The usual path is to
 * describe a sequence with ProjectBuilder, pass it through Read, and inspect the session's tracks,
 * clips, lanes and sends together with what the context collected, such as warnings and per-track
 * flags. Two tests call a single translation step directly instead. Sequence tracks are numbered
 * from 0 and session tracks from 1, and a track spread over mono tracks takes one session number
 * per channel, which shifts the tracks behind it. Table tests set everything up anew for each row,
 * so rows cannot influence each other.
 */
#include <gtest/gtest.h>
#include <array>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "be/model/MixModel.h"
#include "frame/StaticConstants.h"
#include "support/DescribedProgress.h"
#include "support/ProjectBuilder.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"
#include "translation/AudioTrackRead.h"
#include "translation/TrackHelpers.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using qelcore::classref::Query;
using qelmediatypes::CreateMonoChannelLayout;
using qelmediatypes::CreateMultichannelChannelLayout;
using qelmediatypes::CreateStereoChannelLayout;
using tbs::project::ReadTranslationContext;
using tbs::testsupport::KeyAt;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::SequenceBuilder;

// Expected whenever a track is spread over mono tracks, whatever its routing, which is why
// RoutingAndSends removes it before comparing its own warnings.
const UTF16String kAdaptiveWarning =
    u"Adaptive multichannel tracks have been converted to multiple Mono Tracks.";

/// Reads the audio group of `sequence` into `session`.
int Read(const SequenceBuilder& sequence, tbses::MemorySession& session,
         boost::intrusive_ptr<ReadTranslationContext> context) {
    auto group = Query<BE::IAudioTrackGroup>(sequence.Build()->GetAudioTrackGroup());
    auto edit = session.Edit();
    // The tests rely on three answers: 0 for a read without failure, 1 when a step failed, and 8
    // when the progress stopped the read.
    return tbs::project::ReadAudioTracks(group, edit, context);
}

// Writes through the track's IProperties interface instead of a model field. The value is stored
// as a 32-bit integer.
void SetIntProperty(const std::shared_ptr<BE::model::TrackImpl>& track, const tbs::project::PropertyKey& key,
                    int value) {
    Query<BE::IProperties>(BE::model::Ref<BE::ITrack>(track))
        ->Write(key, BE::SerializeableValue<int32_t>(value), 1);
}

// Names the track with the translation code's own helper. The name given to the builder does not
// reach the session: a track added as "A1" reads as "Audio 1", and an unnamed master as "Mix".
void Name(const std::shared_ptr<BE::model::TrackImpl>& track, const UTF16String& name) {
    tbs::project::SetTrackName(name, BE::model::Ref<BE::ITrack>(track));
}

// A null string object and a null buffer both give an empty text, so an unnamed track or clip can
// be compared without a check first. The stated length is used, not a terminator.
UTF16String Text(tbses::IQueryString* text) {
    return text && text->GetData() ? UTF16String(text->GetData(), text->GetLength()) : UTF16String();
}

// Nothing is answered in two cases: the session's panner was never made, or it exists but its
// parameter 0 has no static value.
std::optional<float> StaticPan(const tbses::MemoryTrack& track) {
    if (!track.panner) return std::nullopt;
    return tbs::testsupport::StaticOf(*track.panner, 0);
}

// What the layout test compares for one session track. The defaulted equality lets whole vectors
// of rows be compared in a single expectation.
struct TrackRow {
    uint32_t index;
    uint32_t type;
    UTF16String name;
    uint32_t channels;
    uint32_t output;
    bool split;
    std::optional<float> pan;  // none: the session's panner was never touched
    friend bool operator==(const TrackRow&, const TrackRow&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print rows that differ, so it
// has to stay in the namespace of TrackRow.
void PrintTo(const TrackRow& row, std::ostream* out) {
    *out << "{" << row.index << ", type " << row.type << ", " << qelcore::string::UTF16to8(row.name) << ", "
         << row.channels << " ch, out " << row.output << (row.split ? ", split" : "") << ", pan ";
    if (row.pan)
        *out << *row.pan;
    else
        *out << "none";
    *out << "}";
}

// Collects the session's tracks in ascending index order, starting at 1 because session tracks
// have no index 0.
std::vector<TrackRow> Rows(tbses::MemorySession& session) {
    std::vector<TrackRow> rows;
    for (uint32_t i = 1; i <= session.GetTrackCount(); ++i) {
        const auto* track = session.FindTrack(i);
        // A number without a track is left out, so a gap appears as a missing row in the
        // comparison and not as a null dereference.
        if (!track) continue;
        rows.push_back({track->index, track->type, Text(track->GetName()), track->channelCount, track->output,
                        track->split, StaticPan(*track)});
    }
    return rows;
}

// Expected rows for a track spread over mono tracks, all with the same type and output. `pan`
// receives the channel counted from 0 while the name counts from 1: ChannelRows(2, 6, 2, u"Mix",
// 8, alternating) gives tracks 2 to 7, "Mix [Ch 1]" to "Mix [Ch 6]", panned -100, 100, -100 and so
// on.
std::vector<TrackRow> ChannelRows(uint32_t first, uint32_t count, uint32_t type, const UTF16String& name,
                                  uint32_t output, std::function<std::optional<float>(uint32_t)> pan) {
    std::vector<TrackRow> rows;
    for (uint32_t c = 0; c < count; ++c)
        rows.push_back({first + c, type,
                        name + u" [Ch " + qelcore::string::AsciiToUTF16(std::to_string(c + 1)) + u"]", 1,
                        output, true, pan(c)});
    return rows;
}

// Appends the parts in the order given. They must already be in session index order, because Rows
// lists tracks that way and the vectors are compared element by element.
std::vector<TrackRow> Join(std::vector<std::vector<TrackRow>> parts) {
    std::vector<TrackRow> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Pins the numbering and shape of the session tracks. A multichannel track becomes one mono track
// per channel; a multichannel master becomes one bus (type 2) per channel, all feeding a stereo
// session master (type 3) placed right behind them.
TEST(AudioTrackRead, TrackLayouts) {
    const auto centred = [](uint32_t) { return std::optional<float>(0.0f); };
    // Even channels go hard left and odd ones hard right, the pans expected of the six buses of a
    // split master.
    const auto alternating = [](uint32_t c) { return std::optional<float>(c % 2 == 0 ? -100.0f : 100.0f); };
    // The buses of the five-channel master are expected without any pan, unlike those of the
    // six-channel one.
    const auto untouched = [](uint32_t) { return std::optional<float>(); };
    struct Case {
        const char* name;
        std::function<void(SequenceBuilder&)> build;
        std::vector<TrackRow> expected;
        // Compared with the channel value of the whole session, not with the width of a track: it
        // stays 2 when the master is split, and a master that is not multichannel passes on its
        // own value.
        uint32_t masterChannels;
        std::set<UTF16String> warnings;
        bool masterSplit = false;  // the master, read last, is spread over mono tracks
    };
    const std::vector<Case> cases = {
        {"stereo and mono",
         [](SequenceBuilder& s) { s.AudioTrack(u"A1", {}).AudioTrack(u"A2", {}, CreateMonoChannelLayout()); },
         {{1, 1, u"Audio 1", 2, 0, false, 0.0f}, {2, 1, u"Audio 2", 1, 0, false, 0.0f}},
         2,  // a stereo master's own value: its channel count
         {}},
        {"six-channel track first",
         [](SequenceBuilder& s) {
             // The first track takes session tracks 1 to 6, so the stereo track behind it becomes
             // number 7.
             s.AudioTrack(u"A1", {}, CreateMultichannelChannelLayout(6)).AudioTrack(u"A2", {});
         },
         Join({ChannelRows(1, 6, 1, u"Audio 1", 0, centred), {{7, 1, u"Audio 2", 2, 0, false, 0.0f}}}),
         2,
         {kAdaptiveWarning}},
        {"six-channel master",
         [](SequenceBuilder& s) {
             // The stereo track is number 1, the buses are 2 to 7, and the session master is 8,
             // which is therefore the output of each bus.
             s.AudioTrack(u"A1", {}).MasterTrack(u"M", CreateMultichannelChannelLayout(6));
         },
         Join({{{1, 1, u"Audio 1", 2, 0, false, 0.0f}},
               ChannelRows(2, 6, 2, u"Mix", 8, alternating),
               {{8, 3, u"Mix", 2, 0, true, std::nullopt}}}),
         2,
         {kAdaptiveWarning},
         true},
        {"five-channel named master",
         [](SequenceBuilder& s) {
             // With no other track in the sequence, the master is audio track 0, the one named on
             // the next line. The name must show on the buses and on the session master alike.
             s.MasterTrack(u"M", CreateMultichannelChannelLayout(5));
             Name(s.AudioTrackImpl(0), u"Stems");
         },
         Join({ChannelRows(1, 5, 2, u"Stems", 6, untouched), {{6, 3, u"Stems", 2, 0, true, std::nullopt}}}),
         2,
         {kAdaptiveWarning},
         true},
        {"two-channel multichannel track and a stereo master",
         [](SequenceBuilder& s) {
             // A multichannel layout of just two channels is not split: it reads as an ordinary
             // two-channel track and raises no warning. Outputs stay 0 because the case never
             // calls OutputTo.
             s.AudioTrack(u"A1", {}, CreateMultichannelChannelLayout(2)).SubmixTrack(u"S1").MasterTrack(u"M");
             // Not multichannel: the master's own value goes to the session unchanged.
             s.Impl()->FindGroup(BE::kMediaType_Audio)->masterChannelValue = 7;
         },
         {{1, 1, u"Audio 1", 2, 0, false, 0.0f},
          {2, 2, u"Submix 1", 2, 0, false, 0.0f},
          {3, 3, u"Mix", 2, 0, false, 0.0f}},
         7,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S");
        c.build(sequence);
        tbses::MemorySession session;
        auto context = tbs::testsupport::ReadContext48k();
        // Counted once the session and context exist, so the comparison after the read covers only
        // the references taken during it.
        const int64_t uses = tbses::testing::GetLiveUseCount();
        EXPECT_EQ(Read(sequence, session, context), 0);
        EXPECT_EQ(tbses::testing::GetLiveUseCount(), uses) << "every session object taken is given back";
        EXPECT_EQ(Rows(session), c.expected);
        EXPECT_EQ(session.Query()->GetMasterChannels(), c.masterChannels);
        EXPECT_EQ(context->warnings, c.warnings);
        EXPECT_TRUE(context->trackChannels.empty());
        // Both flags describe the track read last. In "six-channel track first" a split track is
        // followed by a stereo one and false is expected, so each track has to set them afresh.
        EXPECT_EQ(context->trackIsMultichannelSplit, c.masterSplit);
        EXPECT_EQ(context->trackIsSplit, c.masterSplit);
    }
}

// Neither a missing track group nor a missing session counts as an error: both answer 0 and no
// track is made.
TEST(AudioTrackRead, EmptyInputsDoNothing) {
    tbses::MemorySession session;
    auto edit = session.Edit();
    auto context = tbs::testsupport::ReadContext48k();
    EXPECT_EQ(tbs::project::ReadAudioTracks({}, edit, context), 0);
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {});
    // A default-constructed pointer holds no session. The track group passed with it is real, so
    // this call reaches the check of the session alone.
    tbsdk::InterfacePtr<tbses::IEditSession> none;
    EXPECT_EQ(tbs::project::ReadAudioTracks(
                  Query<BE::IAudioTrackGroup>(sequence.Build()->GetAudioTrackGroup()), none, context),
              0);
    EXPECT_EQ(session.GetTrackCount(), 0u);
}

/// The track's own component, a fader whose level and switch both vary (so that both session
/// lanes get keys) and one effect, "E7".
void AnimatedFader(ProjectBuilder& builder, SequenceBuilder& sequence, size_t track) {
    // The order in the chain matters to callers: the fader sits at index 1, with its level as
    // parameter 0 and its switch as parameter 1, and
    // KeyframesShownNeedsStyleTwoAndNoParameterThatVaries edits it by these positions. Level and
    // switch have two keys each, hence the lane counts of 2 in the tests.
    auto own = builder.Component("Track Config", 1, {});
    own->hasAudioConfig = true;
    sequence.TrackChain(track, {own,
                                builder.Fader(builder.FloatParam(0.5f, {KeyAt(0, 0.5f), KeyAt(480, 1.0f)}),
                                              builder.BoolParam(true, {KeyAt(0, true), KeyAt(960, false)})),
                                builder.Effect("E7", 7)});
}

// A track whose rack was never made counts as having no effects, so a missing rack and an empty
// one look the same here.
size_t RackEffects(const tbses::MemoryTrack& track) { return track.rack ? track.rack->effects.size() : 0; }

// Answers 0 for a missing component, a missing lane and a lane without keys alike. A caller that
// must tell these apart has to look at the component itself.
size_t LaneKeys(const std::unique_ptr<tbses::MemoryComponent>& component, uint32_t parameter) {
    if (!component) return 0;
    const auto* lane = component->FindLane(parameter);
    return lane ? lane->Keys().size() : 0;
}

// One read covers an ordinary track with constant parameters, one with keys, a split track and a
// split master, so that settings can be compared between the kinds of session track.
TEST(AudioTrackRead, SessionTrackSettings) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S")
                        .AudioTrack(u"Shown", {})
                        .AudioTrack(u"Tall", {})
                        .AudioTrack(u"Split", {}, CreateMultichannelChannelLayout(4))
                        .MasterTrack(u"M", CreateMultichannelChannelLayout(4));
    const auto shown = sequence.AudioTrackImpl(0);
    SetIntProperty(shown, tbs::constants::kTrackTargeted, 1);
    // Below the least session height: 80 is raised to 134, and the shown keyframes add 50, giving
    // 184. The 300 of the second track is already high enough and stays.
    SetIntProperty(shown, tbs::constants::kTrackExpandedHeight, 80);
    SetIntProperty(shown, tbs::constants::kTrackAudioKeyframeStyle, 2);
    // Modes are renumbered by the read: 2 arrives as 3 and the 4 set below as 2, while
    // MissingPartsSkipTheirStep shows 1 staying 1.
    shown->trackMode = 2;
    // Only the first state is changed, so that the untouched second one can prove the states are
    // carried over one by one.
    shown->states[0] = false;
    SetIntProperty(sequence.AudioTrackImpl(1), tbs::constants::kTrackExpandedHeight, 300);
    sequence.AudioTrackImpl(1)->trackMode = 4;
    // Keyframes show only on a track whose parameters are all constant.
    auto own = builder.Component("Track Config", 1, {});
    // Same chain as AnimatedFader builds, but without keys, so this track is the one whose
    // keyframes can show and whose lanes stay empty.
    own->hasAudioConfig = true;
    sequence.TrackChain(0, {own, builder.Fader(builder.FloatParam(0.5f), builder.BoolParam(true)),
                            builder.Effect("E7", 7)});
    // Covers tracks 1 to 3: Tall, Split and the master, which follows the three audio tracks.
    for (size_t t = 1; t < 4; ++t) AnimatedFader(builder, sequence, t);
    // A pan from 0 to 1 becomes -100 to 100 in the session: 0.25 gives 0.25 * 200 - 100 = -50, and
    // the 0.75 below gives 50.
    sequence.Panner(0, "StereoToStereoPanProcessor", {builder.FloatParam(0.25f)});
    // The two keys must turn up on the panner lane of all four mono tracks, beside the static
    // value.
    sequence.Panner(2, "StereoToStereoPanProcessor",
                    {builder.FloatParam(0.75f, {KeyAt(0, 0.75f), KeyAt(48, 0.5f)})});

    tbses::MemorySession session;
    ASSERT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 0);
    // Shown is session track 1, Tall is 2, the channels of Split are 3 to 6, the master's buses 7
    // to 10 and the session master 11. The loops below rely on these numbers.
    ASSERT_EQ(session.GetTrackCount(), 2u + 4u + 5u);

    const auto& first = *session.FindTrack(1);
    EXPECT_TRUE(first.targeted);
    EXPECT_EQ(first.mode, 3u) << "mode 2 through the permutation";
    EXPECT_EQ(first.height, 184) << "at least 134, plus the keyframe area";
    EXPECT_TRUE(first.keyframesShown);
    EXPECT_FALSE(first.states[0]);
    EXPECT_TRUE(first.states[1]);
    EXPECT_EQ(StaticPan(first), -50.0f);

    const auto& tall = *session.FindTrack(2);
    EXPECT_FALSE(tall.targeted);
    EXPECT_EQ(tall.mode, 2u);
    EXPECT_EQ(tall.height, 300);
    EXPECT_FALSE(tall.keyframesShown);

    // Every session track of a split track, and of a split master (its bus too), carries the
    // track's fader and effects; the ordinary track's also carry its panner, the master's keep their split
    // pans.
    for (uint32_t i = 1; i <= session.GetTrackCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& track = *session.FindTrack(i);
        // Track 1 has only constant parameters and so gets no lane keys; the others show the two
        // keys of AnimatedFader.
        EXPECT_EQ(LaneKeys(track.volume, 0), i == 1 ? 0u : 2u);
        EXPECT_EQ(LaneKeys(track.onOff, 1), i == 1 ? 0u : 2u);
        EXPECT_EQ(RackEffects(track), 1u);
        // Tracks without a height of their own get the least height, 134.
        EXPECT_EQ(track.height, i == 1 ? 184 : i == 2 ? 300 : 134);
    }
    for (uint32_t i = 3; i <= 6; ++i) {
        EXPECT_EQ(StaticPan(*session.FindTrack(i)), 50.0f);
        EXPECT_EQ(LaneKeys(session.FindTrack(i)->panner, 0), 2u);
        EXPECT_TRUE(session.FindTrack(i)->split);
    }
    // Bus 7 belongs to the first channel, so odd numbers are the left side here.
    for (uint32_t i = 7; i <= 10; ++i) EXPECT_EQ(StaticPan(*session.FindTrack(i)), i % 2 ? -100.0f : 100.0f);
    EXPECT_EQ(StaticPan(*session.FindTrack(11)), std::nullopt);
}

// Shown needs style 2 and a chain whose parameters are all constant: one keyed parameter, here
// the fader's level, hides them.
TEST(AudioTrackRead, KeyframesShownNeedsStyleTwoAndNoParameterThatVaries) {
    struct Case {
        int style;
        bool keyed;
        bool shown;
    };
    // The first row meets both conditions; each of the other two breaks exactly one, so a wrong
    // answer points at the condition concerned.
    for (const Case c : {Case{2, false, true}, Case{1, false, false}, Case{2, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.keyed);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {});
        AnimatedFader(builder, sequence, 0);
        SetIntProperty(sequence.AudioTrackImpl(0), tbs::constants::kTrackAudioKeyframeStyle, c.style);
        auto& fader = sequence.AudioTrackImpl(0)->chain->components[1]->params;
        // AnimatedFader puts keys on the switch as well. They go in every row, which leaves the
        // level as the only parameter that may vary.
        fader[1]->boolKeys.clear();
        if (!c.keyed) fader[0]->floatKeys.clear();
        // Asks the helper directly, without a session, so the height and lanes of a full read play
        // no part in the answer.
        EXPECT_EQ(tbs::project::ShowsTrackKeyframes(
                      Query<BE::IAudioTrack>(BE::model::Ref<BE::ITrack>(sequence.AudioTrackImpl(0)))),
                  c.shown);
    }
}

// A part that cannot be obtained, on either side, costs only the step that needs it: the read
// still answers 0, the other steps of the same track still happen, and the second track is read as
// well.
TEST(AudioTrackRead, MissingPartsSkipTheirStep) {
    struct Case {
        const char* name;
        // Names the session getter made to answer null. It is null itself in the rows where the
        // sequence's track, not the session's, lacks the part.
        const char* nullGetter;  // of the session
        bool backEndPanner;
        bool fader;
        size_t volumeKeys, onOffKeys;
        bool panner;
        size_t effects = 1;
    };
    const std::vector<Case> cases = {
        {"session track without panner", "IEditAudioTrack::GetPanner", true, true, 2, 2, false},
        {"session track without volume", "IEditAudioTrack::GetVolume", true, true, 0, 2, true},
        {"session track without on/off", "IEditAudioTrack::GetOnOff", true, true, 2, 0, true},
        {"track without panner", nullptr, false, true, 2, 2, false},
        {"session track without effects rack", "IEditAudioTrack::GetEffectsRack", true, true, 2, 2, true, 0},
        {"track without fader", nullptr, true, false, 0, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {}).AudioTrack(u"A2", {});
        for (size_t t = 0; t < 2; ++t) {
            // Skipping AnimatedFader leaves out effect E7 too, which is why the row without a
            // fader also expects 0 effects.
            if (c.fader) AnimatedFader(builder, sequence, t);
            sequence.AudioTrackImpl(t)->hasPanner = c.backEndPanner;
            sequence.AudioTrackImpl(t)->trackMode = 1;
        }
        tbses::MemorySession session;
        // Has to come before the read, since the getters are called during it.
        if (c.nullGetter) tbses::testing::AnswerNull(session, c.nullGetter);
        ASSERT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 0);
        ASSERT_EQ(session.GetTrackCount(), 2u) << "the read goes on";
        for (uint32_t i = 1; i <= 2; ++i) {
            const auto& track = *session.FindTrack(i);
            // Mode and height are the same in every row because they depend on none of the parts
            // taken away.
            EXPECT_EQ(track.mode, 1u);
            EXPECT_EQ(track.height, 134);
            EXPECT_EQ(LaneKeys(track.volume, 0), c.volumeKeys);
            EXPECT_EQ(LaneKeys(track.onOff, 1), c.onOffKeys);
            EXPECT_EQ(track.panner != nullptr, c.panner);
            EXPECT_EQ(RackEffects(track), c.effects);
        }
    }
}

// Where one session track's signal goes. Output 0 means no output track; sendTargets and preFader
// run in parallel, one entry per send, in the order of the sends.
struct Connections {
    uint32_t output = 0;
    std::vector<uint32_t> sendTargets;
    std::vector<bool> preFader;
    friend bool operator==(const Connections&, const Connections&) = default;
};

// Prints a mismatch as, for example, "{out 3, sends 2pre}". It indexes preFader by the position in
// sendTargets, so both must have the same length.
void PrintTo(const Connections& c, std::ostream* out) {
    *out << "{out " << c.output << ", sends";
    for (size_t i = 0; i < c.sendTargets.size(); ++i)
        *out << " " << c.sendTargets[i] << (c.preFader[i] ? "pre" : "");
    *out << "}";
}

// Reads a track's output and sends, and also checks on the way that the stored positions run 0, 1,
// 2 without a gap. A failure there is reported even if the targets match.
Connections ConnectionsOf(const tbses::MemoryTrack& track) {
    Connections c{track.output, {}, {}};
    for (size_t i = 0; i < track.sendContainer.sends.size(); ++i) {
        const auto& send = *track.sendContainer.sends[i];
        EXPECT_EQ(send.position, i) << "positions count the track's sends";
        c.sendTargets.push_back(send.target);
        c.preFader.push_back(send.preFader);
    }
    return c;
}

// Consecutive numbers for expected session tracks: Span(5, 16) is 5 to 20.
std::vector<uint32_t> Span(uint32_t from, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(from + i);
    return out;
}

// The same numbers as a set, the form in which Outputs takes the target channels of a source
// channel. These count from 0.
std::set<uint32_t> SpanSet(uint32_t from, uint32_t count) {
    auto span = Span(from, count);
    return {span.begin(), span.end()};
}

// Expectation for a track that reaches its targets by sends alone: the output stays 0 and every
// send has the same fader position. Rows that mix both positions write the value out.
Connections Sends(std::vector<uint32_t> targets, bool preFader = false) {
    return {0, targets, std::vector<bool>(targets.size(), preFader)};
}

// The number is that of a single channel's targets, not the track's total. Warnings are kept in a
// set, so channels with equal counts share one text.
UTF16String ToSendsWarning(uint32_t outputs) {
    return u"The converted Multichannel Track \"Audio 1\" contained " +
           qelcore::string::AsciiToUTF16(std::to_string(outputs)) +
           u" track output assignments which have been mapped using Sends.";
}

// Covers how a track reaches its target. If every channel has one target channel, each mono track
// uses its output; once a channel has several, the whole track goes by sends, including the
// channels with just one target. Send components in the chain come on top of either.
TEST(AudioTrackRead, RoutingAndSends) {
    using Build = std::function<void(ProjectBuilder&, SequenceBuilder&)>;
    // The send refers to its target by track id, so the target track must have been added before
    // this is called. `target` counts the sequence's audio tracks from 0, submixes and master
    // included.
    const auto sendTo = [](ProjectBuilder& b, SequenceBuilder& s, size_t target) {
        return b.Send(s.AudioTrackImpl(target)->trackId, b.FloatParam(0.8f), b.BoolParam(true));
    };
    // The source channels become session tracks 1 to 4 and the master's buses 5 to 8, so channel c
    // of the target is session track 5 + c in the rows using this.
    const Build fourToSplitMaster = [](ProjectBuilder&, SequenceBuilder& s) {
        s.AudioTrack(u"A1", {}, CreateMultichannelChannelLayout(4))
            .MasterTrack(u"M", CreateMultichannelChannelLayout(4));
        s.OutputTo(0, 1);
    };
    struct Case {
        const char* name;
        Build build;
        std::map<uint32_t, Connections> expected;  // by session index of the source tracks
        std::set<UTF16String> warnings;
    };
    const std::vector<Case> cases = {
        {"stereo track to a submix",
         [](ProjectBuilder&, SequenceBuilder& s) {
             s.AudioTrack(u"A1", {}).SubmixTrack(u"S1").OutputTo(0, 1);
         },
         {{1, {2, {}, {}}}, {2, {0, {}, {}}}},
         {}},
        {"no output target: neither routed nor sending",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             s.AudioTrack(u"A1", {}).SubmixTrack(u"S1");
             // The track has a send component but no output target, and then the send is not
             // carried over either.
             s.TrackChain(0, {sendTo(b, s, 1)});
         },
         {{1, {0, {}, {}}}},
         {}},
        {"a send component alone in the chain is pre-fader",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             // Sequence track 2, the master, is session track 3, and the send's target, sequence
             // track 1, is session track 2.
             s.AudioTrack(u"A1", {}).SubmixTrack(u"S1").MasterTrack(u"M").OutputTo(0, 2);
             s.TrackChain(0, {sendTo(b, s, 1)});
         },
         {{1, {3, {2}, {true}}}},
         {}},
        {"every send component sends",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             // Sends are expected in chain order, and the track's output to session track 4
             // remains beside them.
             s.AudioTrack(u"A1", {}).SubmixTrack(u"S1").SubmixTrack(u"S2").MasterTrack(u"M").OutputTo(0, 3);
             s.TrackChain(0, {sendTo(b, s, 1), sendTo(b, s, 2)});
         },
         {{1, {4, {2, 3}, {true, true}}}},
         {}},
        {"a send after the audio-configuration component is post-fader",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             s.AudioTrack(u"A1", {}).SubmixTrack(u"S1").MasterTrack(u"M").OutputTo(0, 2);
             // The only difference in kind from the pre-fader rows is what stands before the send:
             // here the configuration component and the fader precede it.
             auto config = b.Component("Track Audio Configuration", 1, {});
             config->hasAudioConfig = true;
             config->configFlags = 1;
             s.TrackChain(0, {config, b.Fader(b.FloatParam(1.0f), b.BoolParam(true)), sendTo(b, s, 1)});
         },
         {{1, {3, {2}, {false}}}},
         {}},
        {"identity",
         fourToSplitMaster,
         {{1, {5, {}, {}}}, {2, {6, {}, {}}}, {3, {7, {}, {}}}, {4, {8, {}, {}}}},
         {}},
        {"swapped",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             fourToSplitMaster(b, s);
             // Replaces the straight routing set up above. Channel 0 goes to target channel 1,
             // session track 6, and channel 1 to session track 5; each still has one target, so
             // outputs are enough and no send is made.
             s.Outputs(0, {{0, {1}}, {1, {0}}, {2, {2}}, {3, {3}}});
         },
         {{1, {6, {}, {}}}, {2, {5, {}, {}}}, {3, {7, {}, {}}}, {4, {8, {}, {}}}},
         {}},
        {"fan-out goes by sends",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             fourToSplitMaster(b, s);
             // Channel 0 feeds target channels 0 and 1, so it needs sends to 5 and 6. Channels 1
             // to 3 have one target each but switch to sends with it, which produces the second
             // warning, for 1 output.
             s.Outputs(0, {{0, {0, 1}}, {1, {1}}, {2, {2}}, {3, {3}}});
         },
         {{1, Sends({5, 6})}, {2, Sends({6})}, {3, Sends({7})}, {4, Sends({8})}},
         {ToSendsWarning(2), ToSendsWarning(1)}},
        {"twenty outputs: the first sixteen",
         [](ProjectBuilder&, SequenceBuilder& s) {
             s.AudioTrack(u"A1", {}, CreateMultichannelChannelLayout(4))
                 .SubmixTrack(u"S1", CreateMultichannelChannelLayout(20));
             // The submix takes session tracks 5 to 24. Channel 0 asks for all twenty, and only 5
             // to 20 are kept; the warning counts the 16 sends, not the 20 requested.
             s.OutputTo(0, 1).Outputs(0, {{0, SpanSet(0, 20)}, {1, {1}}, {2, {2}}, {3, {3}}});
         },
         {{1, Sends(Span(5, 16))}, {2, Sends({6})}, {3, Sends({7})}, {4, Sends({8})}},
         {ToSendsWarning(16), ToSendsWarning(1)}},
        {"seventeen targets: the limit holds across output and sends",
         [&](ProjectBuilder& b, SequenceBuilder& s) {
             s.AudioTrack(u"A1", {}, CreateMultichannelChannelLayout(4))
                 .SubmixTrack(u"S1", CreateMultichannelChannelLayout(16))
                 .SubmixTrack(u"S2", CreateMultichannelChannelLayout(4));
             // S1 takes session tracks 5 to 20 and S2 takes 21 to 24. Routing alone gives channel
             // 0 its 16 sends, so nothing is left for the send component below.
             s.OutputTo(0, 1).Outputs(0, {{0, SpanSet(0, 16)}, {1, {1}}, {2, {2}}, {3, {3}}});
             // Spread channel by channel over S2. Channel 0's send to 21 would be the seventeenth
             // and is lost, which the last warning reports as 1; channels 1 to 3 keep theirs to
             // 22, 23 and 24, pre-fader beside a post-fader routing send.
             s.TrackChain(0, {sendTo(b, s, 2)});
         },
         {{1, Sends(Span(5, 16))},
          {2, {0, {6, 22}, {false, true}}},
          {3, {0, {7, 23}, {false, true}}},
          {4, {0, {8, 24}, {false, true}}}},
         {ToSendsWarning(16), ToSendsWarning(1),
          u"Maxium number of 16 Sends reached for Track \"Audio 1\". 1 additional routing or Send "
          u"information lost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S");
        c.build(builder, sequence);
        tbses::MemorySession session;
        auto context = tbs::testsupport::ReadContext48k();
        const int64_t uses = tbses::testing::GetLiveUseCount();
        ASSERT_EQ(Read(sequence, session, context), 0);
        EXPECT_EQ(tbses::testing::GetLiveUseCount(), uses);
        // Only the session tracks named by the row are looked up, so a row says nothing about the
        // others, such as the buses of a split target.
        std::map<uint32_t, Connections> actual;
        for (const auto& [index, expected] : c.expected) {
            ASSERT_NE(session.FindTrack(index), nullptr);
            actual[index] = ConnectionsOf(*session.FindTrack(index));
        }
        EXPECT_EQ(actual, c.expected);
        // Works on a copy and drops the warning for split tracks; for rows without a split track
        // the erase changes nothing.
        std::set<UTF16String> warnings = context->warnings;
        warnings.erase(kAdaptiveWarning);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Follows the values of a send component into the session's send, using two sends with opposite
// switches so that both directions of the switch are seen.
TEST(AudioTrackRead, SendCarriesLevelPanAndSwitch) {
    ProjectBuilder builder;
    // The output target is needed even though only sends are checked, because a track without one
    // gets no sends.
    auto sequence =
        builder.Sequence(u"S").AudioTrack(u"A1", {}).SubmixTrack(u"S1").SubmixTrack(u"S2").OutputTo(0, 1);
    auto send =
        builder.Send(sequence.AudioTrackImpl(1)->trackId, builder.FloatParam(0.8f), builder.BoolParam(true));
    // The send has a panner of its own, separate from the track's. Its 1.0 is the top of the range
    // and must arrive as 100.
    builder.SetPanner(send->panner, "StereoToStereoPanProcessor", {builder.FloatParam(1.0f)});
    auto switchedOff =
        builder.Send(sequence.AudioTrackImpl(2)->trackId, builder.FloatParam(0.5f), builder.BoolParam(false));
    sequence.TrackChain(0, {send, switchedOff});
    tbses::MemorySession session;
    ASSERT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 0);
    const auto& sends = session.FindTrack(1)->sendContainer.sends;
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0]->target, 2u);
    EXPECT_EQ(tbs::testsupport::StaticOf(sends[0]->parameters, 1), 0.8f) << "the level";
    EXPECT_EQ(tbs::testsupport::StaticOf(sends[0]->panTarget, 0), 100.0f) << "the pan, hard right";
    // The switch b: the send is enabled when b is false, parameter 0 is 0.0 for true and 1.0
    // for false; the block's flag stays as the new send had it (true).
    EXPECT_EQ(tbs::testsupport::StaticOf(sends[0]->parameters, 0), 0.0f);
    EXPECT_FALSE(sends[0]->enabled);
    EXPECT_TRUE(sends[0]->parameters.flag);
    EXPECT_EQ(sends[1]->target, 3u);
    EXPECT_EQ(tbs::testsupport::StaticOf(sends[1]->parameters, 0), 1.0f);
    EXPECT_TRUE(sends[1]->enabled);
    EXPECT_TRUE(sends[1]->parameters.flag);
}

/// The back-end item index of each session clip of the track.
std::vector<uint32_t> ClipIndices(const tbses::MemoryTrack& track) {
    // The index is the item's place on the sequence's track, not its place in the session's list,
    // so the result shows which clips were passed over.
    std::vector<uint32_t> indices;
    for (const auto& clip : track.clips) indices.push_back(clip->GetIndex());
    return indices;
}

// On a split track a clip is placed only on the mono tracks whose channels it feeds. A feeds the
// first two of the four channels, B just the second and C none, so session tracks 3 and 4 stay
// empty.
TEST(AudioTrackRead, ClipsGoToTheSessionTracksOfTheChannelsTheyFeed) {
    ProjectBuilder builder;
    auto sequence =
        builder.Sequence(u"S")
            .Rates(qelmediatypes::TickTime::kTicksPerSecond / 25, tbs::testsupport::kTicksPerFrame48k)
            .AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 1, 2}, {u"C", 2, 3}}, CreateMultichannelChannelLayout(4))
            .ChannelSources(0, 1, {-1, 0})  // only clip channel 1 is routed
            .ChannelSources(0, 2, {-1, -1});
    // Switched off on the track but checked on a clip: the session's clip flag has to reflect it.
    sequence.AudioTrackImpl(0)->switchOn = false;
    tbses::MemorySession session;
    auto context = tbs::testsupport::ReadContext48k();
    ASSERT_EQ(Read(sequence, session, context), 0);
    EXPECT_EQ(ClipIndices(*session.FindTrack(1)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(ClipIndices(*session.FindTrack(2)), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(session.FindTrack(3)->clips.empty());
    EXPECT_TRUE(session.FindTrack(4)->clips.empty());
    EXPECT_FALSE(session.FindTrack(2)->clips[1]->GetFlag()) << "the clip track's switch";
    const auto& b = *session.FindTrack(2)->clips[1];
    EXPECT_EQ(Text(b.GetName()), u"B");
    // B lies at 1 s to 2 s, which is frame 48000 with a length of 48000 at 48 kHz.
    EXPECT_EQ(b.start, 48000);
    EXPECT_EQ(b.duration, 48000);
    // C feeds no channel at all and is lost, with one warning; B only misses some tracks.
    const std::u16string lostC = u"Clip C was not carried over: its channel routing feeds none of its track's channels.";
    EXPECT_EQ(context->warnings.count(lostC), 1u);
    // Searches all texts instead of one exact warning, so any wording that mentions B would fail.
    for (const auto& warning : context->warnings)
        EXPECT_EQ(warning.find(u"Clip B"), std::u16string::npos) << qelcore::string::UTF16to8(warning);
}

// A clip that fails ends its track's clips: the clips before it and the failed one are in the
// session, the one after is not, and the track answers the failure.
TEST(AudioTrackRead, AFailedClipEndsItsTracksClips) {
    // The null parameter in B's effect is what makes that clip fail. B stands between two sound
    // clips so that both sides of the failure can be checked.
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S")
                        .AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 1, 2}, {u"C", 2, 3}})
                        .Chain(0, 1, {builder.Volume(1), builder.Effect("Broken", 9, {nullptr})});
    tbses::MemorySession session;
    EXPECT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 1);
    EXPECT_EQ(ClipIndices(*session.FindTrack(1)), (std::vector<uint32_t>{0, 1}));
}

/// A from `aStart` to 10 s and B from 10 s to 20 s (in point 5 s), crossfaded from 9 s to 11 s.
auto CrossfadedPair(ProjectBuilder& builder, double aStart) {
    // A needs media beyond its end at 10 s, or the fade could not run on to 11 s. Media not given
    // a length here can end with the clip, as the trimmed fade in
    // CrossfadeRecordNamesPartnersAndTrimsToContent shows.
    builder.MediaClip(u"A", 30);
    return builder.Sequence(u"S")
        .Rates(qelmediatypes::TickTime::kTicksPerSecond / 25, tbs::testsupport::kTicksPerFrame48k)
        .AudioTrack(u"A1", {{u"A", aStart, 10}, {u"B", 10, 20, 5}})
        .Crossfade(0, 0, "Constant Power", 9, 11);
}

TEST(AudioTrackRead, CrossfadedClipsShareTheirFades) {
    ProjectBuilder builder;
    auto sequence = CrossfadedPair(builder, 0);
    tbses::MemorySession session;
    ASSERT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 0);
    const auto& clips = session.FindTrack(1)->clips;
    ASSERT_EQ(clips.size(), 2u);
    // Partners are named by clip index on the same track, and each clip of the pair must point at
    // the other.
    EXPECT_EQ(clips[0]->fadeOutPartner, 1);
    EXPECT_EQ(clips[1]->fadeInPartner, 0);
    ASSERT_TRUE(clips[0]->fadeOut && clips[1]->fadeIn);
    // Both fades cover 9 s to 11 s on the timeline; B now starts at 9 s.
    EXPECT_EQ(clips[0]->fadeOut->end - clips[0]->fadeOut->start, 2 * 48000);
    EXPECT_EQ(clips[1]->start, 9 * 48000);
    // Fade positions count from the clip's own start. The fade lies at 9 s to 11 s on the
    // timeline, and since B now starts at 9 s it runs from 0 to 96000 inside the clip.
    EXPECT_EQ(clips[1]->fadeIn->start, 0);
    EXPECT_EQ(clips[1]->fadeIn->end, 2 * 48000);
}

// A loaded clip may carry no frame rate; its times still lie on the sequence's sample frames, so
// either partner of a crossfade keeps its place, its length and its partner.
TEST(AudioTrackRead, ACrossfadedClipWithoutFrameRateKeepsItsTimesAndPartner) {
    // Takes the frame rate away from A in one pass and from B in the other, with the same results
    // expected of both clips each time.
    for (size_t unsetClip : {0u, 1u}) {
        SCOPED_TRACE(unsetClip);
        ProjectBuilder builder;
        // A starts at 2 s here, so that a start wrongly falling back to 0 would be noticed.
        auto sequence = CrossfadedPair(builder, 2);
        sequence.Item(0, unsetClip)->childClip->clip->frameRate = qelmediatypes::kTime_Unset;
        tbses::MemorySession session;
        ASSERT_EQ(Read(sequence, session, tbs::testsupport::ReadContext48k()), 0);
        const auto& clips = session.FindTrack(1)->clips;
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[0]->fadeOutPartner, 1);
        EXPECT_EQ(clips[1]->fadeInPartner, 0);
        // A runs from 2 s to the crossfade's end at 11 s; B starts at 9 s, 1 s before its in point.
        EXPECT_EQ((std::array<int64_t, 3>{clips[0]->start, clips[0]->duration, clips[0]->sourceOffset}),
                  (std::array<int64_t, 3>{2 * 48000, 9 * 48000, 0}));
        // B still ends at 20 s, so starting at 9 s makes it 11 s long, and its in point moves from
        // 5 s back to 4 s.
        EXPECT_EQ((std::array<int64_t, 3>{clips[1]->start, clips[1]->duration, clips[1]->sourceOffset}),
                  (std::array<int64_t, 3>{9 * 48000, 11 * 48000, 4 * 48000}));
    }
}

TEST(AudioTrackRead, AbortMidTrackStopsTheWalk) {
    ProjectBuilder builder;
    auto sequence =
        builder.Sequence(u"S")
            .Rates(qelmediatypes::TickTime::kTicksPerSecond / 25, tbs::testsupport::kTicksPerFrame48k)
            .AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 1, 2}, {u"C", 2, 3}})
            .AudioTrack(u"A2", {{u"A", 0, 1}, {u"B", 1, 2}, {u"C", 2, 3}}, CreateMultichannelChannelLayout(4))
            .AudioTrack(u"A3", {{u"A", 0, 1}})
            .SubmixTrack(u"S1")
            .OutputTo(0, 3);
    // Kept as the concrete type so that the test can set the stopping point and read the log,
    // while the context holds the same object through its interface.
    auto progress = qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>();
    auto context = tbs::testsupport::ReadContext48k();
    context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
    // Three updates and two ends of the first track, then the second clip on the first mono
    // track of the split second track.
    progress->SetStopAfter(7);
    tbses::MemorySession session;
    EXPECT_EQ(Read(sequence, session, context), 8);

    // A1 is session track 1 and the four channels of A2 are 2 to 5. All four exist although the
    // stop came on the first of them; A3 and S1 were not reached.
    EXPECT_EQ(session.GetTrackCount(), 5u) << "no track after the aborted one is made";
    // Clip 1, at whose update the stop came, is already in the session; clip 2 is not.
    EXPECT_EQ(ClipIndices(*session.FindTrack(2)), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(session.FindTrack(3)->clips.empty())
        << "nor is a later session track of the aborted track read";
    // A1 has S1 as its output target, so a routing step carried out after the stop would have had
    // something to set.
    EXPECT_EQ(session.FindTrack(1)->output, 0u) << "nothing is routed";
    EXPECT_EQ(progress->GetDepth(), 0u) << "every phase is ended";
    // The 4 of the outer phase matches the sequence's four tracks, submix included, and the 3 of
    // the innermost one matches the clips of A1. The two ends close the inner phases while the
    // outer one stays open for A2.
    const std::vector<std::string> firstTrack = {"Start(1,4)", "Start(1,1)", "Start(1,3)", "Update(1)",
                                                 "Update(2)",  "Update(3)",  "End()",      "End()"};
    const auto calls = progress->GetCalls();
    // Guards the copy below, which would run past the end of a shorter log.
    ASSERT_GE(calls.size(), firstTrack.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + firstTrack.size()), firstTrack)
        << "positions within the phase";
    EXPECT_EQ(progress->GetDescriptions(),
              (std::vector<UTF16String>{u"Translating Track \"Audio 1\"", u"Translating Track \"Audio 2\""}));
}

// The abort is the bit 8 however the track's other steps went: an effect parameter that cannot
// be copied (1) and then an abort among the clips still answer 8, not 9.
TEST(AudioTrackRead, AbortBesideAFailedStepAnswersEight) {
    // The pass without an abort proves that the broken effect really gives 1; otherwise the 8 of
    // the other pass would say nothing about how the two combine.
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "not aborted");
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 1, 2}});
        auto own = builder.Component("Track Config", 1, {});
        own->hasAudioConfig = true;
        sequence.TrackChain(0, {own, builder.Fader(builder.FloatParam(1.0f), builder.BoolParam(true)),
                                builder.Effect("Broken", 9, {nullptr})});
        auto progress = qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>();
        auto context = tbs::testsupport::ReadContext48k();
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
        // The very first counted call stops the read, so the abort comes among the clips of the
        // track whose effect fails.
        if (abort) progress->SetStopAfter(1);
        tbses::MemorySession session;
        EXPECT_EQ(Read(sequence, session, context), abort ? 8 : 1);
    }
}

// Calls the crossfade check directly and looks at the record it leaves in the context for clips
// with a fade on the right, on both sides and on the left.
TEST(AudioTrackRead, CrossfadeRecordNamesPartnersAndTrimsToContent) {
    ProjectBuilder builder;
    builder.MediaClip(u"A", 30);
    auto sequence =
        builder.Sequence(u"S")
            .Rates(qelmediatypes::TickTime::kTicksPerSecond / 25, tbs::testsupport::kTicksPerFrame48k)
            .AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 10, 20, 5}, {u"C", 20, 30}})
            .Crossfade(0, 0, "Constant Power", 9, 11)
            .Crossfade(0, 1, "Constant Power", 19, 21);
    auto items =
        Query<BE::IClipTrack>(BE::model::Ref<BE::ITrack>(sequence.AudioTrackImpl(0)))->GetTrackItems();
    auto context = tbs::testsupport::ReadContext48k();
    // Runs the check for one clip and returns the record as previous partner, next partner,
    // leading start and end, trailing start and end, with the four times in seconds of the
    // timeline. The context is shared by all calls, so warnings add up from one to the next.
    const auto record = [&](size_t index) {
        context->trackFadeRecord.previousClipIndex = 42;  // left from an earlier clip
        tbs::project::CheckClipCrossfades(items, index, context);
        const auto& r = context->trackFadeRecord;
        return std::vector<int64_t>{int64_t(r.previousClipIndex), int64_t(r.nextClipIndex),
                                    r.leadingStart / 48000,       r.leadingEnd / 48000,
                                    r.trailingStart / 48000,      r.trailingEnd / 48000};
    };
    // "No partner" is the 32-bit value with all bits set. Widened to 64 bits it is 4294967295, not
    // -1, so it has to be compared in this form.
    const int64_t none = 0xFFFFFFFF;
    // A has no clip before it, so the seeded 42 must be gone and the leading times are 0. Its 30 s
    // of media cover the fade up to 11 s, which is why no warning follows.
    EXPECT_EQ(record(0), (std::vector<int64_t>{none, 1, 0, 0, 9, 11}));
    EXPECT_TRUE(context->warnings.empty());
    // B's media (in point 5 s of 15 s) ends at 20 s on the timeline: the fade into C stops there.
    EXPECT_EQ(record(1), (std::vector<int64_t>{0, 2, 9, 11, 19, 20}));
    // One warning in total after two calls, the first of which raised none, so it belongs to B's
    // shortened fade.
    EXPECT_EQ(context->warnings.size(), 1u);
    // C sees the same shortened fade from its side, 19 s to 20 s instead of 21 s, so both partners
    // agree on its extent.
    EXPECT_EQ(record(2), (std::vector<int64_t>{1, none, 19, 20, 0, 0}));
}

}  // namespace

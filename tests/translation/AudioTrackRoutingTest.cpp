/*
 * Checks how the channel outputs of a project audio track become session track outputs, channel
 * routings and sends. The routing tests place a source and a target translator in one in-memory
 * session, run RouteTrackOutput or AddSends on them, and read the outcome back through the
 * session's query side. The source takes the session track indices from 1 and the target starts
 * right after it, so the expected numbers follow from how many session tracks the source has.
 * Warnings gather in a ReadTranslationContext and are compared as text.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/AudioTrackRouting.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using qelcore::classref::Query;
using tbs::project::AudioTrackTranslator;
using tbs::project::ChannelList;
using tbs::project::OutputAssignment;
using tbs::project::ReadTranslationContext;
using tbs::testsupport::ProjectBuilder;
using Sends = std::vector<tbsdk::InterfacePtr<tbses::IEditSend>>;

// A translator whose session tracks start at `first`: one mono session track per channel when
// split, else one carrying every channel; a master's stereo bus follows its mono tracks.
AudioTrackTranslator MakeTranslator(tbses::MemorySession& session, uint32_t first, uint32_t channels,
                                    bool split, InterfaceRef<BE::IAudioTrack> track = {}, bool bus = false) {
    auto edit = session.Edit();
    AudioTrackTranslator translator(first, std::move(track), edit);
    translator.SetChannelCount(channels);
    // The bus is not part of this count, so a caller that places another translator after this one
    // by the count must not have asked for a bus.
    translator.SetSessionTrackCount(split ? channels : 1);
    uint32_t index = first;
    // Takes the next free index on each call, so the order of the calls fixes the numbering: with
    // first 10 and six split channels the mono tracks get 10 to 15 and the bus gets 16.
    auto add = [&](ChannelList carried) {
        translator.AddSessionTrack(index,
                                   tbsdk::InterfacePtr<tbses::IEditAudioTrack>(edit->GetAudioTrack(index)),
                                   std::move(carried));
        ++index;
    };
    // The unsplit form returns early, so the bus flag has no effect on it.
    if (!split) {
        ChannelList all;
        for (uint32_t c = 0; c < channels; ++c) all.push_back(c);
        add(all);
        return translator;
    }
    for (uint32_t c = 0; c < channels; ++c) add({c});
    if (bus) {
        // The bus is registered with the same channel list as its session track, {0, 1}, which is
        // the list FindSessionTrackIndex is later asked for to reach it.
        translator.SetBusChannels({0, 1});
        add({0, 1});
    }
    return translator;
}

// What the session holds for a source after routing. Both vectors run in parallel, one entry per
// source session track; an output of 0 goes with a track that is routed by sends instead.
struct Routed {
    std::vector<uint32_t> outputs;                   // per source session track, in index order
    std::vector<std::vector<uint32_t>> sendTargets;  // per source session track
};

// Walks the source's recorded session tracks and reads each from the session. It also checks what
// every send must satisfy: positions without gaps, post-fader, enabled, and parameters present
// with their flag set. These are non-fatal expectations, so a failure is reported in the calling
// test and the reading goes on.
Routed ReadBack(tbses::MemorySession& session, const AudioTrackTranslator& source) {
    Routed routed;
    auto query = session.Query();
    for (const auto& [index, entry] : source.GetSessionTracks()) {
        // The translator's indices start at 1 while the query counts from 0, hence the
        // subtraction.
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(query->GetAudioTrack(index - 1));
        routed.outputs.push_back(track->GetOutputTargetId());
        std::vector<uint32_t> targets;
        for (uint32_t s = 0; s < track->GetSendCount(); ++s) {
            tbsdk::InterfacePtr<tbses::IQuerySend> send(track->GetSend(s));
            EXPECT_EQ(send->GetPosition(), s);
            EXPECT_FALSE(send->IsPreFader());
            EXPECT_TRUE(send->IsEnabled());
            tbsdk::InterfacePtr<tbses::IQuerySendParameters> parameters(send->GetParameters());
            EXPECT_TRUE(parameters && parameters->GetFlag());
            targets.push_back(send->GetTarget());
        }
        // Pushed even when empty, so that sendTargets stays aligned with outputs.
        routed.sendTargets.push_back(targets);
    }
    return routed;
}

// The number counts the channel's assigned outputs after the cut to sixteen, not the sends made:
// outputs {0, 1} into one unsplit target make a single send but still report 2, and twenty outputs
// report 16.
UTF16String ToSendsWarning(int outputs) {
    return u"The converted Multichannel Track \"Audio 1\" contained " +
           qelcore::string::AsciiToUTF16(std::to_string(outputs)) +
           u" track output assignments which have been mapped using Sends.";
}

// The number is how many targets found no room: 17 targets on a track without sends lose 1.
UTF16String LimitWarning(int lost) {
    return u"Maxium number of 16 Sends reached for Track \"Audio 1\". " +
           qelcore::string::AsciiToUTF16(std::to_string(lost)) +
           u" additional routing or Send information lost";
}

// Half-open run as a set, the form an output assignment takes per channel: Range(0, 20) holds 0 to
// 19.
std::set<uint32_t> Range(uint32_t from, uint32_t count) {
    std::set<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.insert(from + i);
    return out;
}

// The same run as an ordered list, because sends are compared in order: Indices(5, 16) is 5 to 20.
std::vector<uint32_t> Indices(uint32_t from, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(from + i);
    return out;
}

TEST(AudioTrackRouting, OutputAssignmentsAndSends) {
    struct Case {
        const char* name;
        uint32_t sourceChannels;
        // Maps each source channel to the set of target channels it feeds. For a split source an
        // empty set counts as the channel's own number.
        OutputAssignment outputs;
        uint32_t targetChannels;
        bool targetSplit;
        bool targetBus;
        Routed expected;
        // A set, so equal texts collapse: three session tracks with one output each leave a single
        // warning with the number 1.
        std::set<UTF16String> warnings;
    };
    const std::vector<std::vector<uint32_t>> noSends4(4);
    // A four-channel source fills indices 1 to 4, so its target starts at 5; a one- or two-channel
    // source is the single track 1 and its target starts at 2. In the bus case the six mono tracks
    // are therefore 2 to 7 and the bus is 8. One channel with several outputs switches the whole
    // track to sends: all four outputs become 0, even for channels that feed just one target.
    const std::vector<Case> cases = {
        {"identity",
         4,
         {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}},
         4,
         true,
         false,
         {{5, 6, 7, 8}, noSends4},
         {}},
        {"unrouted channels are identity",
         4,
         {{0, {0}}, {1, {}}, {2, {2}}, {3, {3}}},
         4,
         true,
         false,
         {{5, 6, 7, 8}, noSends4},
         {}},
        {"swapped",
         4,
         {{0, {1}}, {1, {0}}, {2, {2}}, {3, {3}}},
         4,
         true,
         false,
         {{6, 5, 7, 8}, noSends4},
         {}},
        {"fan-out goes by sends",
         4,
         {{0, {0, 1}}, {1, {1}}, {2, {2}}, {3, {3}}},
         4,
         true,
         false,
         {{0, 0, 0, 0}, {{5, 6}, {6}, {7}, {8}}},
         {ToSendsWarning(2), ToSendsWarning(1)}},
        {"fan-out to one unsplit track sends once",
         4,
         {{0, {0, 1}}, {1, {1}}, {2, {2}}, {3, {3}}},
         2,
         false,
         false,
         {{0, 0, 0, 0}, {{5}, {5}, {5}, {5}}},
         {ToSendsWarning(2), ToSendsWarning(1)}},
        {"twenty outputs: the first sixteen",
         4,
         {{0, Range(0, 20)}, {1, {1}}, {2, {2}}, {3, {3}}},
         20,
         true,
         false,
         {{0, 0, 0, 0}, {Indices(5, 16), {6}, {7}, {8}}},
         {ToSendsWarning(16), ToSendsWarning(1)}},
        {"split track to an unsplit target",
         4,
         {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}},
         2,
         false,
         false,
         {{5, 5, 5, 5}, noSends4},
         {}},
        // A two-channel multichannel track has one session track: routed whole, not left silent.
        {"unsplit track with swapped channels", 2, {{0, {1}}, {1, {0}}}, 2, false, false, {{2}, {{}}}, {}},
        {"unsplit mono track feeds a split master's bus", 1, {{0, {0}}}, 6, true, true, {{8}, {{}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder builder;
        auto sequence =
            builder.Sequence(u"S")
                .AudioTrack(u"A1", {}, qelmediatypes::CreateMultichannelChannelLayout(c.sourceChannels))
                .Outputs(0, c.outputs);
        auto track = Query<BE::IAudioTrack>(
            InterfaceRef<BE::ITrack>(sequence.Build()->GetAudioTrackGroup()->GetTrack(0)));
        ASSERT_FALSE(track.IsEmpty());
        // Confirms that the builder stored the assignment unchanged, so a later mismatch points at
        // the routing and not at the setup.
        ASSERT_EQ(track->GetOutputAssignment(), c.outputs);

        tbses::MemorySession session;
        // More than two channels means one session track per channel; mono and stereo stay in one.
        const bool split = c.sourceChannels > 2;
        auto source = MakeTranslator(session, 1, c.sourceChannels, split, track);
        const uint32_t targetFirst = 1 + source.GetSessionTrackCount();
        auto target = MakeTranslator(session, targetFirst, c.targetChannels, c.targetSplit, {}, c.targetBus);
        boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);

        tbs::project::RouteTrackOutput(source, target, context);
        const Routed routed = ReadBack(session, source);
        EXPECT_EQ(routed.outputs, c.expected.outputs);
        EXPECT_EQ(routed.sendTargets, c.expected.sendTargets);
        EXPECT_EQ(context->warnings, c.warnings);
    }
}

TEST(AudioTrackRouting, AnUnsplitTrackKeepsItsChannelRoutingInTheSession) {
    struct Case {
        const char* name;
        qelmediatypes::AudioChannelLayout layout;
        OutputAssignment outputs;
        // An output of -1 stands for a channel without an output. Unlike in a split track, an
        // empty set is kept as unrouted here, not turned into the channel's own number.
        std::optional<std::map<uint32_t, int32_t>> routing;  // by source channel; none: no routing made
    };
    const auto mono = qelmediatypes::CreateMonoChannelLayout();
    const auto stereo = qelmediatypes::CreateStereoChannelLayout();
    const std::vector<Case> cases = {
        {"mono to the right side", mono, {{0, {1}}}, std::map<uint32_t, int32_t>{{0, 1}}},
        {"stereo swapped", stereo, {{0, {1}}, {1, {0}}}, std::map<uint32_t, int32_t>{{0, 1}, {1, 0}}},
        {"an unrouted channel stays unrouted",
         stereo,
         {{0, {0}}, {1, {}}},
         std::map<uint32_t, int32_t>{{0, 0}, {1, -1}}},
        {"every channel to its own output", stereo, {{0, {0}}, {1, {1}}}, std::nullopt},
        // One output per channel is all the session's routing holds.
        {"a channel to both sides", mono, {{0, {0, 1}}}, std::nullopt},
        {"a split track routes by its session tracks' outputs",
         qelmediatypes::CreateMultichannelChannelLayout(4),
         {{0, {1}}, {1, {0}}, {2, {2}}, {3, {3}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {}, c.layout).Outputs(0, c.outputs);
        auto track = Query<BE::IAudioTrack>(
            InterfaceRef<BE::ITrack>(sequence.Build()->GetAudioTrackGroup()->GetTrack(0)));
        tbses::MemorySession session;
        const uint32_t channels = uint32_t(c.layout.size());
        auto source = MakeTranslator(session, 1, channels, channels > 2, track);
        // The target is one two-channel session track; behind an unsplit source it has index 2.
        auto target = MakeTranslator(session, 1 + source.GetSessionTrackCount(), 2, false);
        boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);
        tbs::project::RouteTrackOutput(source, target, context);

        auto query = session.Query();
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> sessionTrack(query->GetAudioTrack(0));
        tbsdk::InterfacePtr<tbses::IQueryChannelRouting> routing(sessionTrack->GetChannelRouting());
        ASSERT_EQ(bool(routing), c.routing.has_value());
        // Cases that expect no routing end here, the assertion above having confirmed that there
        // is none.
        if (!routing) continue;
        std::map<uint32_t, int32_t> actual;
        // Reads just the channels the case names, so the comparison says nothing about others.
        for (const auto& [channel, output] : *c.routing) actual[channel] = routing->GetOutputChannel(channel);
        EXPECT_EQ(actual, *c.routing);
        EXPECT_EQ(sessionTrack->GetOutputTargetId(), 2u) << "the track still goes whole to the target";
    }
}

TEST(AudioTrackRouting, SendLimitHoldsAcrossOutputAndLaterSends) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S")
                        .AudioTrack(u"A1", {}, qelmediatypes::CreateMultichannelChannelLayout(4))
                        .Outputs(0, {{0, Range(0, 15)}, {1, {1}}, {2, {2}}, {3, {3}}});
    auto track =
        Query<BE::IAudioTrack>(InterfaceRef<BE::ITrack>(sequence.Build()->GetAudioTrackGroup()->GetTrack(0)));
    tbses::MemorySession session;
    auto source = MakeTranslator(session, 1, 4, true, track);
    auto target = MakeTranslator(session, 5, 20, true);
    boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);
    tbs::project::RouteTrackOutput(source, target, context);

    // Session track 1 already sends fifteen times from its output assignment: one more send,
    // then the limit, with the two targets not yet handled.
    Sends sends;
    const ChannelList first{0};
    const ChannelList targets = {15, 16, 17};
    // Channels 15, 16 and 17 of the target are indices 20, 21 and 22. Only 20 still fits, which
    // completes the run 5 to 20 checked below.
    tbs::project::AddSends(source, first, targets, target, sends, context);
    // The list receives the sends this call made, not the fifteen that were there before.
    EXPECT_EQ(sends.size(), 1u);
    EXPECT_TRUE(context->warnings.count(LimitWarning(2))) << "two of three targets are lost";
    EXPECT_EQ(ReadBack(session, source).sendTargets[0], Indices(5, 16));

    // The lists passed in are left alone, so a later send component of the track still sends
    // from its other session tracks.
    EXPECT_EQ(first, ChannelList{0});
    EXPECT_EQ(targets.size(), 3u);
    Sends more;
    // The limit counts per source session track: the one carrying channel 1 has a single send so
    // far, so it takes another although channel 0's track is full.
    tbs::project::AddSends(source, {1}, {5}, target, more, context);
    EXPECT_EQ(more.size(), 1u);
}

TEST(AudioTrackRouting, SeventeenTargetsMakeSixteenSends) {
    tbses::MemorySession session;
    auto source = MakeTranslator(session, 1, 4, true);
    auto target = MakeTranslator(session, 5, 17, true);
    boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);
    Sends sends;
    // Used as target channels 0 to 16 here, which are the session track indices 5 to 21; the last
    // one is dropped.
    std::vector<uint32_t> all(Indices(0, 17));
    tbs::project::AddSends(source, {2}, all, target, sends, context);
    EXPECT_EQ(sends.size(), 16u);
    const Routed routed = ReadBack(session, source);
    // Position 2 is the session track carrying channel 2, the only one asked to send.
    EXPECT_EQ(routed.sendTargets[2], Indices(5, 16));
    EXPECT_TRUE(routed.sendTargets[0].empty());
    // The source track reference is empty here: its name is the empty text.
    EXPECT_EQ(context->warnings.size(), 1u);
    // LimitWarning has a fixed track name in it, so the text is checked in two pieces around the
    // name.
    EXPECT_TRUE(context->warnings.begin()->find(u"16 Sends reached") != UTF16String::npos);
    EXPECT_TRUE(context->warnings.begin()->ends_with(u". 1 additional routing or Send information lost"));
}

TEST(AudioTrackRouting, FindSessionTrackIndex) {
    tbses::MemorySession session;
    auto unsplit = MakeTranslator(session, 3, 2, false);
    EXPECT_EQ(tbs::project::FindSessionTrackIndex(unsplit, {7}), 3u)
        << "a single session track takes anything";
    auto split = MakeTranslator(session, 10, 6, true, {}, true);
    EXPECT_EQ(tbs::project::FindSessionTrackIndex(split, {4}), 14u);
    EXPECT_EQ(tbs::project::FindSessionTrackIndex(split, {0, 1}), 16u);
    // Channels 0 to 5 exist, so 6 matches no session track and the answer is 0, which cannot be
    // mistaken for a track because indices start at 1.
    EXPECT_EQ(tbs::project::FindSessionTrackIndex(split, {6}), 0u);
    // With no session track added, even channel 0 finds nothing; the rule that a single track
    // takes anything needs that one track.
    AudioTrackTranslator empty(1, {}, session.Edit());
    EXPECT_EQ(tbs::project::FindSessionTrackIndex(empty, {0}), 0u);
}

}  // namespace

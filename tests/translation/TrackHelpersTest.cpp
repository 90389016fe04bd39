/*
 * Tests the helpers that read and write a back-end track's name, targeted and expanded flags and
 * height, and those that copy these from a session track. The state lives in the track's property
 * store, so most tests write through one helper and read back through another or straight from the
 * store. Checked writers leave read-only properties alone and broadcast a warning, which arrives
 * only once messages are pumped. Empty references are accepted everywhere they are tried and lead
 * to a neutral value, a failure result or no write.
 */
#include <gtest/gtest.h>

#include "frame/StaticConstants.h"
#include "qelcore/Messaging.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/TrackHelpers.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;
namespace keys = tbs::constants;

/// Counts the read-only warnings broadcast on a store's station.
struct WarningCounter : qelcore::messaging::Listener {
    // The handler is set before the listener joins the station. The station is given a raw
    // pointer, so the destructor must take the listener off again before the object goes away.
    explicit WarningCounter(const InterfaceRef<BE::IProperties>& store) : station(store->GetStation()) {
        On<BE::OverrideReadOnlyPropertyWarningMessage>([this](const auto&) { ++warnings; });
        qelcore::messaging::AddRawListener(station, this);
    }
    ~WarningCounter() { qelcore::messaging::RemoveRawListener(station, this); }
    // Warnings wait in the message queue until it is pumped here. The result is the total since
    // construction, not the number of new ones.
    int Delivered() {
        qelcore::messaging::testing::PumpMessages();
        return warnings;
    }
    // Kept so that the destructor leaves the same station that was joined, without needing the
    // store again.
    qelcore::utility::ImmutableString station;
    int warnings = 0;
};

class TrackHelpersTest : public ::testing::Test {
protected:
    // Gives two video tracks, five audio tracks at indices 0 to 4 and a mono one at index 5. The
    // names passed here are not what GetTrackName reads: the track built as "A" at index 0 still
    // answers "Audio 1".
    void SetUp() override {
        auto sequence = builder.Sequence(u"Seq");
        sequence.VideoTrack(u"V1", {}).VideoTrack(u"V2", {});
        for (int i = 0; i < 5; ++i) sequence.AudioTrack(u"A", {});
        sequence.AudioTrack(u"Mono", {}, qelmediatypes::CreateMonoChannelLayout());
        impl = sequence.Impl();
        seq = sequence.Build();
    }
    InterfaceRef<BE::ITrack> Audio(size_t index) const { return seq->GetAudioTrackGroup()->GetTrack(index); }
    InterfaceRef<BE::ITrack> Video(size_t index) const { return seq->GetVideoTrackGroup()->GetTrack(index); }
    // Sets the kind in the model directly; the index is zero-based within the audio group.
    void SetKind(size_t index, int32_t kind) { impl->EnsureGroup(BE::kMediaType_Audio)->tracks[index]->trackKind = kind; }
    static InterfaceRef<BE::IProperties> Props(const InterfaceRef<BE::ITrack>& track) { return Query<BE::IProperties>(track); }

    ProjectBuilder builder;
    std::shared_ptr<BE::model::SequenceImpl> impl;
    InterfaceRef<BE::ISequence> seq;
};

TEST_F(TrackHelpersTest, DefaultNamesFollowTheMediaTypeAndKindAndANamePropertyWins) {
    // Kind 3 reads as "Mix", 2 as a numbered "Submix", and 7 stands for a kind the helper does not
    // know.
    SetKind(2, 3);
    SetKind(3, 7);
    SetKind(4, 2);
    EXPECT_EQ(tbs::project::GetTrackName(Video(1)), u"Video 2");
    EXPECT_EQ(tbs::project::GetTrackName(Audio(0)), u"Audio 1");
    // The number is the position in the whole audio group plus one, so index 4 gives 5 although it
    // is the only submix.
    EXPECT_EQ(tbs::project::GetTrackName(Audio(4)), u"Submix 5");
    EXPECT_EQ(tbs::project::GetTrackName(Audio(2)), u"Mix") << "no number and no translator note";
    EXPECT_EQ(tbs::project::GetTrackName(Audio(3)), u"") << "an unknown kind has no default";
    EXPECT_EQ(tbs::project::GetTrackName({}), u"");

    tbs::project::SetTrackName(u"Bäss", Audio(4));
    EXPECT_EQ(tbs::project::GetTrackName(Audio(4)), u"Bäss");
    tbs::project::SetTrackName(u"", Audio(4));
    EXPECT_EQ(tbs::project::GetTrackName(Audio(4)), u"Bäss") << "an empty name is not written";
    // Stores an integer under the name key, which the reader must not take for a string.
    Props(Audio(3))->Write(keys::kTrackName, BE::SerializeableValue<int32_t>(4), true);
    EXPECT_EQ(tbs::project::GetTrackName(Audio(3)), u"") << "a name of another type reads as none";
}

TEST_F(TrackHelpersTest, FlagsAndHeightsReadBackWhatWasWrittenWithinTheirRange) {
    auto track = Audio(1);
    EXPECT_FALSE(tbs::project::IsTrackTargeted(track));
    EXPECT_FALSE(tbs::project::IsTrackExpanded(track));
    EXPECT_EQ(tbs::project::GetTrackExpandedHeight(track), 0);
    tbs::project::SetTrackTargeted(true, track);
    tbs::project::SetTrackExpanded(true, track);
    EXPECT_TRUE(tbs::project::IsTrackTargeted(track));
    EXPECT_TRUE(tbs::project::IsTrackExpanded(track));
    tbs::project::SetTrackExpanded(false, track);
    EXPECT_FALSE(tbs::project::IsTrackExpanded(track));
    // Starts at -1 so that the 0 checked below must have come from the store.
    int stored = -1;
    EXPECT_TRUE(tbs::project::GetIntProperty(Props(track), keys::kTrackExpanded, stored));
    EXPECT_EQ(stored, 0) << "false is written as 0, not skipped";

    Props(track)->Write(keys::kTrackTargeted, BE::SerializeableValue<int32_t>(2), true);
    EXPECT_FALSE(tbs::project::IsTrackTargeted(track)) << "only 1 means yes";

    // Heights from 50 to 550 are accepted, both ends included; others are dropped and not clamped.
    // The order matters, as each case sees what the one before left: 49 leaves 50, 551 leaves 550,
    // and -3 also leaves 550 where clamping would give 50.
    for (const auto& [height, expected] : {std::pair{50, 50}, {49, 50}, {550, 550}, {551, 550}, {-3, 550}}) {
        tbs::project::SetTrackExpandedHeight(height, track);
        EXPECT_EQ(tbs::project::GetTrackExpandedHeight(track), expected) << height;
    }
    // The collapsed height is separate from the expanded one, so none of the writes above may show
    // up in it.
    EXPECT_EQ(tbs::project::GetTrackCollapsedHeight(track), 0);

    // Empty references are ignored on both sides.
    tbs::project::SetTrackTargeted(true, {});
    tbs::project::SetTrackExpandedHeight(100, {});
    EXPECT_FALSE(tbs::project::IsTrackExpanded({}));
    // The two general writers report an empty store differently: one returns an error code, the
    // other false.
    EXPECT_EQ(tbs::project::SetIntProperty({}, keys::kTrackExpanded, 1, 2), qelcore::codes::kGeneralFailure);
    EXPECT_FALSE(tbs::project::SetIntPropertyUnlessReadOnly({}, keys::kTrackExpanded, 1, 2));
}

TEST_F(TrackHelpersTest, ReadOnlyPropertiesKeepTheirValueAndTheWarningArrivesLater) {
    auto track = Audio(0);
    auto props = Props(track);
    // These values must be written before the properties are locked, so that there is something
    // old to keep.
    tbs::project::SetTrackName(u"Old", track);
    tbs::project::SetTrackExpandedHeight(100, track);
    for (const char* key : {"VX.TrackName", "VX.TrackTargeted", "TL.SQTrackExpanded", "TL.SQTrackExpandedHeight"})
        BE::testing::SetPropertyReadOnly(props, key, true);
    // Created after the set-up, so it counts only the attempts below.
    WarningCounter counter(props);

    tbs::project::SetTrackName(u"New", track);
    tbs::project::SetTrackTargeted(true, track);
    tbs::project::SetTrackExpanded(true, track);
    tbs::project::SetTrackExpandedHeight(200, track);
    EXPECT_FALSE(tbs::project::SetIntPropertyUnlessReadOnly(props, keys::kTrackExpandedHeight, 300, 2));
    EXPECT_EQ(counter.warnings, 0) << "asynchronous";
    // One warning for each refused write: name, targeted, expanded, height and the direct call
    // make 5.
    EXPECT_EQ(counter.Delivered(), 5);
    EXPECT_EQ(tbs::project::GetTrackName(track), u"Old");
    EXPECT_FALSE(tbs::project::IsTrackTargeted(track));
    EXPECT_FALSE(tbs::project::IsTrackExpanded(track));
    EXPECT_EQ(tbs::project::GetTrackExpandedHeight(track), 100);

    // The unchecked write passes on the store's own answer, without a warning.
    EXPECT_EQ(tbs::project::SetIntProperty(props, keys::kTrackExpandedHeight, 300, 2), qelcore::codes::kGeneralFailure);
    // The total is still 5 after another pump, so the unchecked write broadcast nothing.
    EXPECT_EQ(counter.Delivered(), 5);
    // Unlocking only the height shows that the same unchecked call succeeds once the store allows
    // it; results of 0 or more count as success.
    BE::testing::SetPropertyReadOnly(props, "TL.SQTrackExpandedHeight", false);
    EXPECT_GE(tbs::project::SetIntProperty(props, keys::kTrackExpandedHeight, 300, 2), 0);
    EXPECT_EQ(tbs::project::GetTrackExpandedHeight(track), 300);
}

TEST_F(TrackHelpersTest, EachWriterPassesItsOwnWriteFlag) {
    auto track = Audio(0);
    auto props = Props(track);
    tbs::project::SetTrackName(u"Named", track);
    tbs::project::SetTrackTargeted(true, track);
    tbs::project::SetTrackExpanded(false, track);
    tbs::project::SetTrackExpandedHeight(120, track);
    // Name and targeted are written with flag 1, expanded state and height with flag 2.
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "VX.TrackName"), 1u);
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "VX.TrackTargeted"), 1u);
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "TL.SQTrackExpanded"), 2u);
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "TL.SQTrackExpandedHeight"), 2u);
    // The general writers hand the caller's flag on unchanged.
    EXPECT_TRUE(tbs::project::SetIntPropertyUnlessReadOnly(props, keys::kTrackExpandedHeight, 130, 7));
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "TL.SQTrackExpandedHeight"), 7u);
    EXPECT_GE(tbs::project::SetIntProperty(props, keys::kTrackExpandedHeight, 140, 1), 0);
    EXPECT_EQ(BE::testing::GetLastWriteFlag(props, "TL.SQTrackExpandedHeight"), 1u);
}

TEST_F(TrackHelpersTest, ChannelCountComesFromTheLayout) {
    EXPECT_EQ(tbs::project::GetAudioTrackChannelCount(Query<BE::IAudioTrack>(Audio(0))), 2u);
    // Index 5 is the track built with the mono layout.
    EXPECT_EQ(tbs::project::GetAudioTrackChannelCount(Query<BE::IAudioTrack>(Audio(5))), 1u);
    EXPECT_EQ(tbs::project::GetAudioTrackChannelCount({}), 0u);
    EXPECT_EQ(tbs::project::GetFirstSessionTrackIndex(), 1u);
}

TEST_F(TrackHelpersTest, SessionTrackPropertiesAreCopiedOntoTheBackEndTrack) {
    tbses::MemorySession session;
    // Taken while the session is already alive, so that only references picked up by the copying
    // are measured against it at the end.
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    // Track(1) here and GetAudioTrack(0) below reach the same track: the first counts from 1, the
    // second from 0.
    tbses::MemoryTrack& audio = session.Track(1);
    audio.SetName(u"Dialog");
    audio.targeted = true;
    // The session stores collapsed and the back end stores expanded, so the value is inverted on
    // the way.
    audio.collapsed = false;
    audio.height = 120;
    tbs::project::WriteAudioTrackProperties(tbsdk::InterfacePtr<tbses::IQueryAudioTrack>(session.Query()->GetAudioTrack(0)), Audio(0));
    EXPECT_EQ(tbs::project::GetTrackName(Audio(0)), u"Dialog");
    EXPECT_TRUE(tbs::project::IsTrackTargeted(Audio(0)));
    EXPECT_TRUE(tbs::project::IsTrackExpanded(Audio(0)));
    EXPECT_EQ(tbs::project::GetTrackExpandedHeight(Audio(0)), 120);

    tbses::MemoryVideoTrack& video = session.VideoTrack();
    video.collapsed = true;
    video.height = 20;  // out of range: not written
    // Set beforehand because the session's video track has no name; the copy must not overwrite
    // this one with an empty string.
    tbs::project::SetTrackName(u"Kept", Video(0));
    tbs::project::WriteVideoTrackProperties(tbsdk::InterfacePtr<tbses::IQueryVideoTrack>(session.Query()->GetVideoTrack(0)), Video(0));
    EXPECT_EQ(tbs::project::GetTrackName(Video(0)), u"Kept") << "an empty session name leaves the name";
    EXPECT_FALSE(tbs::project::IsTrackTargeted(Video(0)));
    EXPECT_FALSE(tbs::project::IsTrackExpanded(Video(0)));
    // Asks for the property itself, since a height read as 0 would not tell a missing value from a
    // stored one.
    EXPECT_FALSE(Props(Video(0))->Has(keys::kTrackExpandedHeight));

    tbs::project::WriteAudioTrackProperties({}, Audio(1));
    tbs::project::WriteAudioTrackProperties(tbsdk::InterfacePtr<tbses::IQueryAudioTrack>(session.Query()->GetAudioTrack(0)), {});
    // An empty source must write nothing at all, not even a false flag.
    EXPECT_FALSE(Props(Audio(1))->Has(keys::kTrackTargeted));
    // Back at the starting count: the session references taken for the copies have all been
    // released.
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
}

}  // namespace

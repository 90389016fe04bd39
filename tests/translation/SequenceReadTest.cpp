/*
 * Runs tbs::project::ReadSequence on sequences built in memory and checks three things: the number
 * it answers, the calls it makes on the session, and what it leaves in the context. Each test
 * shapes a sequence with ProjectBuilder, sets the remaining properties straight on its
 * implementation, and gives the project to a Reader, which owns the session and the context. Most
 * expectations are the logged calls as text, with times in sample frames. The answers met here are
 * 0 for a finished read, 1 for a failed step, 2 for a null argument and 8 for an abort. Properties
 * must be in place before the read they are meant for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tbs/project/SequenceRead.h>

#include "be/Action.h"
#include "frame/StaticConstants.h"
#include "qelcore/Gate.h"
#include "qelcore/Trace.h"
#include "support/DescribedProgress.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"
#include "support/WorkerRun.h"
#include "tbses/MemorySession.h"

namespace {

using qelmediatypes::TickTime;
using tbs::project::ReadTranslationContextPtr;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::SequenceBuilder;

TickTime S(double seconds) { return ProjectBuilder::Seconds(seconds); }

// Writes to the implementation behind the builder, so a sequence that was already read can be
// changed and read again. The value is stored as a TickTime, and the type matters: the read takes
// a point of another type as absent.
void SetTime(SequenceBuilder& sequence, const qelcore::utility::ImmutableString& key, TickTime time) {
    sequence.Impl()->Properties().Write(key, BE::SerializeableValue<TickTime>(time), 1);
}
// The display types and the alignment are stored as unsigned int, apart from the TickTime values
// of SetTime.
void SetUInt(SequenceBuilder& sequence, const qelcore::utility::ImmutableString& key, unsigned int value) {
    sequence.Impl()->Properties().Write(key, BE::SerializeableValue<unsigned int>(value), 1);
}

/// The session's calls of the given operations, in order.
std::vector<std::string> CallsOf(const tbses::MemorySession& session,
                                 const std::vector<std::string>& operations) {
    // The result keeps the order of the log, not the order of the names asked for, so a test that
    // asks for two operations also checks which came first.
    std::vector<std::string> calls;
    // The const_cast is there because EditSide is reached through a non-const session; the log is
    // only read here. The match takes the name with its opening parenthesis, so asking for
    // "SetSelection" cannot pick up a longer name that starts the same way.
    for (const auto& call :
         tbses::testing::GetCallLog(&const_cast<tbses::MemorySession&>(session).EditSide()))
        for (const auto& operation : operations)
            if (call.rfind(operation + "(", 0) == 0) calls.push_back(call);
    return calls;
}

// One session and one context for a read, bound to the builder's project. Logging is switched on
// in the constructor, before an edit is taken, so the log holds the read's calls from the first
// one on. A test that needs an empty log again makes a new Reader.
struct Reader {
    explicit Reader(ProjectBuilder& builder) : context(tbs::testsupport::ReadContext48k()) {
        context->project = builder.Project();
        tbses::testing::SetCallLogging(session, true);
    }
    // Takes a new edit of the session for this read and lets it go on return, before the test
    // looks at the session. Build is called here and not in the constructor, so the sequence may
    // still be changed after the Reader is made.
    int Read(const SequenceBuilder& sequence) {
        auto edit = session.Edit();
        return tbs::project::ReadSequence(sequence.Build(), context, edit);
    }
    std::vector<std::string> Calls(const std::vector<std::string>& operations) const {
        return CallsOf(session, operations);
    }

    // Declared before the context so that it is destroyed after it: a read leaves a gain mapping
    // in the context that belongs to this session. Swapping the two members would let the context
    // outlive what it refers to.
    tbses::MemorySession session;
    ReadTranslationContextPtr context;
};

// Each of the three calls has one null argument and is otherwise valid, so the answer 2 can only
// come from that argument. The empty log and the unset gain mapping show that the arguments are
// checked before the session or the context is changed.
TEST(SequenceRead, BadInputTouchesNothing) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 2}});
    Reader reader(builder);
    auto edit = reader.session.Edit();
    tbsdk::InterfacePtr<tbses::IEditSession> none;
    ReadTranslationContextPtr noContext;
    EXPECT_EQ(tbs::project::ReadSequence({}, reader.context, edit), 2);
    EXPECT_EQ(tbs::project::ReadSequence(sequence.Build(), reader.context, none), 2);
    EXPECT_EQ(tbs::project::ReadSequence(sequence.Build(), noContext, edit), 2);
    EXPECT_TRUE(tbses::testing::GetCallLog(&reader.session.EditSide()).empty());
    EXPECT_FALSE(reader.context->gainMapping);
}

// The time base and the length, and the gain mapping bound to the session.
TEST(SequenceRead, TimeBaseAndLength) {
    // audioFrameTicks is the length of one sample frame in ticks, so a larger value means a lower
    // rate: 5292000 ticks give 48000 frames a second and 5760000 give 44100. ticksPerFrame is what
    // the context must hold afterwards.
    struct Row {
        const char* what;
        int64_t audioFrameTicks;
        double clipEnd;  // 0: no clip
        std::string sampleRate, duration;
        int64_t ticksPerFrame;
    };
    const int64_t unset = TickTime::kUnsetTicks;
    // The duration is the sequence's end times the rate: 10 s x 48000 = 480000 and 2 s x 44100 =
    // 88200. Without a clip the length is 30 s, so 30 x 48000 = 1440000. Without a usable rate
    // both calls are still made, with 0, and the context gets the unset value even where the
    // sequence held 0 or a negative one.
    const Row rows[] = {
        {"48 kHz, ten seconds", 5292000, 10, "SetSampleRate(48000)", "SetDuration(480000)", 5292000},
        {"empty: thirty seconds", 5292000, 0, "SetSampleRate(48000)", "SetDuration(1440000)", 5292000},
        {"44.1 kHz", 5760000, 2, "SetSampleRate(44100)", "SetDuration(88200)", 5760000},
        {"rate unset", unset, 2, "SetSampleRate(0)", "SetDuration(0)", unset},
        {"rate 0 counts as unset", 0, 2, "SetSampleRate(0)", "SetDuration(0)", unset},
        {"negative rate counts as unset", -5292000, 2, "SetSampleRate(0)", "SetDuration(0)", unset},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S");
        if (row.clipEnd > 0) sequence.VideoTrack(u"V1", {{u"X", 0, row.clipEnd}});
        sequence.Impl()->audioRate = TickTime(row.audioFrameTicks);
        Reader reader(builder);
        // A value that no row expects, so a read that left the field alone would fail the check
        // below.
        reader.context->ticksPerFrame = 1;
        ASSERT_EQ(reader.Read(sequence), 0);
        EXPECT_EQ(reader.Calls({"SetSampleRate", "SetDuration"}),
                  (std::vector<std::string>{row.sampleRate, row.duration}));
        EXPECT_EQ(reader.context->ticksPerFrame, row.ticksPerFrame);
        // An assertion, not an expectation, because the next line calls the mapping and an empty
        // one cannot be called.
        ASSERT_TRUE(reader.context->gainMapping);
        EXPECT_FLOAT_EQ(reader.context->gainMapping(3.0f), 1.5f) << "the session's own mapping";
        EXPECT_EQ(reader.Calls({"SetPanLaw"}), (std::vector<std::string>{"SetPanLaw(1, -3)"}));
    }
}

// In, out and edit points into the session's selection and current time (a sequence of ten
// seconds at 48 kHz, 480000 frames).
TEST(SequenceRead, PointsBecomeSelectionAndCurrentTime) {
    const std::optional<double> none;
    // An absent optional means the property is not written at all, which is different from a point
    // at 0 s.
    struct Row {
        const char* what;
        std::optional<double> in, out, edit;
        std::vector<std::string> calls;
    };
    // SetSelection takes a start and a length, not an end. In 1 s and out 3 s give 48000 and (3 -
    // 1) x 48000 = 96000; in 2 s alone runs to the end, 480000 - 96000 = 384000. With out before
    // in, the length is held at 0 and does not become -96000. The edit line is held within the
    // sequence: 12 s gives 480000 and -1 s gives 0. It becomes a selection of its own only when
    // there is neither an in nor an out point.
    const Row rows[] = {
        {"no points leave the selection alone", none, none, none, {}},
        {"in and out", 1, 3, none, {"SetSelection(48000, 96000)"}},
        {"in only: to the end", 2, none, none, {"SetSelection(96000, 384000)"}},
        {"out only: from the start", none, 4, none, {"SetSelection(0, 192000)"}},
        {"out before in: an empty selection", 5, 3, none, {"SetSelection(240000, 0)"}},
        {"edit line alone: an empty selection there", none, none, 2.5, {"SetSelection(120000, 0)"}},
        {"edit line with a selection: the current time",
         1,
         3,
         2.5,
         {"SetSelection(48000, 96000)", "SetCurrentTime(120000)"}},
        {"edit line past the end: at the end", none, none, 12, {"SetSelection(480000, 0)"}},
        {"edit line before the start: at the start",
         1,
         2,
         -1,
         {"SetSelection(48000, 48000)", "SetCurrentTime(0)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 10}});
        if (row.in) SetTime(sequence, tbs::constants::kInPoint, S(*row.in));
        if (row.out) SetTime(sequence, tbs::constants::kOutPoint, S(*row.out));
        if (row.edit) SetTime(sequence, tbs::constants::kEditLine, S(*row.edit));
        Reader reader(builder);
        ASSERT_EQ(reader.Read(sequence), 0);
        // Both operations are asked for together, so the selection must come before the current
        // time, and a call that should not be there fails the row too.
        EXPECT_EQ(reader.Calls({"SetSelection", "SetCurrentTime"}), row.calls);
    }
}

// A zero point of 1.5 s reaches the session as 1.5 x 48000 = 72000. The second half changes the
// same sequence so that none of its four times is usable, and expects the read to succeed without
// making the calls for them.
TEST(SequenceRead, ZeroPointAndNotReadTimes) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 10}});
    SetTime(sequence, tbs::constants::kZeroPoint, S(1.5));
    Reader reader(builder);
    ASSERT_EQ(reader.Read(sequence), 0);
    EXPECT_EQ(reader.Calls({"SetZeroPoint"}), (std::vector<std::string>{"SetZeroPoint(72000)"}));

    // Exactly minus 400000 seconds marks a time that was never read.
    const TickTime notRead(TickTime::kNotReadTicks);
    for (const auto* key : {&tbs::constants::kZeroPoint, &tbs::constants::kInPoint,
                            &tbs::constants::kOutPoint, &tbs::constants::kEditLine})
        SetTime(sequence, *key, notRead);
    // A point of another type counts as absent, not as a failure.
    sequence.Impl()->Properties().Write(tbs::constants::kInPoint, BE::SerializeableValue<bool>(true), 1);
    // A second session with its own log; in the first one the SetZeroPoint call of the earlier
    // read would still count.
    Reader again(builder);
    ASSERT_EQ(again.Read(sequence), 0);
    EXPECT_TRUE(again.Calls({"SetZeroPoint", "SetSelection", "SetCurrentTime"}).empty());
}

// The time ruler follows the sequence's display type, in the video's whole frames per second.
TEST(SequenceRead, TimeDisplays) {
    // Ticks for one video frame, with 254016000000 ticks a second: a 25th of that is 10160640000.
    // The two values below are written out in full because their rates are not whole; for example
    // 254016000000 x 1001 / 30000 = 8475667200.
    const int64_t fps25 = TickTime::kTicksPerSecond / 25;
    const int64_t fps2997 = 8475667200;    // 1001/30000 s
    const int64_t fps23976 = 10594584000;  // 1001/24000 s
    // alignment chooses the property that gives the display type: 0, or no value, takes the video
    // one and 1 takes the audio one. traced marks the rows where the read must also report an
    // invalid display.
    struct Row {
        const char* what;
        std::optional<unsigned> alignment, video, audio;
        int64_t videoFrameTicks;
        std::string call;
        bool traced;
    };
    const std::optional<unsigned> no;
    // The first argument of the call is the display code and the second the frame rate rounded up,
    // so 29.97 gives 30 and 23.976 gives 24. The third is 1 for the 1001-based rates and the
    // fourth is 1 for drop frame. Code 0 is shared by feet+frames, a type that does not fit the
    // rate, an unlisted type and the invalid cases, so only the trace tells the invalid ones
    // apart.
    const Row rows[] = {
        {"25 timecode", 0, 101, no, fps25, "SetTimeDisplayFormat(2, 25, 0, 0, 0)", false},
        {"alignment absent reads as video", no, 101, 200, fps25, "SetTimeDisplayFormat(2, 25, 0, 0, 0)",
         false},
        {"29.97 drop frame", 0, 102, no, fps2997, "SetTimeDisplayFormat(4, 30, 1, 1, 0)", false},
        {"29.97 non-drop", 0, 103, no, fps2997, "SetTimeDisplayFormat(3, 30, 1, 0, 0)", false},
        {"23.976", 0, 110, no, fps23976, "SetTimeDisplayFormat(14, 24, 1, 0, 0)", false},
        {"audio samples", 1, 101, 200, fps25, "SetTimeDisplayFormat(1, 25, 0, 0, 0)", false},
        {"audio feet+frames", 1, no, 201, fps25, "SetTimeDisplayFormat(0, 25, 0, 0, 0)", false},
        {"24 timecode on a 25 sequence", 0, 100, no, fps25, "SetTimeDisplayFormat(0, 25, 0, 0, 0)", false},
        {"unlisted type", 0, 150, no, fps25, "SetTimeDisplayFormat(0, 25, 0, 0, 0)", false},
        {"alignment 2 is invalid", 2, 101, 200, fps25, "SetTimeDisplayFormat(0, 25, 0, 0, 0)", true},
        {"video type absent is invalid", 0, no, 200, fps25, "SetTimeDisplayFormat(0, 25, 0, 0, 0)", true},
        {"video rate unset", 0, 200, no, TickTime::kUnsetTicks, "SetTimeDisplayFormat(1, 0, 0, 0, 0)", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Lines from an earlier row must not count here: the last row expects no trace and comes
        // right after two rows that write one.
        qelcore::debug::testing::ResetTrace();
        qelcore::debug::SetTraceLevel("ProjectTranslationResult ReadTimeDisplayFormat", 5);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 1}});
        sequence.Impl()->videoRate = TickTime(row.videoFrameTicks);
        if (row.alignment) SetUInt(sequence, tbs::constants::kFrameAlignment, *row.alignment);
        if (row.video) SetUInt(sequence, tbs::constants::kVideoTimeDisplayFormat, *row.video);
        if (row.audio) SetUInt(sequence, tbs::constants::kAudioTimeDisplayFormat, *row.audio);
        Reader reader(builder);
        ASSERT_EQ(reader.Read(sequence), 0);
        EXPECT_EQ(reader.Calls({"SetTimeDisplayFormat"}), (std::vector<std::string>{row.call}));
        std::vector<std::string> lines;
        // Other parts of the read may trace as well, so only lines of this one category are
        // compared.
        for (const auto& line : qelcore::debug::testing::GetTraceLines())
            if (line.category == "ProjectTranslationResult ReadTimeDisplayFormat") lines.push_back(line.text);
        if (row.traced)
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"Invalid TimeDisplay specified: TimeDisplay(999)\r\n"}));
        else
            EXPECT_TRUE(lines.empty());
    }
    // Leaves no lines of this test behind for the tests that run after it.
    qelcore::debug::testing::ResetTrace();
}

// The sequence's metadata reaches the session, and the markers are added to that packet.
TEST(SequenceRead, MetadataCarriesTheMarkers) {
    // The packet holds a property from a namespace of its own, so finding "Seven" later shows that
    // the read kept content it has no use for itself.
    const std::u16string packet =
        uR"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:o="http://ns.other.test/1/"><o:Take>Seven</o:Take></rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    ProjectBuilder builder;
    auto sequence =
        builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 10}}).Marker(u"Intro", 1, 0, u"", u"Cue");
    // The property holds the packet as UTF-8, while the session and the context hold it as UTF-16,
    // so the comparisons below also cover the conversion.
    sequence.Impl()->Properties().Write(
        tbs::constants::kSeqMetadata, BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(packet)),
        1);
    Reader reader(builder);
    ASSERT_EQ(reader.Read(sequence), 0);
    const auto& session = reader.session;
    tbsdk::InterfacePtr<tbses::IQueryString> text(
        const_cast<tbses::MemorySession&>(session).QuerySide().GetMetadata());
    // The data pointer is checked first because the string below is built from it and the length.
    ASSERT_TRUE(text && text->GetData());
    const std::u16string stored(text->GetData(), text->GetLength());
    EXPECT_EQ(stored, reader.context->sessionMetadata);
    EXPECT_NE(stored.find(u"Seven"), std::u16string::npos) << "the sequence's own metadata";
    EXPECT_NE(stored.find(u"Intro"), std::u16string::npos) << "the marker, added to it";
    EXPECT_EQ(reader.Calls({"SetMetadata"}).size(), 2u) << "the packet, then the packet with the markers";
}

// The audio group gives the session its bit depth and, when it has tracks, the paths of the
// context's media files; its submixes and master are made either way.
TEST(SequenceRead, AudioGroupBitDepthAndFiles) {
    // Pairs of a sample format code and the call it must lead to. Several codes share a depth, for
    // example 3 and 11 both give 16 bits, so the code cannot be worked out again from the session.
    const std::pair<int32_t, std::string> depths[] = {
        {1, "SetBitDepth(8)"},   {2, "SetBitDepth(8)"},  {3, "SetBitDepth(16)"},
        {11, "SetBitDepth(16)"}, {4, "SetBitDepth(24)"}, {12, "SetBitDepth(24)"},
        {6, "SetBitDepth(32)"},  {0, "SetBitDepth(32)"}, {13, "SetBitDepth(32)"}};
    for (const auto& [code, call] : depths) {
        SCOPED_TRACE(code);
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 1}});
        // The format belongs to the audio group, which exists here because the builder has already
        // added an audio track.
        sequence.Impl()->FindGroup(BE::kMediaType_Audio)->sampleFormat = code;
        Reader reader(builder);
        ASSERT_EQ(reader.Read(sequence), 0);
        EXPECT_EQ(reader.Calls({"SetBitDepth"}), (std::vector<std::string>{call}));
    }
    for (const bool withTracks : {true, false}) {
        SCOPED_TRACE(withTracks ? "with tracks" : "submix only");
        ProjectBuilder builder;
        auto sequence = builder.Sequence(u"S");
        if (withTracks) sequence.AudioTrack(u"A1", {{u"A", 0, 1}});
        sequence.SubmixTrack(u"Bus");
        Reader reader(builder);
        // A media path numbered before the read starts. It stands for no clip of the sequence, so
        // its path can reach the session only from this map. It also sets the next free index: the
        // clip's own file must get 7 + 1 = 8, since starting again from 0 could give two paths one
        // index.
        reader.context->mediaFileIndices[u"/elsewhere/Kept.wav"] = 7;
        ASSERT_EQ(reader.Read(sequence), 0);
        const auto* file = reader.session.FindFile(7);
        if (withTracks) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->path.Text(), u"/elsewhere/Kept.wav");
            // The clip's own media was collected before the tracks: numbered above the index
            // held, its path given to that session file, and the clip plays it.
            EXPECT_EQ(reader.context->mediaFileIndices.at(u"/media/A.wav"), 8u);
            const auto* own = reader.session.FindFile(8);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->path.Text(), u"/media/A.wav");
            // Stops the test on any other count, because the next line takes the first clip.
            ASSERT_EQ(reader.session.FindTrack(1)->clips.size(), 1u);
            EXPECT_EQ(reader.session.FindTrack(1)->clips.front()->fileIndex, 8u);
        } else {
            // The map still holds index 7, but with no audio track its path is not passed on to
            // the session.
            EXPECT_EQ(file, nullptr);
        }
        EXPECT_EQ(reader.session.GetTrackCount(), withTracks ? 2u : 1u) << "the submix is made in both cases";
    }
}

// A media collection that fails (here: a clip to render and a render folder blocked by a file)
// ends the read before any track is made.
TEST(SequenceRead, AFailedMediaCollectionEndsTheRead) {
    tbs::testsupport::TempDir renders;
    // The temporary stream is closed at the end of the statement, which leaves a plain file at the
    // very path that is given below as the render directory.
    std::ofstream(renders / "renders") << "a file in the way";
    ProjectBuilder builder;
    // These channel sources are what makes the clip one that has to be rendered; without a render
    // the blocked folder would not matter.
    auto sequence = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 1}}).ChannelSources(0, 0, {0, 0});
    // With an in point a read that went on would call SetSelection, so the absence of that call
    // below means something.
    SetTime(sequence, tbs::constants::kInPoint, S(1));
    Reader reader(builder);
    reader.context->renderTrackItems = true;
    reader.context->renderDirectory = renders.WidePath("renders");
    // The test keeps its own reference to the progress, so that its depth can be looked at after
    // the read.
    auto progress = qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>();
    reader.context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
    EXPECT_EQ(reader.Read(sequence), 1);
    EXPECT_EQ(reader.session.GetTrackCount(), 0u);
    EXPECT_TRUE(reader.Calls({"SetMasterChannels", "SetPanLaw", "SetSelection"}).empty());
    // Depth 0 means that each phase the read began was also ended, on the failing path as well.
    EXPECT_EQ(progress->GetDepth(), 0u);
}

/// Two audio tracks and a video track, and what a read takes after them: metadata, an in point
/// and a marker.
SequenceBuilder TracksAndWhatFollows(ProjectBuilder& builder) {
    auto sequence = builder.Sequence(u"S")
                        .AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 1, 2}})
                        .AudioTrack(u"A2", {{u"C", 0, 3}})
                        .VideoTrack(u"V1", {{u"X", 0, 3}})
                        .Marker(u"Intro", 1, 0, u"", u"Cue");
    // The in point, the metadata and the marker each lead to a session call when a read completes.
    // The two tests that use this sequence rely on it: a missing call then means the read stopped,
    // not that there was nothing to pass on.
    SetTime(sequence, tbs::constants::kInPoint, S(1));
    sequence.Impl()->Properties().Write(tbs::constants::kSeqMetadata,
                                        BE::SerializeableValue<std::string>("<x:xmpmeta/>"), 1);
    return sequence;
}

// An abort in the audio tracks ends the read there: no video, metadata, points or markers.
TEST(SequenceRead, AnAbortedAudioReadEndsTheRead) {
    ProjectBuilder builder;
    auto sequence = TracksAndWhatFollows(builder);
    auto progress = qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>();
    Reader reader(builder);
    reader.context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
    // Asks for the stop early, while there are still two tracks with three clips to get through,
    // so the abort falls inside the audio read.
    progress->SetStopAfter(1);
    EXPECT_EQ(reader.Read(sequence), 8);
    EXPECT_EQ(progress->GetDepth(), 0u) << "the audio group's phase is ended too";
    EXPECT_TRUE(reader.session.VideoTrack().clips.empty());
    EXPECT_TRUE(reader.Calls({"SetPanLaw", "SetMetadata", "SetSelection", "SetTimeDisplayFormat"}).empty());
    // The context's copy of the metadata is empty too, so the step was not reached, as opposed to
    // being reached and failing at the session.
    EXPECT_TRUE(reader.context->sessionMetadata.empty());
}

// A video read that fails (here: the session has no video clip to fill) ends the read with its
// answer: no metadata, points, markers or time display follow.
TEST(SequenceRead, AFailedVideoReadEndsTheRead) {
    ProjectBuilder builder;
    auto sequence = TracksAndWhatFollows(builder);
    Reader reader(builder);
    // Makes the session answer null for the video clip. The sequence itself is sound, so the
    // failure comes from the session's side alone.
    tbses::testing::AnswerNull(reader.session, "IEditVideoTrack::GetClip");
    EXPECT_EQ(reader.Read(sequence), 1);
    EXPECT_EQ(reader.session.GetTrackCount(), 2u) << "the audio tracks came first";
    EXPECT_TRUE(reader.Calls({"SetPanLaw", "SetMetadata", "SetZeroPoint", "SetSelection", "SetTimeDisplayFormat"}).empty());
    EXPECT_TRUE(reader.context->sessionMetadata.empty());
}

// From a worker thread, with the main thread pumping: the same session as on the main thread.
// The worker renders a synthetic clip: the read's own edits (the clip's default in point for
// the render, then its own again) are posted to the main thread and run there, while the
// render source's edits run at once on the reading thread, as the render does them.
TEST(SequenceRead, FromAWorkerThread) {
    tbs::testsupport::TempDir renders;
    // Called once for each project, so the worker's read and the main thread's read work on
    // separate objects with the same content and share nothing that the first read could have
    // changed.
    auto build = [&](ProjectBuilder& builder) {
        builder.SyntheticClip(u"Bars", 4, u"/synthetic/bars");
        builder.MasterClipImpl(u"Bars")->content->flag = true;
        // The second clip of the first track plays "Bars" from 1 s, so its own in point differs
        // from the default one needed for the render. That makes it possible to see below whether
        // it was put back.
        auto sequence = builder.Sequence(u"S")
                            .AudioTrack(u"A1", {{u"A", 0, 4}, {u"Bars", 4, 6, 1}})
                            .AudioTrack(u"A2", {{u"C", 1, 3}}, qelmediatypes::CreateMonoChannelLayout())
                            .VideoTrack(u"V1", {{u"X", 0, 10}})
                            .Marker(u"Intro", 1, 0, u"", u"Cue");
        SetTime(sequence, tbs::constants::kInPoint, S(1));
        SetTime(sequence, tbs::constants::kEditLine, S(2));
        SetUInt(sequence, tbs::constants::kVideoTimeDisplayFormat, 101);
        return sequence;
    };
    // Both readers get the same render directory, so that the second one can find the file the
    // first one made.
    auto rendering = [&](Reader& reader, const SequenceBuilder& sequence) {
        reader.context->sequence = sequence.Build();
        reader.context->renderTrackItems = true;
        reader.context->renderDirectory = renders.WidePath("renders");
        reader.context->progress = qelcore::classref::RefTo<BE::IProgress>(
            qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>());
    };
    // The path is the same as for the main thread's project further down. The linked video names
    // the project file, so different paths would make the two dumps differ.
    ProjectBuilder workerBuilder(u"/tmp/tbs-seq-read.sproj");
    auto onWorker = build(workerBuilder);
    Reader workerReader(workerBuilder);
    rendering(workerReader, onWorker);
    // A posted edit that never runs gives up instead of waiting its day.
    qelcore::threads::testing::SetGateWaitCap(std::chrono::seconds(10));
    // The edit record may already hold entries from earlier work, so only those from this index on
    // are looked at.
    const size_t edits = BE::testing::GetEditRecord().size();
    std::thread::id reading;
    const int answer = tbs::testsupport::RunOnWorkerWhilePumping([&] {
        // Taken on the worker itself, to be compared with the thread of each recorded edit.
        reading = std::this_thread::get_id();
        return workerReader.Read(onWorker);
    });
    EXPECT_EQ(answer, 0);
    // Only the synthetic clip needs a render; the other clips play their own media files.
    EXPECT_EQ(workerReader.context->renderedFiles.size(), 1u);
    const auto record = BE::testing::GetEditRecord();
    std::vector<std::string> posted;
    for (size_t i = edits; i < record.size(); ++i) {
        // Sorts the new edits by the thread they ran on. Those of the main thread are collected in
        // order, and each of the others must have run on the reading thread.
        if (record[i].mainThread)
            posted.push_back(record[i].kind);
        else
            EXPECT_EQ(record[i].thread, reading) << record[i].kind << ": the render source's, on the reading thread";
    }
    // Exactly two edits: the first sets the default in point for the render, the second restores
    // the clip's own. One edit alone would leave the project changed by a read.
    EXPECT_EQ(posted, (std::vector<std::string>{"BE.SetInPoint", "BE.SetInPoint"}));
    EXPECT_EQ(onWorker.Item(0, 1)->childClip->clip->inPoint, S(1))
        << "the clip's own in point again";

    // The main thread's read finds the worker's file and renders nothing.
    ProjectBuilder mainBuilder(u"/tmp/tbs-seq-read.sproj");
    auto onMain = build(mainBuilder);
    // The sequence's id is part of the linked video's name, so it has to be the same in both
    // projects, and it has to be copied before the read.
    onMain.Impl()->guid = onWorker.Impl()->guid;
    Reader mainReader(mainBuilder);
    rendering(mainReader, onMain);
    ASSERT_EQ(mainReader.Read(onMain), 0);
    // Compares the whole sessions as text, so a difference in any dumped value fails, not just in
    // those the tests above look at.
    EXPECT_EQ(tbses::testing::DumpSession(workerReader.session),
              tbses::testing::DumpSession(mainReader.session));
    EXPECT_EQ(workerReader.context->warnings, mainReader.context->warnings);
}

}  // namespace

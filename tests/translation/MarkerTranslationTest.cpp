/*
 * Checks how the markers of a sequence travel into a session's XMP packet and from there onto a
 * new sequence. The tests share one fixture: Read merges a sequence's markers into the packet, and
 * WriteBack creates markers from the session's packet on a fresh sequence and lists them. Each
 * read starts from the packet the session already holds, so consecutive calls within a test build
 * on each other. Other steps edit the XMP tree directly, inject toolkit or back-end failures, or
 * pass the packet to command-line tools. Teardown then checks that no use of the session is still
 * held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <tbs/project/MarkerTranslation.h>
#include <tbs/project/SequenceRead.h>

#include "be/Markers.h"
#include "frame/StaticConstants.h"
#include "qelcore/Trace.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"
#include "translation/BackendAccess.h"
#include "translation/Markers.h"
#include "xmp/VornexXMP.h"

namespace {

using namespace tbs::project;
using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr uint32_t kRate = 48000;
// 254016000000 / 48000 = 5292000 ticks with no remainder. A time that is a multiple of this
// survives the trip unchanged; others are floored to one.
constexpr int64_t kTicksPerSample = TickTime::kTicksPerSecond / kRate;
constexpr const char* kCartNS = qelmetadata::kCartNamespaceURI;

struct BackMarker {
    std::u16string type;
    std::u16string name;
    // Kept in ticks, not samples, so that a comparison also shows differences smaller than one
    // sample.
    int64_t startTicks;
    int64_t durationTicks;
    std::u16string comment;
    friend bool operator==(const BackMarker&, const BackMarker&) = default;
};

// googletest finds this operator by argument-dependent lookup and uses it to print markers
// readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const BackMarker& m) {
    return out << qelcore::string::UTF16to8(m.type) << " '" << qelcore::string::UTF16to8(m.name) << "' "
               << m.startTicks << "+" << m.durationTicks << " '" << qelcore::string::UTF16to8(m.comment) << "'";
}

// Returns the markers in the order the back end lists them. The tests compare whole vectors, so
// the order of creation is part of what they check.
std::vector<BackMarker> MarkersOf(const InterfaceRef<BE::ISequence>& sequence) {
    std::vector<InterfaceRef<BE::IMarker>> markers;
    qelcore::classref::Query<BE::IMarkerOwner>(sequence)->GetMarkers()->GetMarkers(markers, {});
    std::vector<BackMarker> out;
    for (const auto& m : markers)
        out.push_back({m->GetType(), m->GetName(), m->GetStart().GetTicks(), m->GetDuration().GetTicks(), m->GetComment()});
    return out;
}

// ---- outside judges ----------------------------------------------------------------------

struct ToolRun {
    // Stays -1 when the pipe cannot be opened, so a command that did not run is not taken for one
    // that ended with 0.
    int status = -1;
    std::string output;
};

ToolRun RunTool(const std::string& command) {
    ToolRun run;
    // Standard error is merged into the captured text, because that text is searched for
    // complaints and shown when a check fails.
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
        // pclose waits for the command and returns its wait status, which is 0 when the shell
        // exited normally with code 0.
        run.status = ::pclose(pipe);
    }
    return run;
}

// The lookup is done by the shell that popen starts, which exits with 0 when it can resolve the
// name.
bool HasTool(const char* name) { return RunTool(std::string("command -v ") + name).status == 0; }

// Every packet the read side writes must be XML, RDF/XML and XMP to the outside tools there are.
void JudgePacket(const std::u16string& packet) {
    // Static, so the three lookups run once per process and not again for each packet.
    static const bool xmllint = HasTool("xmllint"), rapper = HasTool("rapper"), exiftool = HasTool("exiftool");
    tbs::testsupport::TempDir dir;
    const auto path = dir / "packet.xmp";
    // The stream is a temporary that dies at the end of this statement, so the file is flushed and
    // closed before a tool opens it.
    std::ofstream(path, std::ios::binary) << qelcore::string::UTF16to8(packet);
    const std::string file = "'" + path.string() + "'";
    for (const auto& [present, command] : {std::pair{xmllint, "xmllint --noout "},
                                          std::pair{rapper, "rapper -q -i rdfxml -f scanForRDF -o ntriples "},
                                          std::pair{exiftool, "exiftool -j "}}) {
        // A missing tool is passed over without a word here; OutsideToolsReadTheWrittenPacket is
        // the test that reports it as a skip.
        if (!present) continue;
        const auto run = RunTool(command + file);
        // exiftool answers 0 for a damaged packet too and reports it as a warning or error.
        EXPECT_TRUE(run.status == 0 && run.output.find("\"Warning\"") == std::string::npos &&
                    run.output.find("\"Error\"") == std::string::npos)
            << command << "\n" << run.output << "\n" << qelcore::string::UTF16to8(packet);
    }
}

// The query session with another frame rate; everything else is the inner session's.
class RateOverride : public tbses::IQuerySession {
public:
    // Holds the inner session for as long as the override lives. A test therefore has to let the
    // override go before TearDown counts the uses, which a local variable of the test body does.
    RateOverride(tbsdk::InterfacePtr<tbses::IQuerySession> inner, uint32_t rate) : inner_(std::move(inner)), rate_(rate) {}
    // Does nothing, and neither does ReleaseUse: the object is a local variable of a test, so
    // handles to it must not decide when it dies.
    void AddUse() override {}
    void ReleaseUse() override {}
    tbses::IQueryString* GetName() const override { return inner_->GetName(); }
    // GetFramesPerSecond gives the same number, so a caller sees the override whichever of the two
    // it asks.
    uint32_t GetSampleRate() const override { return rate_; }
    uint32_t GetVideoTrackCount() const override { return inner_->GetVideoTrackCount(); }
    tbses::IQueryVideoTrack* GetVideoTrack(uint32_t i) const override { return inner_->GetVideoTrack(i); }
    uint32_t GetAudioTrackCount() const override { return inner_->GetAudioTrackCount(); }
    tbses::IQueryAudioTrack* GetAudioTrack(uint32_t i) const override { return inner_->GetAudioTrack(i); }
    void GetSelection(int64_t& start, int64_t& length) const override { inner_->GetSelection(start, length); }
    void GetCurrentTime(int64_t& frame) const override { inner_->GetCurrentTime(frame); }
    void GetZeroPoint(int64_t& frame) const override { inner_->GetZeroPoint(frame); }
    tbses::IQueryString* GetMetadata() const override { return inner_->GetMetadata(); }
    float MapGain(float value) const override { return inner_->MapGain(value); }
    tbses::IQueryChannelList* GetChannelLayout() const override { return inner_->GetChannelLayout(); }
    uint32_t GetFramesPerSecond() const override { return rate_; }
    uint32_t GetFileCount() const override { return inner_->GetFileCount(); }
    tbses::IQueryFile* GetFile(uint32_t i) const override { return inner_->GetFile(i); }
    bool ReportProgress(int32_t n, int32_t d, int32_t flags, const char16_t* text) override {
        return inner_->ReportProgress(n, d, flags, text);
    }
    int64_t GetDuration() const override { return inner_->GetDuration(); }
    uint32_t GetBitDepth() const override { return inner_->GetBitDepth(); }
    void GetTimeDisplayFormat(int32_t& format, uint32_t& fps, bool& a, bool& b) const override {
        inner_->GetTimeDisplayFormat(format, fps, a, b);
    }
    void GetPanLaw(bool& enabled, double& decibels) const override { inner_->GetPanLaw(enabled, decibels); }
    uint32_t GetMasterChannels() const override { return inner_->GetMasterChannels(); }

private:
    tbsdk::InterfacePtr<tbses::IQuerySession> inner_;
    uint32_t rate_;
};

class MarkerTranslation : public ::testing::Test {
protected:
    // Matches kTicksPerSample, the default of ReadContext. A test that changes the rate on one
    // side alone makes the two directions count time differently.
    MarkerTranslation() { session.SetSampleRate(kRate); }
    // While the session lives: every session object the steps took was given back.
    void TearDown() override { EXPECT_EQ(tbses::testing::GetUsesHeld(session), 0); }

    std::u16string SessionPacket() {
        return ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(session.Query()->GetMetadata()));
    }
    void SetSessionPacket(const std::u16string& packet) { session.Edit()->SetMetadata(packet.c_str()); }

    // A sequence with the markers, as the back end holds them.
    InterfaceRef<BE::ISequence> Sequence(const std::vector<BackMarker>& markers) {
        // WriteBack draws on the same counter, so the names within a test stay distinct: SeqA,
        // then TargetB, then SeqC.
        auto builder = project.Sequence(u"Seq" + std::u16string(1, char16_t(u'A' + sequences++)));
        for (const auto& m : markers) {
            // The times go in as 0 and are then overwritten in raw ticks, which allows starts and
            // durations off the sample grid or below zero. This relies on the new marker being the
            // last in the list.
            builder.Marker(m.name, 0, 0, m.comment, m.type);
            builder.Impl()->markers.back()->start = TickTime(m.startTicks);
            builder.Impl()->markers.back()->duration = TickTime(m.durationTicks);
        }
        return builder.Build();
    }

    ReadTranslationContextPtr ReadContext(int64_t ticksPerFrame = kTicksPerSample) {
        ReadTranslationContextPtr context(new ReadTranslationContext);
        context->ticksPerFrame = ticksPerFrame;
        // Taken when the context is made, so SetSessionPacket has to come first; a context made
        // earlier would bring the old packet into the read.
        context->sessionMetadata = SessionPacket();
        return context;
    }

    int Read(const InterfaceRef<BE::ISequence>& sequence, ReadTranslationContextPtr context = {}) {
        if (!context) context = ReadContext();
        auto edit = session.Edit();
        const int answer = ReadSequenceMarkers(qelcore::classref::Query<BE::IMarkerOwner>(sequence), context, edit);
        // Successful reads that leave a packet are judged by the outside tools as well, so a test
        // need not ask for it. A refused read is not judged, because its packet may be broken
        // input that was left as it was.
        if (answer == 0 && !context->sessionMetadata.empty()) JudgePacket(context->sessionMetadata);
        return answer;
    }

    // The session's markers onto a new sequence.
    std::vector<BackMarker> WriteBack(int* answer = nullptr) {
        WriteTranslationContextPtr context(new WriteTranslationContext);
        // Lets a test look at the warnings after the call; the next WriteBack replaces it.
        lastWriteContext = context;
        auto target = project.Sequence(u"Target" + std::u16string(1, char16_t(u'A' + sequences++))).Build();
        const int result = CreateMarkersFromSessionXMP(session.Query(), context, target);
        if (answer) *answer = result;
        return MarkersOf(target);
    }

    // Parses the packet straight into records at kRate, without going through a sequence. The
    // temporal markers come first and the InOut and cart records are appended, so a test can find
    // a cart record at the end.
    std::vector<MarkerRecord> SessionRecords() {
        SXMPMeta meta;
        EXPECT_TRUE(ParseXMPPacket(meta, SessionPacket()));
        std::vector<MarkerRecord> first, second;
        ReadTemporalMarkers(meta, first, kRate);
        ReadInOutAndCartMarkers(meta, second, kRate);
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    ProjectBuilder project;
    tbses::MemorySession session;
    WriteTranslationContextPtr lastWriteContext;
    int sequences = 0;
};

// The cast truncates toward zero. S(1) is 254016000000 ticks; a fraction such as 0.53 may come out
// a tick off, which does no harm where the result is rounded to frames.
constexpr int64_t S(double seconds) { return static_cast<int64_t>(seconds * TickTime::kTicksPerSecond); }

// Another program's track holding one marker at 1 s, added to the tree.
void AddTrackOfOneMarker(SXMPMeta& meta, const char* name, const char* type, const char* marker, const char* types) {
    // PrepareForSave comes last, once the track is in the document, and callers serialise the tree
    // after that. The marker has its own type list, which may name more than the track's type, as
    // a Cue track holding a marker of type Cue,Track does.
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&meta, "", 0);
    XMPTrack track(name, type, kRate, 1);
    track.AddMarker(qeltemporalxmp::XMPTemporalMetadataInfo(marker, "", TickTime(S(1)), kRate, 1, TickTime(0), kRate, 1,
                                                            types, "", "", "", {}, "", "", nullptr, {}));
    doc.AddTrack(name, track);
    doc.PrepareForSave("", 0);
}

TEST_F(MarkerTranslation, MarkersTravelBothWays) {
    // The read side gets in, and the write side has to create out from the resulting packet. They
    // differ where the packet cannot keep the original: a Chapter returns as a Cue, and a start of
    // -1 tick returns as -5292000, one whole sample before zero.
    struct Case {
        const char* what;
        BackMarker in;
        BackMarker out;  // as created on the new sequence
    };
    const std::vector<Case> cases = {
        {"Cue", {u"Cue", u"Intro", S(1), S(2), u"first"}, {u"Cue", u"Intro", S(1), S(2), u"first"}},
        {"Chapter is a Cue", {u"Chapter", u"Ch", S(3), 0, u""}, {u"Cue", u"Ch", S(3), 0, u""}},
        {"any other type is a Cue", {u"Speech", u"", S(4), S(1), u""}, {u"Cue", u"", S(4), S(1), u""}},
        {"equal starts are both kept", {u"Cue", u"Same", S(4), 0, u"second"}, {u"Cue", u"Same", S(4), 0, u"second"}},
        // The read side floors: 5 s plus all but 2 ticks of a sample is still sample 5 × 48000.
        {"floored to the sample", {u"Cue", u"Floor", S(5) + kTicksPerSample - 2, kTicksPerSample - 1, u""},
         {u"Cue", u"Floor", S(5), 0, u""}},
        {"floored before zero", {u"Cue", u"Early", -1, 0, u""}, {u"Cue", u"Early", -kTicksPerSample, 0, u""}},
        {"negative duration", {u"Cue", u"Back", S(7), -S(1), u""}, {u"Cue", u"Back", S(7), -S(1), u""}},
        {"Track", {u"Track", u"CD 1", S(2), 0, u"cd"}, {u"Track", u"CD 1", S(2), 0, u"cd"}},
        {"InOut", {u"InOut", u"Sub", S(6), S(3), u""}, {u"InOut", u"Sub", S(6), S(3), u""}},
    };
    // All rows go through a single read, so the answer also shows that the kinds do not disturb
    // each other within one packet.
    std::vector<BackMarker> in;
    for (const auto& c : cases) in.push_back(c.in);
    ASSERT_EQ(Read(Sequence(in)), 0);

    // Created in track order: the Cue track by start, then Track, then InOut.
    std::vector<BackMarker> expected;
    for (const char* type : {"Cue", "Track", "InOut"})
        for (const auto& c : cases)
            if (c.out.type == qelcore::string::UTF8to16(type)) expected.push_back(c.out);
    // The Cue entries were pushed first, so their number marks where the sort has to stop; the
    // Track and InOut entries behind them keep their places.
    const auto cues = std::count_if(expected.begin(), expected.end(), [](const BackMarker& m) { return m.type == u"Cue"; });
    // The sort has to be stable: two Cues start at 4 s, and the unnamed one must stay before Same,
    // as in the input.
    std::stable_sort(expected.begin(), expected.begin() + cues,
                     [](const BackMarker& a, const BackMarker& b) { return a.startTicks < b.startTicks; });
    // Starts at -1, so the check for 0 would fail if no answer were stored.
    int answer = -1;
    EXPECT_EQ(WriteBack(&answer), expected);
    EXPECT_EQ(answer, 0);

    // A new Cue track carries the name the read side gives it.
    SXMPMeta meta;
    ASSERT_TRUE(ParseXMPPacket(meta, SessionPacket()));
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&meta, "", 0);
    // Fatal when the track is missing, because the lines below dereference the result of the same
    // lookup.
    ASSERT_NE(FindMarkerTrack(doc, "Cue"), nullptr);
    EXPECT_EQ(FindMarkerTrack(doc, "Cue")->GetTrackName(), "CuePoint Markers");
    EXPECT_EQ(FindMarkerTrack(doc, "Track")->GetTrackName(), "CD Track Markers");
    EXPECT_EQ(FindMarkerTrack(doc, "InOut")->GetTrackName(), "Subclip Markers");
}

TEST_F(MarkerTranslation, EachKindWrittenReplacesOnlyItsTrack) {
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Old cue", S(1), 0, u""}, {u"Track", u"T1", S(2), 0, u""},
                             {u"Track", u"T2", S(3), 0, u""}})),
              0);
    // Works on the packet left by the first read. The Cue track is rebuilt, so Old cue disappears,
    // while the two Track markers are not touched.
    ASSERT_EQ(Read(Sequence({{u"Cue", u"New cue", S(4), 0, u""}})), 0);
    auto records = SessionRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, u"New cue");
    EXPECT_EQ(records[1].name, u"T1") << "Track markers stay when no Track marker is written";
    EXPECT_EQ(records[2].name, u"T2");

    ASSERT_EQ(Read(Sequence({{u"Track", u"T3", S(5), 0, u""}})), 0);
    records = SessionRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, u"New cue");
    EXPECT_EQ(records[1].name, u"T3") << "one Track marker replaces them all";

}

TEST_F(MarkerTranslation, AnOwnerWithoutMarkersLeavesThePacketAsItIs) {
    // Written by another program: its own layout, markers and cart post timers, all of which
    // a write of no records would change.
    const std::string packet = std::string(R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:t="http://ns.vornex.test/xmp/1.0/Temporal/" xmlns:c=")") + kCartNS + R"(">
<c:Version>0101</c:Version><c:PostTimer><rdf:Seq><rdf:li rdf:parseType="Resource"><c:Usage>SEC1</c:Usage><c:Value>3</c:Value></rdf:li></rdf:Seq></c:PostTimer>
<t:Tracks><rdf:Seq><rdf:li rdf:parseType="Resource"><t:trackName>Mine</t:trackName><t:trackType>Cue</t:trackType><t:markers><rdf:Seq>
<rdf:li rdf:parseType="Resource"><t:startTime>254016000000</t:startTime><t:name>Kept</t:name></rdf:li></rdf:Seq></t:markers></rdf:li></rdf:Seq></t:Tracks>
</rdf:Description></rdf:RDF></x:xmpmeta>)";
    SetSessionPacket(qelcore::string::UTF8to16(packet));
    auto context = ReadContext();
    // Switched on after the packet is in place, so the log covers the read alone and not the call
    // made by SetSessionPacket.
    tbses::testing::SetCallLogging(session, true);
    EXPECT_EQ(Read(Sequence({}), context), 0);
    EXPECT_EQ(SessionPacket(), qelcore::string::UTF8to16(packet));
    EXPECT_EQ(context->sessionMetadata, qelcore::string::UTF8to16(packet));
    EXPECT_TRUE(tbses::testing::GetCallLog(&session.EditSide()).empty()) << "not even the same text is set again";
}

// Toolkit failures leave the marker steps as XMP_Error: the read side has changed neither
// packet, the write side has made no marker.
TEST_F(MarkerTranslation, AToolkitFailureChangesNothing) {
    // Leaves one Cue and one InOut marker in the packet. The last check of the test expects these
    // two and no trace of After.
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Before", S(1), 0, u""}, {u"InOut", u"Sub", S(2), S(1), u""}})), 0);
    const auto before = SessionPacket();
    for (const char* entry : {"XMPMeta_ParseFromBuffer", "XMPDocOps_OpenXMP", "XMPMeta_SetStructField",
                              "XMPDocOps_PrepareForSave", "XMPMeta_SerializeToBuffer"}) {
        xmp::testing::FailEntry(entry, 9, "Injected failure");
        auto context = ReadContext();
        auto edit = session.Edit();
        const auto owner = qelcore::classref::Query<BE::IMarkerOwner>(Sequence({{u"Cue", u"After", S(3), 0, u""}}));
        if (std::string_view(entry) == "XMPMeta_ParseFromBuffer")
            EXPECT_EQ(ReadSequenceMarkers(owner, context, edit), 1) << "a parse failure is traced, not raised";
        else
            EXPECT_THROW(ReadSequenceMarkers(owner, context, edit), XMP_Error) << entry;
        // The context's copy and the session's copy are compared separately, since a read that
        // updated one of them before failing would leave the two out of step.
        EXPECT_EQ(context->sessionMetadata, before) << entry;
        EXPECT_EQ(SessionPacket(), before) << entry;
        // Clears the injected failure, so that the next round fails at its own entry point and not
        // at this one.
        xmp::testing::ResetXMP();
    }
    // Parsing is not in this list because the write side does not raise when a packet cannot be
    // parsed; PacketThatDoesNotParseIsLeftAlone covers that case.
    for (const char* entry : {"XMPDocOps_OpenXMP", "XMPMeta_GetStructField", "XMPMeta_CountArrayItems"}) {
        xmp::testing::FailEntry(entry, 9, "Injected failure");
        WriteTranslationContextPtr context(new WriteTranslationContext);
        // The target is made here and not by WriteBack, because an exception leaving WriteBack
        // would give the test no sequence to inspect.
        auto target = project.Sequence(u"Target" + qelcore::string::UTF8to16(entry)).Build();
        EXPECT_THROW(CreateMarkersFromSessionXMP(session.Query(), context, target), XMP_Error) << entry;
        EXPECT_TRUE(MarkersOf(target).empty()) << entry;
        xmp::testing::ResetXMP();
    }
    EXPECT_EQ(WriteBack().size(), 2u) << "with the toolkit whole again";
}

// ReadSequence catches the toolkit's failure: the rest of the sequence is read, the session
// keeps the sequence's own packet, and a warning says the markers are missing.
TEST_F(MarkerTranslation, ReadSequenceGoesOnWithoutTheMarkersAfterAToolkitFailure) {
    // Holds a foreign property and no markers, so a packet with the Intro marker merged into it
    // could not equal this text.
    const std::u16string packet = uR"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:o="http://ns.other.test/1/"><o:Take>Seven</o:Take></rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    auto sequence = project.Sequence(u"Whole").VideoTrack(u"V1", {{u"X", 0, 10}}).Marker(u"Intro", 1, 0, u"", u"Cue");
    // The sequence keeps its packet as UTF-8 in this property, while the session returns UTF-16,
    // hence the conversion here and the direct comparison below.
    sequence.Impl()->Properties().Write(
        tbs::constants::kSeqMetadata, BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(packet)), 1);
    qelcore::debug::SetTraceLevel("ProjectTranslationResult ReadSequenceMarkers", 5);
    // Serialising can fail only after the tree has been changed, so this also shows that a
    // half-finished merge does not reach the session.
    xmp::testing::FailEntry("XMPMeta_SerializeToBuffer", 9, "Injected failure");
    auto context = tbs::testsupport::ReadContext48k();
    context->project = project.Project();
    auto edit = session.Edit();
    EXPECT_EQ(tbs::project::ReadSequence(sequence.Build(), context, edit), 0);
    xmp::testing::ResetXMP();
    EXPECT_EQ(SessionPacket(), packet);
    EXPECT_EQ(session.VideoTrack().clips.size(), 1u) << "the rest of the sequence is read";
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{u"The markers of the sequence could not be carried over."}));
    // The whole text is compared, including the trailing carriage return and line feed, and it has
    // to contain the message of the injected failure.
    bool traced = false;
    for (const auto& line : qelcore::debug::testing::GetTraceLines())
        traced |= line.text == "Markers not read: Injected failure\r\n";
    EXPECT_TRUE(traced);
}

TEST_F(MarkerTranslation, TypeListAndNearestFrameOnTheWriteSide) {
    // Markers written by another program: times between frames, a type list.
    session.SetSampleRate(25);
    SXMPMeta meta;
    {
        XMPDocOpsTemporal doc;
        doc.OpenXMP(&meta, "", 0);
        XMPTrack cue("Mine", "Cue", 25, 1);
        auto add = [&](const char* name, int64_t ticks, const char* types) {
            cue.AddMarker(qeltemporalxmp::XMPTemporalMetadataInfo(name, "", TickTime(ticks), 25, 1, TickTime(0), 25, 1,
                                                                  types, "", "", "", {}, "", "", nullptr, {}));
        };
        // At 25 frames per second 0.53 s is frame 13.25 and 0.55 s is frame 13.75. Rounding gives
        // 13 and 14, where truncation would give 13 twice. The second list has a blank before
        // Track; that part matches no known type, so the marker stays a Cue.
        add("a", S(0.53), "Cue,Track");
        add("b", S(0.55), "Cue, Track");
        add("c", S(0.6), ",Track,");
        doc.AddTrack("Mine", cue);
        doc.PrepareForSave("", 0);
    }
    std::vector<MarkerRecord> records;
    ReadTemporalMarkers(meta, records, 25);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, kMarkerKind_Track) << "a bare comma separates types";
    EXPECT_EQ(records[1].kind, kMarkerKind_Cue) << "no trimming";
    EXPECT_EQ(records[2].kind, kMarkerKind_Track) << "empty parts skipped";
    EXPECT_EQ(records[0].start, 13);
    EXPECT_EQ(records[1].start, 14) << "nearest frame, not truncation";
}

// A Cue-track marker whose type list names Track comes over as a Track marker; written back,
// it replaces itself rather than staying in the Cue track beside its copy.
TEST_F(MarkerTranslation, ATrackMarkerOfTheCueTrackComesBackOnce) {
    // The track is of type Cue, but the marker's own list also names Track, and that decides the
    // kind it comes back as.
    SXMPMeta meta;
    AddTrackOfOneMarker(meta, "Theirs", "Cue", "Both", "Cue,Track");
    std::u16string packet;
    SerializeXMPPacket(meta, packet);
    SetSessionPacket(packet);
    const auto first = WriteBack();
    EXPECT_EQ(first, (std::vector<BackMarker>{{u"Track", u"Both", S(1), 0, u""}}));
    // An original left behind in the Cue track would appear as a second marker after the first
    // round; the second round shows that the result is stable and does not grow.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Read(Sequence(first)), 0);
        EXPECT_EQ(WriteBack(), first) << round;
    }
}

TEST_F(MarkerTranslation, UnsetOrBadFrameDurationsNeverDivide) {
    // Zero, a negative length and the unset value all lead to a rate of 0. The read still succeeds
    // and puts the marker from 2 s at frame 0. The packet stays in the session between rounds, but
    // each new Cue replaces the previous one, so there is one record each time.
    for (const int64_t ticksPerFrame : {int64_t(0), int64_t(-5), TickTime::kUnsetTicks}) {
        auto context = ReadContext(ticksPerFrame);
        EXPECT_EQ(context->GetSampleRate(), 0u);
        EXPECT_EQ(Read(Sequence({{u"Cue", u"At", S(2), S(1), u""}}), context), 0) << ticksPerFrame;
        const auto records = SessionRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].start, 0) << ticksPerFrame;
    }
    // The write side has to cope with a rate of 0 as well: the marker is still created and the
    // answer stays 0.
    session.SetSampleRate(0);
    int answer = -1;
    EXPECT_EQ(WriteBack(&answer).size(), 1u);
    EXPECT_EQ(answer, 0);
}

TEST_F(MarkerTranslation, OtherMetadataSurvivesTheReadSide) {
    // Has a language alternative and a nested struct from an unrelated namespace, so both shapes
    // are followed through the parse and the new serialisation.
    const std::string packet = R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:o="http://ns.other.test/1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Session</rdf:li></rdf:Alt></dc:title>
   <o:Take rdf:parseType="Resource"><o:Number>7</o:Number></o:Take>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    SetSessionPacket(qelcore::string::UTF8to16(packet));
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Intro", S(1), 0, u""}})), 0);
    SXMPMeta meta;
    ASSERT_TRUE(ParseXMPPacket(meta, SessionPacket()));
    std::string value;
    EXPECT_TRUE(meta.GetArrayItem("http://purl.org/dc/elements/1.1/", "title", 1, &value, nullptr));
    EXPECT_EQ(value, "Session");
    EXPECT_TRUE(meta.GetStructField("http://ns.other.test/1/", "Take", "http://ns.other.test/1/", "Number", &value, nullptr));
    EXPECT_EQ(value, "7");

    // A track of a type the translation does not know is kept through the next write.
    AddTrackOfOneMarker(meta, "Beats", "Beat", "b1", "Beat");
    // The tree was parsed from the result of the first read, so this packet holds the old
    // metadata, the Intro cue and the foreign track together.
    std::u16string withBeats;
    SerializeXMPPacket(meta, withBeats);
    SetSessionPacket(withBeats);
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Again", S(2), 0, u""}})), 0);
    SXMPMeta after;
    ASSERT_TRUE(ParseXMPPacket(after, SessionPacket()));
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&after, "", 0);
    ASSERT_NE(FindMarkerTrack(doc, "Beat"), nullptr);
    EXPECT_EQ(FindMarkerTrack(doc, "Beat")->GetMarkers().size(), 1u);
    EXPECT_TRUE(after.DoesPropertyExist("http://ns.other.test/1/", "Take"));
}

TEST_F(MarkerTranslation, PacketThatDoesNotParseIsLeftAlone) {
    qelcore::debug::SetTraceLevel("TbLog.XMP", 5);
    SetSessionPacket(u"<x:xmpmeta");
    auto context = ReadContext();
    EXPECT_EQ(Read(Sequence({{u"Cue", u"Intro", S(1), 0, u""}}), context), 1);
    EXPECT_EQ(SessionPacket(), u"<x:xmpmeta");
    EXPECT_EQ(context->sessionMetadata, u"<x:xmpmeta");
    // The whole set is compared, so an additional warning would fail the test just as a missing
    // one would.
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{
                                     u"The metadata of the sequence could not be read; its markers were not carried over."}));
    bool traced = false;
    for (const auto& line : qelcore::debug::testing::GetTraceLines())
        traced |= line.category == "TbLog.XMP" && line.level == 5 &&
                  line.text == "Error parsing XMP buffer:XML parsing failure\r\n";
    EXPECT_TRUE(traced);

    int answer = -1;
    EXPECT_TRUE(WriteBack(&answer).empty()) << "the write side goes on without markers";
    EXPECT_EQ(answer, 0);
}

TEST_F(MarkerTranslation, CharactersXMLCannotCarryAreReplacedAndTheRestArrives) {
    // The length is given because the constructor that takes a pointer alone would stop at the
    // NUL, after three characters.
    const std::u16string withNul(u"cut\0here", 8);
    ASSERT_EQ(Read(Sequence({{u"Cue", u"a\u0001b", S(1), 0, u"x\uFFFEy\uFFFF"},
                             {u"Cue", withNul, S(2), 0, u""},
                             {u"Track", u"lone \xD800 and \xDC00", S(3), 0, u"pair \xD83D\xDE00"},
                             {u"Cue", u"tab\tlf\ncr\r", S(4), 0, u"kept as it is"},
                             {u"CART", u"\u0002EOD", 0, 0, u""}})),
              0);
    // The Cues come first, ordered by start, and then the Track marker, so the one at 3 s stands
    // behind the one at 4 s. The CART marker has no entry here, because the write side creates
    // nothing for that type.
    const std::vector<BackMarker> expected = {
        {u"Cue", u"a\uFFFDb", S(1), 0, u"x\uFFFDy\uFFFD"},
        {u"Cue", u"cut\uFFFDhere", S(2), 0, u""},
        {u"Cue", u"tab\tlf\ncr\r", S(4), 0, u"kept as it is"},
        {u"Track", u"lone \uFFFD and \uFFFD", S(3), 0, u"pair \xD83D\xDE00"},
    };
    EXPECT_EQ(WriteBack(), expected);
    const auto records = SessionRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().name, u"\uFFFDE") << "the cart Usage: U+FFFD's 3 bytes and 1 more";
    // Four of the five markers held such characters; one warning for the read.
    auto context = ReadContext();
    ASSERT_EQ(Read(Sequence({{u"Cue", u"\u0001", S(1), 0, u""}, {u"Cue", u"ok", S(2), 0, u"\u0003"},
                             {u"Cue", u"fine", S(3), 0, u""}}),
                   context),
              0);
    // The number counts markers, not characters: the first has a bad name, the second a bad
    // comment and the third neither, which makes 2.
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{u"Marker names or comments held characters that the session's metadata cannot "
                                        u"hold; they were replaced (markers affected: 2)."}));
}

TEST_F(MarkerTranslation, PacketTooLargeToReadBackIsNotHandedOver) {
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Before", S(1), 0, u""}})), 0);
    const auto before = SessionPacket();
    // 17 comments of 1 MiB each: past the toolkit's 16 MiB parse limit.
    std::vector<BackMarker> large;
    // Each x takes one byte in UTF-8, so the comments alone come to 17 MiB before any markup. The
    // read has to refuse the markers as a whole and not store a packet that later calls could not
    // parse.
    for (int i = 0; i < 17; ++i) large.push_back({u"Cue", u"Big", S(i), 0, std::u16string(1u << 20, u'x')});
    auto context = ReadContext();
    EXPECT_EQ(Read(Sequence(large), context), 1);
    EXPECT_EQ(SessionPacket(), before);
    EXPECT_EQ(context->sessionMetadata, before);
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{u"The 17 markers of the sequence were not carried over: the session's metadata "
                                        u"would grow past the 16 MiB that can be read back."}));
    EXPECT_EQ(WriteBack().size(), 1u) << "the packet the session kept still reads";
}

TEST_F(MarkerTranslation, ForeignShapesAreSkippedAndTheRestIsRead) {
    // Another program's packet: a track item and a marker item that are not structs, and a
    // cart level that is no number.
    const std::string packet = std::string(R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:t="http://ns.vornex.test/xmp/1.0/Temporal/" xmlns:c=")") +
                               kCartNS + R"(">
   <c:LevelReference>loud</c:LevelReference>
   <c:Version>0101</c:Version>
   <t:Tracks><rdf:Seq>
    <rdf:li>not a track</rdf:li>
    <rdf:li rdf:parseType="Resource">
     <t:trackName>Theirs</t:trackName><t:trackType>Cue</t:trackType><t:frameRate>48000/1</t:frameRate>
     <t:markers><rdf:Seq>
      <rdf:li>not a marker</rdf:li>
      <rdf:li rdf:parseType="Resource"><t:startTime>508032000000</t:startTime><t:duration>0</t:duration><t:name>Kept</t:name></rdf:li>
     </rdf:Seq></t:markers>
    </rdf:li>
   </rdf:Seq></t:Tracks>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    SetSessionPacket(qelcore::string::UTF8to16(packet));
    int answer = -1;
    // 508032000000 ticks are 2 s. The plain-text track item and marker item are passed over
    // without stopping the read or changing the answer.
    EXPECT_EQ(WriteBack(&answer), (std::vector<BackMarker>{{u"Cue", u"Kept", S(2), 0, u""}}));
    EXPECT_EQ(answer, 0);

    // The read side writes its markers and keeps what it could not read as a track.
    ASSERT_EQ(Read(Sequence({{u"Track", u"New", S(3), 0, u""}})), 0);
    SXMPMeta meta;
    ASSERT_TRUE(ParseXMPPacket(meta, SessionPacket()));
    std::string value;
    EXPECT_TRUE(meta.GetProperty(kCartNS, "LevelReference", &value, nullptr));
    EXPECT_EQ(value, "loud") << "a level that is no number counts as unset and stays";
    EXPECT_FALSE(meta.DoesPropertyExist(kCartNS, "Version")) << "no cart content is left";
    // XMP arrays count from 1, so this is the plain-text item, still in first place after the
    // write.
    EXPECT_TRUE(meta.GetArrayItem(qeltemporalxmp::kTemporalNamespace, "Tracks", 1, &value, nullptr));
    EXPECT_EQ(value, "not a track");
    std::vector<std::u16string> names;
    for (const auto& m : WriteBack()) names.push_back(m.name);
    // The last read held a Track marker alone, so the foreign Cue track was left as it was and
    // Kept is still found.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Kept", u"New"}));
}

TEST_F(MarkerTranslation, FrameRatesPastTheInt32RangeCarryNoMarkers) {
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Before", S(1), 0, u""}})), 0);
    const auto before = SessionPacket();
    const std::u16string warning =
        u"Markers were not carried over: the frame rate is finer than the session's metadata can hold (at most "
        u"2147483647 frames per second).";
    // 254016000000 / 118 = 2152677966 frames per second passes 2^31 - 1; / 119 = 2134588235 does not.
    for (const int64_t ticksPerFrame : {int64_t(1), int64_t(118)}) {
        // A new context for each rate, so its warning set belongs to this round alone. One tick
        // per frame would mean 254016000000 frames per second, far past the limit.
        auto context = ReadContext(ticksPerFrame);
        EXPECT_EQ(Read(Sequence({{u"Cue", u"Fine", S(2), 0, u""}}), context), 1) << ticksPerFrame;
        EXPECT_EQ(SessionPacket(), before) << ticksPerFrame;
        EXPECT_EQ(context->warnings, (std::set<std::u16string>{warning})) << ticksPerFrame;
    }
    auto context = ReadContext(119);
    EXPECT_EQ(Read(Sequence({{u"Cue", u"Fine", S(2), 0, u""}}), context), 0);
    EXPECT_TRUE(context->warnings.empty());
    SXMPMeta meta;
    ASSERT_TRUE(ParseXMPPacket(meta, SessionPacket()));
    std::vector<MarkerRecord> records;
    ReadTemporalMarkers(meta, records, 2134588235);
    ASSERT_EQ(records.size(), 1u);
    // 508032000000 / 119 is 4269176470.6, floored to 4269176470, which is exactly twice the rate.
    // That no longer fits a signed 32-bit integer, hence the LL suffix.
    EXPECT_EQ(records[0].start, 2 * 2134588235LL) << "2 s at 254016000000 / 119 frames per second";

    // A host session may answer any 32-bit rate (the memory session holds none past 2^31 - 1).
    RateOverride fine(session.Query(), 2152677966u);
    WriteTranslationContextPtr write(new WriteTranslationContext);
    auto target = project.Sequence(u"Fine").Build();
    // Here the two sides differ: for a rate that is too fine the read side answers 1, while the
    // write side warns, creates nothing and still answers 0.
    EXPECT_EQ(CreateMarkersFromSessionXMP(tbsdk::InterfacePtr<tbses::IQuerySession>(&fine), write, target), 0);
    EXPECT_TRUE(MarkersOf(target).empty());
    EXPECT_EQ(write->warnings, (std::set<std::u16string>{warning}));
}

TEST_F(MarkerTranslation, MissingPartsAnswerOne) {
    auto context = ReadContext();
    tbsdk::InterfacePtr<tbses::IEditSession> none;
    auto sequence = Sequence({{u"Cue", u"Intro", S(1), 0, u""}});
    EXPECT_EQ(ReadSequenceMarkers(qelcore::classref::Query<BE::IMarkerOwner>(sequence), context, none), 1);
    auto edit = session.Edit();
    EXPECT_EQ(ReadSequenceMarkers({}, context, edit), 1);
    // Reaches into the implementation so that the marker owner itself is present but has no
    // collection to give, a different case from the missing owner above.
    BE::model::ImplOf<BE::model::SequenceImpl>(sequence)->hasMarkerCollection = false;
    EXPECT_EQ(ReadSequenceMarkers(qelcore::classref::Query<BE::IMarkerOwner>(sequence), context, edit), 1);
    // Checked after all three refusals, so none of them may have written to the session.
    EXPECT_EQ(SessionPacket(), u"");

    WriteTranslationContextPtr write(new WriteTranslationContext);
    EXPECT_EQ(CreateMarkersFromSessionXMP({}, write, sequence), 1);
    EXPECT_EQ(CreateMarkersFromSessionXMP(session.Query(), write, {}), 1);
}

TEST_F(MarkerTranslation, FirstFailedCreationIsTheAnswer) {
    ASSERT_EQ(Read(Sequence({{u"Cue", u"C1", S(1), 0, u""},
                             {u"Cue", u"C2", S(2), 0, u""},
                             {u"Cue", u"C3", S(3), 0, u""},
                             {u"InOut", u"I1", S(4), 0, u""},
                             {u"InOut", u"I2", S(5), 0, u""}})),
              0);
    // The second creation is that of C2, so C3 is not tried, while the InOut list starts afresh
    // and both of its markers arrive. The answer is 1, not the -7 that the action returned.
    BE::testing::FailNthAction(2, -7);
    BE::testing::SetActionResult("BE.AddMarker", 0);
    int answer = 0;
    std::vector<std::u16string> names;
    for (const auto& m : WriteBack(&answer)) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"C1", u"I1", u"I2"}))
        << "a failure stops the rest of its list only";
    EXPECT_EQ(answer, 1);
}

TEST_F(MarkerTranslation, CartRecordsBecomePostTimers) {
    // Three named timers, one past the 32-bit range in its place, a name cut inside a character.
    ASSERT_EQ(Read(Sequence({{u"CART", u"SEC1", 0, 0, u""},
                             {u"CART", u"EOD", 5 * kTicksPerSample, 0, u""},
                             {u"CART", u"INTRO", 7 * kTicksPerSample, 0, u""},
                             {u"CART", u"Far", 4294967295LL * kTicksPerSample, 0, u""},
                             {u"CART", u"\u20AC\u20AC", 9 * kTicksPerSample, 0, u""},
                             {u"CART", u"", -3 * kTicksPerSample, 0, u""}})),
              0);
    SXMPMeta meta;
    ASSERT_TRUE(ParseXMPPacket(meta, SessionPacket()));
    std::string version;
    EXPECT_TRUE(meta.GetProperty(kCartNS, "Version", &version, nullptr));
    EXPECT_EQ(version, "0101");
    ASSERT_EQ(meta.CountArrayItems(kCartNS, "PostTimer"), 8);
    // A Usage is four bytes long. EOD gets a blank, INTRO is cut to INTR, and of two euro signs at
    // three bytes each one fits, followed by a blank; the empty name becomes four blanks. Far
    // starts at 4294967295, the value that unused items carry, so it is stored as an unused item
    // in its place. Two more unused items fill the array up to eight.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SEC1", "0"}, {"EOD ", "5"}, {"INTR", "7"}, {"", "4294967295"}, {"\xE2\x82\xAC ", "9"}, {"    ", "-3"},
        {"", "4294967295"}, {"", "4294967295"}};
    // Item paths count from 1 and the expected list from 0, hence the i - 1.
    for (int i = 1; i <= 8; ++i) {
        std::string item, usage, value;
        SXMPUtils::ComposeArrayItemPath(kCartNS, "PostTimer", i, &item);
        ASSERT_TRUE(meta.GetStructField(kCartNS, item.c_str(), kCartNS, "Usage", &usage, nullptr));
        ASSERT_TRUE(meta.GetStructField(kCartNS, item.c_str(), kCartNS, "Value", &value, nullptr));
        EXPECT_EQ(std::make_pair(usage, value), expected[i - 1]) << i;
    }

    // Read back: the used items only, blanks kept; the write side warns once and makes none.
    std::vector<MarkerRecord> records;
    // Items with the value 4294967295 are skipped wherever they stand, so five of the six markers
    // return and the last of them closes the gap left by Far.
    ReadCartPostTimers(meta, records);
    std::vector<std::u16string> names;
    std::vector<int64_t> starts;
    for (const auto& r : records) {
        EXPECT_EQ(r.kind, kMarkerKind_CART);
        names.push_back(r.name);
        starts.push_back(r.start);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"SEC1", u"EOD ", u"INTR", u"\u20AC ", u"    "}));
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 5, 7, 9, -3}));
    int answer = -1;
    EXPECT_TRUE(WriteBack(&answer).empty());
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(lastWriteContext->warnings,
              (std::set<std::u16string>{u"No mapping of Tembrel marker type 'CART' available."}));

    // Nine records: eight items.
    std::vector<MarkerRecord> nine(9, MarkerRecord(std::string("CART")));
    // The tree already has eight items from the read above, so a count of eight also shows that
    // the write replaces the array and does not append to it.
    WriteCartProperties(meta, nine);
    EXPECT_EQ(meta.CountArrayItems(kCartNS, "PostTimer"), 8);
}

TEST_F(MarkerTranslation, CartVersionFollowsCartContent) {
    struct Case {
        const char* what;
        // These are set on an otherwise empty tree. The write then gets a record that is no cart
        // marker, so what remains depends on these properties alone.
        std::vector<std::pair<const char*, const char*>> before;  // cart properties
        // Version stays, or is added, while the cart has other content. Version itself does not
        // count as content, and neither does a level of 0, so the third case loses both.
        bool versionAfter;
        bool levelAfter;
    };
    const std::vector<Case> cases = {
        {"a title is cart content", {{"Title", "News"}}, true, false},
        {"a level reference is cart content", {{"LevelReference", "3"}}, true, true},
        {"only Version and a zero level", {{"Version", "0101"}, {"LevelReference", "0"}}, false, false},
        {"nothing of the cart", {}, false, false},
    };
    for (const auto& c : cases) {
        SXMPMeta meta;
        for (const auto& [name, value] : c.before) meta.SetProperty(kCartNS, name, value);
        // Plants an array for the write to remove; without it the check for a missing PostTimer
        // would pass even if the write removed nothing.
        meta.AppendArrayItem(kCartNS, "PostTimer", 0x400, nullptr, 0x100);
        WriteCartProperties(meta, {MarkerRecord(std::string("Cue"))});
        EXPECT_FALSE(meta.DoesPropertyExist(kCartNS, "PostTimer")) << c.what;
        EXPECT_EQ(meta.DoesPropertyExist(kCartNS, "Version"), c.versionAfter) << c.what;
        EXPECT_EQ(meta.DoesPropertyExist(kCartNS, "LevelReference"), c.levelAfter) << c.what;
    }
}

TEST_F(MarkerTranslation, OutsideToolsReadTheWrittenPacket) {
    // The name holds characters that have to be escaped in XML, so the tools below must give back
    // the plain text for it to match.
    ASSERT_EQ(Read(Sequence({{u"Cue", u"Intro & <Start>", S(1), S(2), u"first"},
                             {u"Track", u"CD 1", S(3), 0, u""},
                             {u"CART", u"SEC1", 5 * kTicksPerSample, 0, u""}})),
              0);
    tbs::testsupport::TempDir dir;
    const auto path = dir / "session.xmp";
    std::ofstream(path, std::ios::binary) << qelcore::string::UTF16to8(SessionPacket());
    const std::string file = "'" + path.string() + "'";
    // Counts the tools that were found, so that the end of the test can tell a full judgement from
    // a partial one.
    int judged = 0;

    if (HasTool("xmllint")) {
        ++judged;
        const auto run = RunTool("xmllint --noout " + file);
        EXPECT_EQ(run.status, 0) << run.output;
    }
    if (HasTool("rapper")) {
        ++judged;
        const auto run = RunTool("rapper -q -i rdfxml -f scanForRDF -o ntriples " + file);
        EXPECT_EQ(run.status, 0) << run.output;
        // The N-Triples output shows the literal unescaped, so a name that had been escaped twice
        // would contain an entity here and not match.
        EXPECT_NE(run.output.find("\"Intro & <Start>\""), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("trackType> \"Track\""), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Usage> \"SEC1\""), std::string::npos) << run.output;
    }
    if (HasTool("exiftool")) {
        ++judged;
        const auto run = RunTool("exiftool -struct -j " + file);
        EXPECT_EQ(run.status, 0) << run.output;
        // Checked in addition to the status, because exiftool can exit with 0 and still report a
        // damaged packet in its output.
        EXPECT_EQ(run.output.find("\"Warning\""), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Intro & <Start>"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("CuePoint Markers"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("SEC1"), std::string::npos) << run.output;
    }
    // Stands at the end so that the tools which are installed have done their checks first.
    // googletest still counts the test as failed if one of those checks failed before the skip.
    if (judged < 3) GTEST_SKIP() << "xmllint, rapper and exiftool are not all installed (scripts/setup installs them)";
}

}  // namespace

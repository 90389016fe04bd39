// The encoding application's client: connection, formats and presets, queued jobs, and the
// rule that replies after a disconnect or after the server is gone reach nobody.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include <boost/function.hpp>

#include <tbs/orvsupport/Server.h>

#include "encoder/ORVConnection.h"
#include "frame/StaticConstants.h"
#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Errors.h"
#include "support/TempDir.h"
#include "be/XMLStringReader.h"
#include "tethra/ORVServer.h"

namespace {

using qelcore::UTF16String;
using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::utility::Guid;
using tbs::orvsupport::FormatList;
using tbs::orvsupport::FormatRef;
using tbs::orvsupport::PresetList;
using tbs::orvsupport::PresetRef;
using tbs::orvsupport::Server;
using Op = tethra::testing::ORVOperation;
using Ratio = boost::rational<int64_t>;

// Runs the client against a scripted server whose replies wait in a queue until PumpORVReplies
// delivers them, so a test can put a disconnect, a failure or a destruction between a request and
// its reply. The usual path is ConnectNow, then GetFormats, which answers before it returns, then
// GetPresets and the queue or preset calls, which answer after a pump. Formats, failure switches
// and recorded jobs are held behind the tethra::testing functions, not in the fixture. The
// threaded test waits on promises and WaitForORVReplies instead of pumping.
constexpr auto kPresetID = qelcore::utility::GuidLiteral("{0B6A7E10-2C1D-4F3E-9A51-6E5D4C3B2A19}");

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Names(const PresetList& list) {
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(qelcore::string::UTF16to8(p->GetName()));
    return names;
}

// The defaults put a preset in the third list GetPresets hands out. Type 1 puts it in the first
// list whatever `match` says; type 0 with `match` true puts it in the second.
tethra::EncoderPreset::Description PresetDescription(const char16_t* name, uint32_t type = 0, bool match = false) {
    tethra::EncoderPreset::Description d;
    d.name = name;
    d.type = type;
    d.matchSource = match;
    return d;
}

class ORVServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With threading off, nothing is delivered until a test pumps, which makes the order of
        // request, disconnect and reply exact.
        tethra::testing::SetORVRepliesThreaded(false);
        tethra::testing::SetORVServerName(u"Orvello 7");
        // Added out of order and in mixed case to give the sorting something to do. The two
        // numbers come back as GetFirstID and GetSecondID, and AddORVPreset uses the same pair to
        // attach presets to a format.
        tethra::testing::AddORVFormat(u"mp3", {1, 11, false, u"MPEG audio"});
        tethra::testing::AddORVFormat(u"AAC", {2, 12, false, u"Advanced audio"});
        tethra::testing::AddORVFormat(u"aiff", {3, 13, false, u"Interchange"});
        tethra::testing::AddORVFormat(u"Wave64", {4, 14, false, u""});
        tethra::testing::AddORVFormat(u"Wave", {5, 15, false, u""});
        // The true flag is what keeps this entry out of GetFormats.
        tethra::testing::AddORVFormat(u"Internal", {6, 16, true, u"hidden"});

        auto preset = PresetDescription(u"High");
        preset.id = kPresetID;
        preset.formatClassID = 0x41414320;
        preset.formatFileType = 0x4D344120;
        preset.settingsSummary = u"AAC, 320 kbps";
        // GetOutputFiles answers one file for each of these, in this order.
        preset.outputExtensions = {".m4a", ".xmp"};
        tethra::testing::AddORVPreset(2, 12, preset);
    }

    // Connects and delivers the connect reply.
    void ConnectNow() {
        // The assertion demands exactly one report, so `connections` must be empty on entry.
        // Clearing it afterwards lets a test compare later reports without counting this one. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        server.Connect();
        tethra::testing::PumpORVReplies();
        ASSERT_EQ(connections, std::vector<bool>{true});
        connections.clear();
    }

    // Returning a local filled by the callback works because GetFormats calls back before it
    // returns. The result is null when no name matches or nothing has been connected yet, and
    // callers here dereference it unchecked.
    FormatRef FindFormat(const char16_t* name) {
        FormatRef found;
        server.GetFormats([&](bool, const FormatList& list) {
            for (const auto& f : list)
                if (f->GetName() == name) found = f;
        });
        return found;
    }

    // Takes the first of the third list, which is "High" with the fixture's data. The pump
    // delivers everything pending, so call this before queueing replies that a test wants to hold
    // back.
    PresetRef FirstPreset() {
        PresetRef preset;
        FindFormat(u"AAC")->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList& others) {
            if (!others.empty()) preset = others.front();
        });
        tethra::testing::PumpORVReplies();
        return preset;
    }

    // Queues one file; answers the callback's outcome, if it was called.
    std::optional<bool> Queue(const PresetRef& preset, Ratio in, Ratio out, bool pump = true) {
        // The callback refers to this local. With `pump` false, a request that was really sent may
        // still be pending when this returns, so the caller must disconnect before pumping;
        // otherwise the reply would write to a dead variable.
        std::optional<bool> result;
        server.AddFileToQueue(File(std::filesystem::path("/media/take.mov")), Dir(std::filesystem::path("/tmp/orv")),
                              File(std::filesystem::path("/out/take.m4a")), preset, in, out,
                              [&result](bool ok) { result = ok; });
        if (pump) tethra::testing::PumpORVReplies();
        return result;
    }

    // Declared before `server`, whose callback writes to it: members are destroyed in reverse
    // order, so the vector outlives the server.
    std::vector<bool> connections;
    Server server{[this](bool connected) { connections.push_back(connected); }};
};

TEST_F(ORVServerTest, ConnectStoresTheHandleAndReportsTheOutcome) {
    EXPECT_EQ(server.GetName(), u"");
    std::optional<bool> known;
    // 99 is a value no answer here gives, so the zero below proves that the callback ran and
    // passed an empty list.
    size_t count = 99;
    server.GetFormats([&](bool ok, const FormatList& list) {
        known = ok;
        count = list.size();
    });
    EXPECT_EQ(known, false);
    EXPECT_EQ(count, 0u);

    server.Connect();
    EXPECT_TRUE(connections.empty()) << "the reply comes later, from linked media";
    EXPECT_EQ(qelcore::testing::GetCallLog("tethra::ORVServer::Connect"),
              std::vector<std::string>{"tethra::ORVServer::Connect(0, \"\")"});
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(connections, std::vector<bool>{true});
    EXPECT_EQ(server.GetName(), u"Orvello 7");
}

TEST_F(ORVServerTest, FailedConnectReportsFalseAndStoresNoHandle) {
    // A success status is not enough: a reply that brings no handle counts as a failed connect
    // too.
    struct Case {
        const char* what;
        bool failStatus;
    } cases[] = {{"failed status", true}, {"success without a handle", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a clean server, so the failure set for the first case can't decide
        // the second. The reply mode is then chosen again.
        tethra::testing::ResetORVServer();
        tethra::testing::SetORVRepliesThreaded(false);
        if (c.failStatus)
            tethra::testing::SetORVFailure(Op::Connect, int32_t(0xA00F0001));
        else
            tethra::testing::SetORVReplyWithoutObject(Op::Connect, true);
        connections.clear();
        Server fresh([this](bool connected) { connections.push_back(connected); });
        fresh.Connect();
        tethra::testing::PumpORVReplies();
        EXPECT_EQ(connections, std::vector<bool>{false});
        EXPECT_EQ(fresh.GetName(), u"");
        std::optional<bool> known;
        fresh.GetFormats([&](bool ok, const FormatList&) { known = ok; });
        EXPECT_EQ(known, false);
    }
}

// The flagged "Internal" must be missing, and the callback's list is copied out so that its
// entries can be examined after the call.
TEST_F(ORVServerTest, FormatsLeaveOutFlaggedEntriesAndSortCaseInsensitively) {
    ConnectNow();
    std::optional<bool> known;
    FormatList formats;
    server.GetFormats([&](bool ok, const FormatList& list) {
        known = ok;
        formats = list;
    });
    ASSERT_EQ(known, true);
    std::vector<std::string> names;
    for (const auto& f : formats) names.push_back(qelcore::string::UTF16to8(f->GetName()));
    // Sorted by plain code units, "aiff" would come after "Wave64", since capitals have lower
    // values. "Wave" comes before "Wave64" because a name that is a prefix of another goes first.
    EXPECT_EQ(names, (std::vector<std::string>{"AAC", "aiff", "mp3", "Wave", "Wave64"}));
    EXPECT_EQ(formats[0]->GetDetail(), u"Advanced audio");
    EXPECT_EQ(formats[0]->GetFirstID(), 2u);
    EXPECT_EQ(formats[0]->GetSecondID(), 12u);

    // Units past the Latin-1 range are compared as they are.
    using tbs::orvsupport::CompareFormatNames;
    // The first three letters are equal once case is folded, so the shorter name wins.
    EXPECT_TRUE(CompareFormatNames(u"abc", u"ABCD"));
    // Names that differ just in case are equivalent: neither goes before the other. A sort needs
    // this, as a comparison that is true both ways round is no valid ordering.
    EXPECT_FALSE(CompareFormatNames(u"ABC", u"abc"));
    EXPECT_FALSE(CompareFormatNames(u"abc", u"ABC"));
    // 'Z' folds to 0x7A, which is below 0x100.
    EXPECT_TRUE(CompareFormatNames(u"Z", u"\u0100"));
    // This fixes the direction of folding: to upper case, 'a' would become 0x41 and go before '[',
    // and the expectation would fail.
    EXPECT_TRUE(CompareFormatNames(u"[", u"a")) << "after tolower, 'A' (0x61) follows '[' (0x5B)";
}

TEST_F(ORVServerTest, PresetsComeInThreeListsSortedByName) {
    // The two type 1 presets differ in `matchSource` and must still land in the same list.
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"b own", 1));
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"a own", 1, true));
    // Added with the lower-case name first, yet expected second. The order of these two therefore
    // comes from the case of the letter and not from the order of adding, unlike format names,
    // where such a pair is equivalent.
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"match", 0, true));
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"Match", 0, true));
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"Low"));
    // Shares the second ID with AAC but not the first, so it shows that both IDs must match.
    tethra::testing::AddORVPreset(9, 12, PresetDescription(u"other format"));
    ConnectNow();

    std::optional<bool> ok;
    PresetList own, matching, others;
    FindFormat(u"AAC")->GetPresets([&](bool success, const PresetList& a, const PresetList& b, const PresetList& c) {
        ok = success;
        own = a;
        matching = b;
        others = c;
    });
    // GetPresets, unlike GetFormats, has to ask the server, so nothing is known before the pump.
    EXPECT_FALSE(ok.has_value());
    tethra::testing::PumpORVReplies();
    ASSERT_EQ(ok, true);
    EXPECT_EQ(Names(own), (std::vector<std::string>{"a own", "b own"}));
    EXPECT_EQ(Names(matching), (std::vector<std::string>{"Match", "match"}));
    EXPECT_EQ(Names(others), (std::vector<std::string>{"High", "Low"}));
    EXPECT_EQ(others[0]->GetID(), kPresetID);
    EXPECT_EQ(others[0]->GetFormatClassID(), 0x41414320u);
    EXPECT_EQ(others[0]->GetFormatFileType(), 0x4D344120u);

    tethra::testing::SetORVFailure(Op::Presets, int32_t(0xA00F0001));
    // Cleared so that the outcome below can come from nothing but the second query. On failure the
    // callback still runs, with three empty lists.
    ok.reset();
    size_t total = 99;
    FindFormat(u"AAC")->GetPresets([&](bool success, const PresetList& a, const PresetList& b, const PresetList& c) {
        ok = success;
        total = a.size() + b.size() + c.size();
    });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, false);
    EXPECT_EQ(total, 0u);
}

TEST_F(ORVServerTest, QueueingMakesOneJobWithPresetRangeAndTemporaryFiles) {
    ConnectNow();
    const auto preset = FirstPreset();
    ASSERT_TRUE(preset);

    // `useRange` is expected to be false exactly where the in and out points are equal as values.
    // Ratio(2, 4) is reduced to 1/2 and so equals Ratio(1, 2), while 1/3 and 1/2 would look equal
    // to a check of numerators alone.
    struct Case {
        Ratio in, out;
        bool useRange;
    } cases[] = {
        {Ratio(1, 2), Ratio(5, 1), true},
        {Ratio(3, 1), Ratio(3, 1), false},
        {Ratio(1, 2), Ratio(2, 4), false},  // the same point, written twice
        {Ratio(1, 3), Ratio(1, 2), true},   // same numerator
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(Queue(preset, c.in, c.out), true);
        const auto jobs = tethra::testing::GetORVJobs();
        // Jobs pile up over the loop, so one more per pass shows that each request makes a single
        // job, and back() is the newest.
        ASSERT_EQ(jobs.size(), i + 1);
        const auto& job = jobs.back();
        EXPECT_EQ(job.source.NativePath(), "/media/take.mov");
        EXPECT_EQ(job.requestID, tbs::constants::kEncodeRequestID);
        EXPECT_EQ(job.priority, 10);
        EXPECT_TRUE(job.hasTemporaryFilesDirectory);
        EXPECT_EQ(job.temporaryFilesDirectory.NativePath(), "/tmp/orv");
        EXPECT_EQ(job.output.NativePath(), "/out/take.m4a");
        EXPECT_EQ(job.formatClassID, 0x41414320u);
        EXPECT_EQ(job.formatFileType, 0x4D344120u);
        EXPECT_EQ(job.presetID, kPresetID);
        // The range is sent even when it is not to be used; `useRange` alone tells the two apart,
        // and the in and out points are recorded either way.
        EXPECT_TRUE(job.hasRange);
        EXPECT_EQ(job.useRange, c.useRange) << i;
        EXPECT_EQ(job.in, c.in);
        EXPECT_EQ(job.out, c.out);
    }

    // A fresh request has its ratio set to the "not read" time, which converts to -400000, so a
    // ratio nobody filled in can be told from a real time of zero.
    const auto request = tbs::orvsupport::MakeEncodeRequest();
    const auto notRead = qelmediatypes::TimeToRatioTime(qelmediatypes::TickTime(qelmediatypes::TickTime::kNotReadTicks));
    EXPECT_EQ(request.ratios1[0], notRead);
    EXPECT_EQ(notRead, Ratio(-400000));
    EXPECT_TRUE(request.time1.IsUnset());
}

TEST_F(ORVServerTest, KeepTemporaryFilesKeyLeavesTheDirectoryOut) {
    ConnectNow();
    const auto preset = FirstPreset();
    // Set after connecting and after fetching the preset, so the key must be looked up when the
    // file is queued.
    qelcore::debug::DebugDatabase::Instance().SetEntry("ExportWithORV.KeepTemporaryFilesOnDisk", "true");
    EXPECT_EQ(Queue(preset, Ratio(0), Ratio(1)), true);
    const auto jobs = tethra::testing::GetORVJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(jobs[0].hasTemporaryFilesDirectory);
    EXPECT_TRUE(jobs[0].hasOutput);
}

TEST_F(ORVServerTest, QueueFailuresReachTheCallerAsFalse) {
    ConnectNow();
    const auto preset = FirstPreset();
    // Queueing goes in steps: add the job, add its output, then set the preset. `failing` makes a
    // step return a bad status, `empty` makes it succeed without an object. `jobs` counts the jobs
    // added in this case, and `hasOutput` tells how far the server got. With no job in the reply
    // the server has recorded one, but the client has nothing to add an output to, so the count is
    // 1 and there is no output.
    struct Case {
        const char* what;
        std::optional<Op> failing;
        std::optional<Op> empty;
        size_t jobs;
        bool hasOutput;
    } cases[] = {
        {"queue refused", Op::AddToQueue, std::nullopt, 0, false},
        {"no job in the reply", std::nullopt, Op::AddToQueue, 1, false},
        {"output refused", Op::AddOutput, std::nullopt, 1, false},
        {"no output in the reply", std::nullopt, Op::AddOutput, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The switches stay as set until changed, so all four are cleared before this case sets
        // its own. Status 0 turns a failure off.
        tethra::testing::SetORVFailure(Op::AddToQueue, 0);
        tethra::testing::SetORVFailure(Op::AddOutput, 0);
        tethra::testing::SetORVReplyWithoutObject(Op::AddToQueue, false);
        tethra::testing::SetORVReplyWithoutObject(Op::AddOutput, false);
        if (c.failing) tethra::testing::SetORVFailure(*c.failing, int32_t(0xA00F0001));
        if (c.empty) tethra::testing::SetORVReplyWithoutObject(*c.empty, true);
        // Jobs from earlier cases remain in the list, hence the comparison by difference.
        const size_t before = tethra::testing::GetORVJobs().size();
        EXPECT_EQ(Queue(preset, Ratio(0), Ratio(1)), false);
        const auto jobs = tethra::testing::GetORVJobs();
        ASSERT_EQ(jobs.size() - before, c.jobs);
        if (c.jobs) {
            EXPECT_EQ(jobs.back().hasOutput, c.hasOutput);
            // The preset is set on the output object the client gets back, so even the case that
            // recorded an output ends without one.
            EXPECT_FALSE(jobs.back().hasPreset);
        }
    }

    // Nothing to send: answered at once.
    tethra::testing::SetORVFailure(Op::AddOutput, 0);
    // Pumping is turned off to prove that the answer doesn't depend on a reply. A null preset is
    // turned down by a connected server.
    EXPECT_EQ(Queue(nullptr, Ratio(0), Ratio(1), false), false);
    // Here the preset is valid, and the refusal comes from the server that never connected.
    Server unconnected([](bool) {});
    std::optional<bool> result;
    unconnected.AddFileToQueue(File(), Dir(), File(), preset, Ratio(0), Ratio(1), [&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    EXPECT_EQ(tethra::testing::GetPendingORVReplyCount(), 0u);
}

TEST_F(ORVServerTest, AfterDisconnectEarlierRepliesAreDroppedButNameAndBatchRemain) {
    ConnectNow();
    const auto preset = FirstPreset();
    const auto format = FindFormat(u"AAC");
    bool called = false;
    // One pending reply from this and one from each of the three queries below make the four
    // counted next. The callback of this request must never run, as it refers to a local of Queue
    // that is gone.
    Queue(preset, Ratio(0), Ratio(1), false);
    format->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList&) { called = true; });
    preset->GetSettingsSummary([&](bool, const UTF16String&) { called = true; });
    preset->GetOutputFiles(File(), [&](bool, const std::vector<File>&) { called = true; });
    ASSERT_EQ(tethra::testing::GetPendingORVReplyCount(), 4u);

    server.Disconnect();
    EXPECT_EQ(connections, std::vector<bool>{false});
    // All four replies are still delivered; it is the client that drops them, which is why the
    // count is 4 while `called` stays false.
    EXPECT_EQ(tethra::testing::PumpORVReplies(), 4u);
    EXPECT_FALSE(called);
    // The server recorded the job when it was asked. The dropped reply was the one that would have
    // led to adding the output.
    ASSERT_EQ(tethra::testing::GetORVJobs().size(), 1u);
    EXPECT_FALSE(tethra::testing::GetORVJobs()[0].hasOutput) << "the job's output step is not taken";

    EXPECT_EQ(server.GetName(), u"Orvello 7");
    server.RunBatch();
    EXPECT_EQ(tethra::testing::GetORVBatchStartCount(), 1u);

    // Requests while disconnected hear false at once.
    std::optional<bool> ok;
    // Uses a format fetched before the disconnect, which stays a valid object. No pump follows, so
    // the answer must come within the call.
    format->GetPresets([&](bool success, const PresetList&, const PresetList&, const PresetList&) { ok = success; });
    EXPECT_EQ(ok, false);

    // Reconnected: what was asked before the disconnect still reaches nobody.
    Queue(preset, Ratio(0), Ratio(1), false);
    server.Disconnect();
    // ConnectNow expects a single true, so reports of disconnecting have to be removed first.
    connections.clear();
    ConnectNow();
    tethra::testing::PumpORVReplies();
    EXPECT_FALSE(called);
    // The preset was fetched over the earlier connection and can still be used for queueing on the
    // new one.
    EXPECT_EQ(Queue(preset, Ratio(0), Ratio(1)), true);
}

TEST_F(ORVServerTest, ConnectReplyAfterDisconnectDoesNotReconnect) {
    // The connect reply is pending when Disconnect is called. Disconnecting reports false even
    // though no connection was ever reported, and the late reply adds neither a true nor a name.
    server.Connect();
    server.Disconnect();
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(connections, std::vector<bool>{false});
    EXPECT_EQ(server.GetName(), u"");
}

TEST_F(ORVServerTest, RepliesAfterTheServerIsGoneReachNobody) {
    std::atomic<int> calls{0};
    FormatRef format;
    PresetRef preset;
    {
        Server gone([&](bool) { ++calls; });
        gone.Connect();
        tethra::testing::PumpORVReplies();
        // The connect callback has already counted one; from here on, any count is a reply that
        // should have been dropped.
        calls = 0;
        // The front entry is AAC, first in the sorted list and the format that owns the fixture's
        // preset.
        gone.GetFormats([&](bool, const FormatList& list) { format = list.front(); });
        format->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList& others) {
            preset = others.front();
        });
        tethra::testing::PumpORVReplies();
        ASSERT_TRUE(preset);
        // Left pending on purpose. This, the settings query and the copy's Connect are the three
        // replies pumped after the block.
        gone.AddFileToQueue(File(), Dir(), File(), preset, Ratio(0), Ratio(1), [&](bool) { ++calls; });
        preset->GetSettingsSummary([&](bool, const UTF16String&) { ++calls; });
        // Destroyed before `gone`, since locals go in reverse order. The connection must survive
        // that and close when `gone` follows, which gives a disconnect count of 1 and not 2.
        Server copy(gone);
        copy.Connect();  // a connect reply that comes after the last copy is gone
    }
    EXPECT_EQ(tethra::testing::GetORVDisconnectCount(), 1u) << "one shared connection, closed once";
    EXPECT_EQ(tethra::testing::PumpORVReplies(), 3u);
    EXPECT_EQ(calls, 0);

    // Formats and presets outlive the server and answer false.
    std::optional<bool> ok;
    // The references held here keep the objects alive, not the connection, so the answer is an
    // immediate false.
    format->GetPresets([&](bool success, const PresetList&, const PresetList&, const PresetList&) { ok = success; });
    EXPECT_EQ(ok, false);
    ok.reset();
    preset->GetSettingsSummary([&](bool success, const UTF16String&) { ok = success; });
    EXPECT_EQ(ok, false);
}

TEST_F(ORVServerTest, PresetQueriesAnswerThroughTheirCallbacks) {
    ConnectNow();
    const auto preset = FirstPreset();
    std::optional<bool> ok;
    UTF16String summary;
    preset->GetSettingsSummary([&](bool success, const UTF16String& text) {
        ok = success;
        summary = text;
    });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, true);
    EXPECT_EQ(summary, u"AAC, 320 kbps");

    std::vector<File> files;
    // The extension of the given file is replaced by each of the preset's extensions: song.wav
    // becomes song.m4a and song.xmp.
    preset->GetOutputFiles(File(std::filesystem::path("/out/song.wav")), [&](bool success, const std::vector<File>& f) {
        ok = success;
        files = f;
    });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, true);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].NativePath(), "/out/song.m4a");
    EXPECT_EQ(files[1].NativePath(), "/out/song.xmp");

    tethra::testing::SetORVFailure(Op::SettingsSummary, int32_t(0xA00F0001));
    tethra::testing::SetORVFailure(Op::OutputFiles, int32_t(0xA00F0001));
    // `summary` still holds the earlier text, so finding it empty afterwards shows that a failure
    // passes an empty string to the callback. The same goes for `files` below.
    preset->GetSettingsSummary([&](bool success, const UTF16String& text) {
        ok = success;
        summary = text;
    });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, false);
    EXPECT_EQ(summary, u"");
    preset->GetOutputFiles(File(), [&](bool success, const std::vector<File>& f) {
        ok = success;
        files = f;
    });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, false);
    EXPECT_TRUE(files.empty());

    // Without audio: answered at once.
    ok.reset();
    // Having no audio is a success with zero layouts, not a failure.
    size_t layouts = 99;
    preset->GetAudioChannelConfigurations([&](bool success, const tbs::orvsupport::Preset::ChannelLayouts& l) {
        ok = success;
        layouts = l.size();
    });
    EXPECT_EQ(ok, true);
    EXPECT_EQ(layouts, 0u);
}

TEST_F(ORVServerTest, EmptyCallbacksThrowOnTheCallersThread) {
    ConnectNow();
    const auto preset = FirstPreset();
    // An empty callback is detected when the request is made. Were it found when the reply came,
    // the exception would be thrown on the thread that delivers replies, where the caller could
    // not catch it.
    EXPECT_THROW(server.GetFormats({}), boost::bad_function_call);
    EXPECT_THROW(server.AddFileToQueue(File(), Dir(), File(), preset, Ratio(0), Ratio(1), {}),
                 boost::bad_function_call);
    EXPECT_THROW(FindFormat(u"AAC")->GetPresets({}), boost::bad_function_call);
    EXPECT_THROW(preset->GetSettingsSummary({}), boost::bad_function_call);
    EXPECT_EQ(tethra::testing::GetPendingORVReplyCount(), 0u) << "nothing was sent";

    // A server may be built without a callback. Connect then throws, while Disconnect is allowed.
    Server silent{Server::ConnectionCallback()};
    EXPECT_THROW(silent.Connect(), boost::bad_function_call);
    EXPECT_NO_THROW(silent.Disconnect());
}

TEST_F(ORVServerTest, CopiesShareTheConnectionAndAMovedFromServerRefusesUse) {
    ConnectNow();
    Server copy(server);
    EXPECT_EQ(copy.GetName(), u"Orvello 7");
    copy.Disconnect();
    // One report, although two Server objects share the connection and its callback.
    EXPECT_EQ(connections, std::vector<bool>{false});
    std::optional<bool> ok;
    // Relies on GetFormats still listing AAC after the disconnect, because FindFormat's result is
    // dereferenced unchecked. The format then answers false by itself.
    FindFormat(u"AAC")->GetPresets([&](bool s, const PresetList&, const PresetList&, const PresetList&) { ok = s; });
    EXPECT_EQ(ok, false) << "the original is disconnected too";

    Server moved(std::move(copy));
    EXPECT_EQ(moved.GetName(), u"Orvello 7");
    // The move takes the shared state away, so even reading the name throws instead of returning
    // an empty string.
    EXPECT_THROW(copy.GetName(), qelcore::config::NullPtrException);  // NOLINT(bugprone-use-after-move)
}

TEST_F(ORVServerTest, InstalledWhenTheLauncherExistsOrTheKeyForcesIt) {
    tbs::testsupport::TempDir dir;
    EXPECT_FALSE(Server::IsInstalled());
    tethra::testing::SetORVLaunchPath(dir.WidePath("Orvello"));
    // A path alone is not enough; the file has to exist. Creating it changes the next answer, so
    // the result is worked out anew on each call.
    EXPECT_FALSE(Server::IsInstalled());
    File(dir / "Orvello").Create();
    EXPECT_TRUE(Server::IsInstalled());

    // The path is emptied so that the key alone decides. Its value must be "true"; "1" doesn't
    // count.
    tethra::testing::SetORVLaunchPath(u"");
    qelcore::debug::DebugDatabase::Instance().SetEntry("ExportWithORV.ForceEnableCommand", "true");
    EXPECT_TRUE(Server::IsInstalled());
    qelcore::debug::DebugDatabase::Instance().SetEntry("ExportWithORV.ForceEnableCommand", "1");
    EXPECT_FALSE(Server::IsInstalled());
}

// Replies on linked media's thread while the application queues, disconnects and lets the
// server go: run under TSan.
TEST(ORVServerThreadsTest, ThreadedRepliesRaceDisconnectAndDestruction) {
    tethra::testing::SetORVRepliesThreaded(true);
    tethra::testing::AddORVFormat(u"AAC", {2, 12, false, u""});
    tethra::testing::AddORVPreset(2, 12, PresetDescription(u"High"));
    // The rounds take turns: even ones wait for all replies, rounds 1, 5, 9, 13 and 17 disconnect
    // and then destroy the server, and 3, 7, 11, 15 and 19 destroy it with replies still on their
    // way.
    for (int round = 0; round < 20; ++round) {
        std::promise<bool> connected;
        // Disconnect calls this callback again, and a promise may be set just once, so `first`
        // lets a single call through. It sits in a shared_ptr because the callback must be
        // copyable and an atomic is not.
        auto server = std::make_unique<Server>([&connected, first = std::make_shared<std::atomic<bool>>(true)](bool ok) {
            if (first->exchange(false)) connected.set_value(ok);
        });
        server->Connect();
        ASSERT_TRUE(connected.get_future().get());

        FormatRef format;
        server->GetFormats([&](bool, const FormatList& list) { format = list.front(); });
        std::promise<PresetRef> presetPromise;
        format->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList& others) {
            presetPromise.set_value(others.front());
        });
        // Waits for the reply thread, since the callback that fills the promise refers to locals
        // of this round.
        const auto preset = presetPromise.get_future().get();

        // Shared and captured by value, because in odd rounds a callback may still be running
        // after this round's locals are gone.
        auto answered = std::make_shared<std::atomic<int>>(0);
        auto succeeded = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < 8; ++i)
            server->AddFileToQueue(File(), Dir(), File(), preset, Ratio(0), Ratio(i), [answered, succeeded](bool ok) {
                if (ok) ++*succeeded;
                ++*answered;
            });
        // Just these rounds have a definite count. In the odd ones, how many of the 8 replies
        // arrive before the disconnect or the destruction depends on timing, so nothing is
        // expected of them.
        if (round % 2 == 0) {
            // Kept connected: every request is answered, on linked media's thread.
            tethra::testing::WaitForORVReplies();
            EXPECT_EQ(answered->load(), 8);
            EXPECT_EQ(succeeded->load(), 8);
        } else if (round % 4 == 1) {
            server->Disconnect();
        }
        server.reset();
    }
    tethra::testing::WaitForORVReplies();
    // A job is recorded for every request, whether or not its reply was dropped: 20 rounds of 8
    // make 160.
    EXPECT_EQ(tethra::testing::GetORVJobs().size(), 20u * 8u);
}

}  // namespace

namespace {

using Layouts = tbs::orvsupport::Preset::ChannelLayouts;

// Adds to the base fixture a full round trip, from raw exporter settings text to parsed layouts,
// on a server of its own.
class ORVChannelConfigurationTest : public ORVServerTest {
protected:
    // A preset with audio whose exporter settings are `settings`; answers the query's outcome.
    std::optional<std::pair<bool, Layouts>> Ask(const std::string& settings) {
        // Drops the formats and presets from SetUp, so that "AAC" and "Audio" are the sole entries
        // and front() below can't pick another.
        tethra::testing::ResetORVServer();
        tethra::testing::SetORVRepliesThreaded(false);
        tethra::testing::AddORVFormat(u"AAC", {2, 12, false, u""});
        auto d = PresetDescription(u"Audio");
        d.doAudio = true;
        d.exporterSettings = settings;
        tethra::testing::AddORVPreset(2, 12, d);
        Server fresh([](bool) {});
        fresh.Connect();
        tethra::testing::PumpORVReplies();
        FormatRef format;
        fresh.GetFormats([&](bool, const FormatList& list) { format = list.front(); });
        PresetRef preset;
        format->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList& o) { preset = o.front(); });
        tethra::testing::PumpORVReplies();
        // Empty means the callback never ran, which is different from a pair holding false.
        std::optional<std::pair<bool, Layouts>> result;
        // With `doAudio` set, the exporter settings are requested from the server, so the pump
        // that follows is needed before the result is read.
        preset->GetAudioChannelConfigurations([&](bool ok, const Layouts& l) { result = std::make_pair(ok, l); });
        tethra::testing::PumpORVReplies();
        return result;
    }
};

// Each inner list becomes one layout: {{100, 101}, {102}} gives two, the first with two labels.
// The order of both levels is kept.
Layouts L(std::initializer_list<std::initializer_list<uint32_t>> layouts) {
    Layouts out;
    for (const auto& layout : layouts) {
        out.emplace_back();
        for (uint32_t label : layout) out.back().push_back({label});
    }
    return out;
}

TEST_F(ORVChannelConfigurationTest, LayoutsAreReadFromTheExporterSettings) {
    // A value is a list of numbers split at commas. One bad piece drops that whole value but not
    // its neighbours: "100,,101" has an empty piece in the middle and "100," one at the end, while
    // "101,100" is kept unsorted. Other parameters, such as Bitrate, are passed over. Trouble with
    // the document itself makes the query fail with no layouts.
    struct Case {
        const char* what;
        std::string settings;
        bool ok;
        Layouts layouts;
    } cases[] = {
        {"two layouts",
         R"(<ExporterSettings><Param name="AudioChannelLayout" value="100,101"/><Param name="Bitrate" value="320"/>)"
         R"(<Param name="AudioChannelLayout" value="102"/></ExporterSettings>)",
         true, L({{100, 101}, {102}})},
        {"values that are no layout are left out",
         R"(<ExporterSettings><Param name="AudioChannelLayout" value="100,,101"/>)"
         R"(<Param name="AudioChannelLayout" value="100,"/><Param name="AudioChannelLayout" value="left"/>)"
         R"(<Param name="AudioChannelLayout" value=""/><Param name="AudioChannelLayout" value="101,100"/></ExporterSettings>)",
         true, L({{101, 100}})},
        {"settings without layouts", "<ExporterSettings/>", true, {}},
        {"not well-formed", "<ExporterSettings><Param", false, {}},
        {"another root", "<ImporterSettings/>", false, {}},
        {"a document type",
         R"(<!DOCTYPE ExporterSettings [<!ENTITY a "100">]><ExporterSettings/>)", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = Ask(c.settings);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->first, c.ok);
        EXPECT_EQ(result->second, c.layouts);
    }
}

TEST_F(ORVChannelConfigurationTest, FailuresMissingReaderAndLateReplies) {
    // Affects the exporter settings request alone, so connecting and fetching presets below still
    // succeed.
    tethra::testing::SetORVFailure(Op::ExporterSettings, int32_t(0xA00F0001));
    ConnectNow();
    // Added after connecting and still found, because GetPresets asks the server at the time of
    // the call.
    tethra::testing::AddORVPreset(2, 12, [] {
        auto d = PresetDescription(u"Audio");
        d.doAudio = true;
        d.exporterSettings = R"(<ExporterSettings><Param name="AudioChannelLayout" value="100"/></ExporterSettings>)";
        return d;
    }());
    PresetRef preset;
    // The fixture's "High" is in the same list, so the preset is picked by name.
    FindFormat(u"AAC")->GetPresets([&](bool, const PresetList&, const PresetList&, const PresetList& o) {
        for (const auto& p : o)
            if (p->GetName() == u"Audio") preset = p;
    });
    tethra::testing::PumpORVReplies();
    ASSERT_TRUE(preset);

    std::optional<bool> ok;
    preset->GetAudioChannelConfigurations([&](bool success, const Layouts&) { ok = success; });
    tethra::testing::PumpORVReplies();
    EXPECT_EQ(ok, false) << "failed status";

    tethra::testing::SetORVFailure(Op::ExporterSettings, 0);
    ok.reset();
    preset->GetAudioChannelConfigurations([&](bool success, const Layouts&) { ok = success; });
    // The request was sent while connected, so its callback is never called. A request made after
    // the disconnect would hear false at once instead.
    server.Disconnect();
    tethra::testing::PumpORVReplies();
    EXPECT_FALSE(ok.has_value()) << "the reply came after the disconnect";

    // The server is still disconnected here, yet the call throws rather than answering false, so
    // the missing reader is noticed before the connection is considered.
    BE::testing::SetXMLStringReaderRegistered(false);
    EXPECT_THROW(preset->GetAudioChannelConfigurations([](bool, const Layouts&) {}),
                 qelcore::config::NullPtrException);
}

}  // namespace

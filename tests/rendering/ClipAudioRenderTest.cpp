/*
 * Renders single track items to wave files and checks the samples, the progress calls, the clip's
 * in point afterwards and what is left in the output folder. The media is synthetic, so each
 * expected sample can be computed from its channel and media frame. A test shapes a sequence,
 * Render builds it into the shared context and calls the renderer, and the answer is compared: 0
 * for done, 1 for a general failure, 8 for an abort, 16 for a file that cannot be created. Failure
 * switches and the proxy's sample format are set through free functions before the render they
 * should affect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <tbs/Abort.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Progress.h"
#include "be/SequenceEditing.h"
#include "frame/StaticConstants.h"
#include "media/MediaTestFiles.h"
#include "ml/CompilerMixer.h"
#include "ml/RenderedAudioSourceMessages.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Messaging.h"
#include "qelcore/SafeSave.h"
#include "rendering/AudioMixdown.h"
#include "rendering/WaveTestTools.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// Both constants are in ticks, at 254,016,000,000 ticks per second. One video frame therefore
// spans 10160640000 / 5292000 = 1920 sample frames.
constexpr int64_t kVideoFrame = 10160640000;  // 25 fps
constexpr int64_t kSampleFrame = 5292000;     // 48 kHz
constexpr int64_t kRate = 48000;

// Counts audio sample frames, not video frames: Frames(48000) is one second.
TickTime Frames(int64_t n) { return TickTime(n * kSampleFrame); }
float S(size_t channel, int64_t frame) { return ML::detail::SyntheticSample(channel, frame); }

// Describes media with a single audio stream. Any channel count other than 1 gets the stereo
// layout.
ML::testing::SyntheticMediaDescriptor Audio(size_t channels, double seconds) {
    ML::testing::SyntheticMediaDescriptor d;
    d.media.audioStreams = {channels == 1 ? qelmediatypes::CreateMonoChannelLayout()
                                          : qelmediatypes::CreateStereoChannelLayout()};
    d.media.duration = ProjectBuilder::Seconds(seconds);
    return d;
}

// Members are public because the failure table's lambdas reach them through a ClipAudioRenderTest
// reference, which protected access would not allow from a derived test class. The declaration
// order matters too: builder needs out, and main needs builder. The token listener comes last and
// so is destroyed first.
class ClipAudioRenderTest : public ::testing::Test {
public:
    ClipAudioRenderTest() {
        // Files are there, so clips of them are file based; their samples are synthetic.
        builder.OpenedMediaClip(u"A", media.Synthetic("a.wav", Audio(2, 40)));
        builder.OpenedMediaClip(u"B", media.Synthetic("b.wav", Audio(1, 40)));
        // The context keeps its own reference, so a test that replaces progress must also store
        // the new one here, or the render goes on reporting to the old recorder.
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
    }

    /// A file-based clip of A on the main sequence lasting exactly `frames` from media frame
    /// `in`, whose media ends at its out point (no tail handle).
    static std::shared_ptr<BE::model::TrackItemImpl> ExactClip(tbs::testsupport::SequenceBuilder& sequence,
                                                               int64_t frames, int64_t in) {
        // The fields are media name, start, end and in point, in seconds. The one-second length is
        // only a placeholder, replaced below with an exact frame count.
        sequence.AudioTrack(u"A1", {{u"A", 1, 2, 0}});
        auto item = sequence.Item(0, 0);
        item->end = item->start + Frames(frames);
        auto clip = item->childClip->clip;
        clip->inPoint = Frames(in);
        clip->outPoint = Frames(in + frames);
        // Ending the media at the out point removes the tail. With 40 s of media left in place,
        // the file would hold 2 s more than the item and the frame counts would not match.
        clip->content->length_ = clip->outPoint;
        return item;
    }

    int Render(const std::shared_ptr<BE::model::TrackItemImpl>& item, const std::string& name = "out.wav") {
        return Render(main, item, name);
    }
    int Render(tbs::testsupport::SequenceBuilder& sequence,
               const std::shared_ptr<BE::model::TrackItemImpl>& item, const std::string& name = "out.wav") {
        // The sequence is built anew on each call, so changes made to its items or to the sample
        // format between two renders take effect. The context and the renderer must be given the
        // same built sequence.
        context->sequence = sequence.Build();
        return tbs::project::RenderClipAudioToFile(context->sequence, out.WidePath(name),
                                                   BE::model::Ref<BE::ITrackItem>(item), context);
    }
    /// The sample type code of the proxy sequence's audio group.
    static void SetSampleFormat(int32_t code) { BE::testing::SetBuiltAudioSampleFormat(code); }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out.Path()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before comparison.
        // Since the whole folder is listed, a temporary file left behind shows up as an extra
        // name.
        std::sort(names.begin(), names.end());
        return names;
    }

    tbs::testsupport::MediaFiles media;
    tbs::testsupport::TempDir out;
    ProjectBuilder builder{out.WidePath("render.sproj")};
    tbs::testsupport::SequenceBuilder main = builder.Sequence(u"Main").Rates(kVideoFrame, kSampleFrame);
    std::shared_ptr<BE::testing::RecordingProgress> progress = BE::testing::CreateRecordingProgress();
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context{
        new tbs::project::ReadTranslationContext};
    std::unique_ptr<qelcore::messaging::Listener> tokenListener;
};

// Blocks are 65536 frames, so the lengths cover an empty file, a single frame, exactly one block,
// one frame over, and exactly two blocks.
TEST_F(ClipAudioRenderTest, FilesHoldEveryFrameAcrossBlockEdges) {
    for (int64_t frames : {0, 1, 65536, 65537, 131072}) {
        SCOPED_TRACE(frames);
        auto sequence = builder.Sequence(u"Exact").Rates(kVideoFrame, kSampleFrame);
        // The recorder accumulates calls, so each length gets a fresh one; otherwise the
        // comparison at the end of the loop would include earlier rounds.
        progress = BE::testing::CreateRecordingProgress();
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
        ASSERT_EQ(Render(sequence, ExactClip(sequence, frames, 0)), 0);

        const auto file = out / "out.wav";
        const auto soxi = wavetest::Soxi(file);
        ASSERT_TRUE(soxi.ok);
        EXPECT_EQ(soxi.rate, kRate);
        EXPECT_EQ(soxi.channels, 2);
        EXPECT_EQ(soxi.samples, uint64_t(frames));
        const auto sf = wavetest::SndfileRead(file);
        ASSERT_TRUE(sf.ok);
        ASSERT_EQ(sf.frames, frames);
        bool ok = false;
        const auto sox = wavetest::SoxDecode(file, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(sox.size(), size_t(frames) * 2);
        for (int64_t n = 0; n < frames; ++n)
            for (size_t c = 0; c < 2; ++c) {
                // Exact equality holds because the default output here is float, so no sample is
                // rounded to an integer step.
                ASSERT_EQ(sf.samples[n * 2 + c], S(c, n)) << n;
                ASSERT_EQ(sox[n * 2 + c], S(c, n)) << n;
            }
        // Progress: the whole, the mixer's start, then the blocks by the frames done.
        std::vector<std::string> calls{"Start(1,2)", "Start(1,100)", "End()",
                                       "Start(1," + std::to_string(frames) + ")"};
        // The last block sends no update, hence the strict comparison: 65536 frames give none,
        // while 65537 and 131072 both give only Update(65536). The two End() calls that follow
        // close the block stage and then the whole.
        for (int64_t done = 65536; done < frames; done += 65536)
            calls.push_back("Update(" + std::to_string(done) + ")");
        calls.insert(calls.end(), {"End()", "End()"});
        EXPECT_EQ(progress->GetCalls(), calls);
        EXPECT_EQ(OutFiles(), std::vector<std::string>{"out.wav"});
        // Removed so that the next length cannot pass by reading this round's file.
        std::filesystem::remove(file);
    }
}

TEST_F(ClipAudioRenderTest, EverySampleTypeIsWrittenInItsFormatWithGainVolumeAndSilence) {
    // A nested sequence: its mono clip B at clip gain 0.5 and volume ×1.5 (kept: only the
    // rendered item's own volume is stripped) into a stereo group, so channel 1 is silent.
    auto inner = builder.Sequence(u"Inner").Rates(kVideoFrame, kSampleFrame);
    inner.AudioTrack(u"I1", {{u"B", 0, 0.1, 0.2}}).InProjectTree();
    // Clip gain 0.5 times volume 1.5 gives the 0.75 expected below. If the outer item's gain of 4
    // were applied as well, the factor would be 3.
    inner.Item(0, 0)->childClip->clip->gain = 0.5f;
    inner.Chain(0, 0, {builder.Volume(1, 1.5f * tbs::testsupport::kUnityVolumeLevel)});
    main.AudioTrack(u"A1", {{u"Inner", 0, 0.1, 0}});
    auto item = main.Item(0, 0);
    item->childClip->clip->gain = 4.0f;  // the item's own gain is not rendered

    const struct {
        int32_t code;
        int bits;
        const char* encoding;  // soxi's
    } rows[] = {
        {1, 8, "Unsigned"}, {2, 8, "Unsigned"},  {3, 16, "Signed"},    {11, 16, "Signed"}, {4, 24, "Signed"},
        {12, 24, "Signed"}, {6, 32, "Floating"}, {14, 32, "Floating"}, {0, 32, "Signed"},  {9, 32, "Signed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Must come before Render, which builds the proxy sequence that carries this format. The
        // file name includes the code, so each row reads its own output.
        SetSampleFormat(row.code);
        const std::string name = "type" + std::to_string(row.code) + ".wav";
        ASSERT_EQ(Render(item, name), 0);
        const auto file = out / name;
        const auto soxi = wavetest::Soxi(file);
        ASSERT_TRUE(soxi.ok);
        EXPECT_EQ(soxi.rate, kRate);
        EXPECT_EQ(soxi.channels, 2);
        if (std::string(row.encoding) != "Floating") {
            EXPECT_EQ(soxi.bits, row.bits);
        }
        EXPECT_NE(soxi.encoding.find(row.encoding), std::string::npos) << soxi.encoding;
        const auto sf = wavetest::SndfileRead(file);
        ASSERT_TRUE(sf.ok);
        // A tenth of a second is 4800 frames: the nested sequence gets neither a lead nor a tail.
        ASSERT_EQ(sf.frames, kRate / 10);
        bool ok = false;
        const auto sox = wavetest::SoxDecode(file, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(sox.size(), size_t(kRate / 10) * 2);
        // One step of the format; the gain itself is only float-exact.
        const float step = std::max(1e-6f, 1.0f / float(uint32_t(1) << (row.bits - 1)));
        for (int64_t n = 0; n < kRate / 10; ++n) {
            // The inner clip starts 0.2 s into its media, so file frame 0 is media frame 9600.
            const float expected = 0.75f * S(0, n + kRate / 5);
            ASSERT_NEAR(sf.samples[n * 2], expected, step) << n;
            ASSERT_NEAR(sox[n * 2], expected, step) << n;
            ASSERT_EQ(sf.samples[n * 2 + 1], 0.0f) << n;
            ASSERT_EQ(sox[n * 2 + 1], 0.0f) << n;
        }
    }
}

TEST_F(ClipAudioRenderTest, AMonoGroupGivesAMonoFile) {
    main.AudioTrack(u"A1", {{u"B", 0, 0.05, 0}}, qelmediatypes::CreateMonoChannelLayout());
    // The track's layout alone is not what this test relies on: the sequence's audio group is made
    // mono as well, and the group is what the file's channel count should follow.
    main.Impl()->EnsureGroup(BE::kMediaType_Audio)->layout = qelmediatypes::CreateMonoChannelLayout();
    auto item = main.Item(0, 0);
    // Cuts the media at the out point so no tail is added, and an in point of 0 leaves no lead.
    // The file is then exactly 0.05 s, or 2400 frames.
    item->childClip->clip->content->length_ = item->childClip->clip->outPoint;
    SetSampleFormat(1);
    ASSERT_EQ(Render(item), 0);
    const auto sf = wavetest::SndfileRead(out / "out.wav");
    ASSERT_TRUE(sf.ok);
    EXPECT_EQ(sf.channels, 1);
    ASSERT_EQ(sf.frames, kRate / 20);
    for (int64_t n = 0; n < kRate / 20; ++n) ASSERT_NEAR(sf.samples[n], S(0, n), 1.0f / 128) << n;
}

// The lead is the media available before the in point, up to 2 s. Afterwards the clip's in point
// is the lead's length, because the clip is now measured against the rendered file rather than the
// original media. In points of 10, 1 and 0 s thus become 2, 1 and 0 s.
TEST_F(ClipAudioRenderTest, FileBasedClipEndsWithTheLeadItsFileHoldsAsInPoint) {
    const struct {
        double in;
        double leadSeconds;  // what the file holds before the in point
    } cases[] = {{10, 2}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto sequence = builder.Sequence(u"Lead").Rates(kVideoFrame, kSampleFrame);
        sequence.AudioTrack(u"A1", {{u"A", 5, 5.5, c.in}});
        auto item = sequence.Item(0, 0);
        ASSERT_EQ(Render(sequence, item), 0);
        EXPECT_EQ(item->childClip->clip->GetInPoint(), ProjectBuilder::Seconds(c.leadSeconds));
        // Lead, the item, and a 2 s tail of media.
        const auto sf = wavetest::SndfileRead(out / "out.wav", 0, 4);
        ASSERT_TRUE(sf.ok);
        EXPECT_EQ(sf.frames, int64_t((c.leadSeconds + 0.5 + 2) * kRate));
        EXPECT_EQ(sf.samples[0], S(0, int64_t((c.in - c.leadSeconds) * kRate)));
    }
}

// Unlike the file-based case, the in point is replaced before rendering. The clip asks for second
// 5, yet the file begins at media frame 0; had the in point moved only afterwards, it would have
// begun at second 3.
TEST_F(ClipAudioRenderTest, ContentFlagGivesTheTwoSecondInPointBeforeTheRender) {
    builder.OpenedMediaClip(u"Synth", media.Synthetic("synth.synth", Audio(2, 40)));
    std::filesystem::remove(media.Path("synth.synth").c_str());  // synthetic: no file is there
    main.AudioTrack(u"A1", {{u"Synth", 0, 0.5, 5}});
    auto item = main.Item(0, 0);
    item->childClip->clip->content->flag = true;
    ASSERT_EQ(Render(item), 0);
    EXPECT_EQ(item->childClip->clip->GetInPoint(), ProjectBuilder::Seconds(2));
    // The render started from there: a 2 s lead of media, then the item.
    const auto sf = wavetest::SndfileRead(out / "out.wav", 0, 1);
    ASSERT_TRUE(sf.ok);
    EXPECT_EQ(sf.samples[0], S(0, 0));
    EXPECT_EQ(sf.frames, int64_t((2 + 0.5 + 2) * kRate));
}

// ---- Failures: the answer, nothing committed, an earlier file unchanged, no leftovers ------

class AbortOnFirstMessage : public qelcore::messaging::Listener {
public:
    explicit AbortOnFirstMessage(InterfaceRef<tbs::Abort> token) : token_(std::move(token)) {}
    void HandleMessage(const qelcore::messaging::Message&) override { token_->RequestAbort(); }

private:
    InterfaceRef<tbs::Abort> token_;
};

/// A back-end progress whose abort is an abort token.
class TokenProgress : public BE::ProgressImpl {
public:
    // Answers for IAbort as well as IProgress, so code that holds only the progress can query the
    // same object for its abort state.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<BE::IProgress, MF::IAbort>(this, iid);
    }
    void NotifyProgress(float) override {
        if (onNotify) onNotify();
    }
    bool GetAbort() override { return token->GetAbort(); }
    // Shared by reference: a listener or another thread can hold the token and raise the abort
    // without touching the progress object.
    InterfaceRef<tbs::Abort> token = tbs::Abort::Create();
    std::function<void()> onNotify;
};

TEST_F(ClipAudioRenderTest, FailuresCommitNothingAndLeaveTheEarlierFile) {
    // Three full blocks and a short one of 10 frames. A render that gets through all its blocks
    // therefore records three updates, at 65536, 131072 and 196608, which is the count the commit
    // failure expects.
    auto item = ExactClip(main, 3 * 65536 + 10, 0);
    const std::vector<uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    // Needed for the token case, where the context is given a different progress object and the
    // recorder sees no calls at all.
    constexpr int kAny = -1;
    const struct {
        const char* what;
        int expected;
        int blocks;  // full blocks written (kAny: not told)
        std::function<void(ClipAudioRenderTest&)> arrange;
    } cases[] = {
        {"abort before the first block", 8, 0, [](ClipAudioRenderTest& t) { t.progress->SetStopAfter(1); }},
        {"abort after a block", 8, 1, [](ClipAudioRenderTest& t) { t.progress->SetStopAfter(2); }},
        {"abort through the token while the mixer starts", 8, kAny,
         [](ClipAudioRenderTest& t) {
             auto p = qelcore::classref::MakeObject<TokenProgress>();
             t.tokenListener = std::make_unique<AbortOnFirstMessage>(p->token);
             qelcore::messaging::AddRawListener(tbs::constants::kStationRenderedAudioSource,
                                                t.tokenListener.get());
             t.context->progress = qelcore::classref::RefTo<BE::IProgress>(p);
         }},
        {"writer cannot create the file", 16, 0,
         [](ClipAudioRenderTest&) { qelcore::filesupport::testing::FailWriteAfter(0); }},
        {"a block write fails", 1, 1,
         [](ClipAudioRenderTest&) { qelcore::filesupport::testing::FailWriteAfter(200000); }},
        {"the commit fails", 1, 3,
         [](ClipAudioRenderTest&) { qelcore::filesupport::testing::FailNextCommit(); }},
        {"the mixer delivers less than asked", 1, 2,
         [](ClipAudioRenderTest&) { ML::testing::SetMixerAbortAfterBuffers(1); }},
        {"the mixer does not start", 1, 0,
         [](ClipAudioRenderTest&) { ML::testing::SetMixerStartResult(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so a case that damaged the file cannot affect the next one.
        wavetest::WriteFile(out / "out.wav", earlier);
        progress = BE::testing::CreateRecordingProgress();
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
        // Runs after the fresh recorder is installed, because an arrangement may set a stop on
        // that recorder or replace the context's progress altogether.
        c.arrange(*this);
        EXPECT_EQ(Render(item), c.expected);
        if (c.blocks != kAny) {
            const auto calls = progress->GetCalls();
            // rfind with position 0 can match only at the start of the string, which makes it a
            // prefix test.
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& call) { return call.rfind("Update(", 0) == 0; }),
                      c.blocks);
        }
        // Switches set for one case must not reach the next, so all of them are reset here,
        // whether or not this case used them. The token listener is dropped for the same reason.
        qelcore::filesupport::testing::ResetFileSupportControls();
        qelcore::filesupport::testing::ResetSafeSaveControls();
        ML::testing::ResetCompilerMixer();
        tokenListener.reset();
        EXPECT_EQ(wavetest::ReadFile(out / "out.wav"), earlier);
        EXPECT_EQ(OutFiles(), std::vector<std::string>{"out.wav"});
    }
}

// A long render hands its blocks to the device as it goes, leaving the commit's sync at most
// one gathering of 4 MiB, the last partial page and the last block; the bytes are those of a
// render without any sync.
TEST_F(ClipAudioRenderTest, ALongRenderStartsWritingBackBeforeItsCommit) {
    constexpr int64_t kFrames = 30 * kRate;  // float stereo: 30 × 48000 × 8 = 11,520,000 bytes
    auto item = ExactClip(main, kFrames, 0);
    ASSERT_EQ(Render(item, "synced.wav"), 0);
    const uint64_t started = qelcore::filesupport::testing::GetWriteBackBytesStarted();
    const uint64_t size = std::filesystem::file_size(out / "synced.wav");
    // 1440000 % 65536 leaves 63744 frames, or 509,952 bytes. Together with 4 MiB and one page, at
    // most 4,708,352 bytes may still be waiting at the commit, so more than 6.8 million must have
    // been started earlier.
    const uint64_t lastBlock = uint64_t(kFrames % 65536) * 8;
    EXPECT_GE(started + (uint64_t(4) << 20) + 4096 + lastBlock, size);
    EXPECT_LE(started, size);

    // The started count is read above, before this reset. Syncing is switched off after it, so
    // that the reset cannot undo the setting.
    qelcore::filesupport::testing::ResetSafeSaveControls();
    qelcore::filesupport::testing::SetSyncSwitchedOff(true);
    ASSERT_EQ(Render(item, "unsynced.wav"), 0);
    EXPECT_EQ(qelcore::filesupport::testing::GetWriteBackBytesStarted(), 0u);
    EXPECT_TRUE(wavetest::ReadFile(out / "synced.wav") == wavetest::ReadFile(out / "unsynced.wav"));
    // Reads just the last three frames, so the final sample is channel 1 of the file's last frame.
    const auto sf = wavetest::SndfileRead(out / "synced.wav", kFrames - 3, 3);
    ASSERT_TRUE(sf.ok);
    EXPECT_EQ(sf.frames, kFrames);
    EXPECT_EQ(sf.samples.back(), S(1, kFrames - 1));
}

TEST_F(ClipAudioRenderTest, RendersThatMakeNoFileNeverAnswerDone) {
    auto item = ExactClip(main, 100, 0);
    auto ref = BE::model::Ref<BE::ITrackItem>(item);
    // The two calls below bypass the Render helper, so the sequence has to be built and stored in
    // the context here. Each leaves out one argument, first the sequence and then the item.
    context->sequence = main.Build();
    EXPECT_EQ(tbs::project::RenderClipAudioToFile({}, out.WidePath("a.wav"), ref, context), 1);
    EXPECT_EQ(tbs::project::RenderClipAudioToFile(context->sequence, out.WidePath("a.wav"), {}, context), 1);
    // A source of 2^32 frames or more: refused, never cut short.
    auto long_ = builder.Sequence(u"Long").Rates(kVideoFrame, kSampleFrame);
    // A 32-bit frame count would wrap to 0 at exactly this length, and the result would look like
    // a valid empty file.
    EXPECT_EQ(Render(long_, ExactClip(long_, int64_t(1) << 32, 0), "huge.wav"), 1);
    // Into a folder that is not there.
    EXPECT_EQ(Render(item, "missing/a.wav"), 16);
    // A file-based clip whose audio has no rate: no file, so its in point is not moved either.
    auto unrated = builder.Sequence(u"Unrated").Rates(kVideoFrame, kSampleFrame);
    // The in point starts at 10 s. A successful render would have moved it to the 2 s lead, so
    // finding it unchanged shows that the clip is updated only once there is a file.
    auto noRate = ExactClip(unrated, 100, 10 * kRate);
    noRate->childClip->clip->frameRate = qelmediatypes::FrameRate(TickTime::kUnsetTicks);
    EXPECT_EQ(Render(unrated, noRate, "norate.wav"), 1);
    EXPECT_EQ(noRate->childClip->clip->GetInPoint(), Frames(10 * kRate));
    // An item that cannot be prepared (no master clip) gives no proxy.
    auto orphaned = builder.Sequence(u"Orphaned").Rates(kVideoFrame, kSampleFrame);
    auto orphan = ExactClip(orphaned, 100, 0);
    orphan->childClip->masterClip = nullptr;
    EXPECT_EQ(Render(orphaned, orphan, "orphan.wav"), 1);
    // Checked once at the end for all the refusals above, which used different names in the same
    // folder.
    EXPECT_TRUE(OutFiles().empty());
}

/// A progress whose first block update keeps polling the token, as the render does, until
/// another thread has raised the abort. Nothing but the token carries the abort across, so a
/// token that is not safe to share between threads shows up under the thread sanitizer.
class HandOverProgress : public TokenProgress {
public:
    bool UpdateProgress(uint64_t position) override {
        // The exchange lets only the first update wait; later ones pass straight through. Setting
        // the flag also tells the other thread that the render is between blocks.
        if (!updating.exchange(true)) {
            // The wait is bounded, so an abort that never becomes visible ends in a wrong answer
            // from the render instead of an endless loop.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!token->GetAbort() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
        return TokenProgress::UpdateProgress(position);
    }
    // Atomic because the render sets it while the cancelling thread polls it.
    std::atomic<bool> updating{false};
};

TEST_F(ClipAudioRenderTest, AbortFromAnotherThreadStopsALongRenderOnTheMainThread) {
    // The clip must be longer than one block, since the cancelling thread waits for the first
    // block update. At 1,440,000 frames it spans 22 blocks.
    auto item = ExactClip(main, 30 * kRate, 0);
    const std::vector<uint8_t> earlier{'o', 'l', 'd'};
    wavetest::WriteFile(out / "out.wav", earlier);
    auto handOver = qelcore::classref::MakeObject<HandOverProgress>();
    context->progress = qelcore::classref::RefTo<BE::IProgress>(handOver);
    std::thread canceller([&] {
        while (!handOver->updating) std::this_thread::yield();
        handOver->token->RequestAbort();
    });
    EXPECT_EQ(Render(item), 8);
    // The thread uses handOver by reference, so it must finish before the test leaves this scope.
    canceller.join();
    EXPECT_EQ(wavetest::ReadFile(out / "out.wav"), earlier);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"out.wav"});
}

}  // namespace

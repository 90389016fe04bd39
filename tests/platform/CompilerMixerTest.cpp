/*
 * Renders small sequences through ML::CompilerMixer and compares the samples with computed values.
 * The builder lays clips over synthetic media, the sequence's audio track group answers the
 * renderable interface, and a mixer built on that renderable is started and then drained block by
 * block with GetNextBuffer. Media samples are a function of channel and frame, so an expected
 * output follows from a clip's in point, gain and routing. Further tests look at silence flags,
 * progress messages, failed starts and the hash of a renderable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include <tbs/Abort.h>

#include "be/AudioRenderable.h"
#include "ml/CompilerMixer.h"
#include "ml/MediaBackend.h"
#include "ml/RenderedAudioSourceMessages.h"
#include "qelcore/Messaging.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// Both lengths use one scale of 254016000000 ticks a second: 25 × 10160640000 and 48000 × 5292000
// give the same total, so one video frame spans exactly 1920 sample frames.
constexpr int64_t kVideoFrame = 10160640000;  // 25 fps
constexpr int64_t kSampleFrame = 5292000;     // 48 kHz
constexpr uint32_t kRate = 48000;

// The frame counts from the start of the media, not of the sequence, so callers must add the
// clip's in point.
float S(size_t channel, int64_t frame) { return ML::detail::SyntheticSample(channel, frame); }

// Registers synthetic media under `path`. One channel gives a mono layout; any other count gives
// stereo.
void DescribeAudio(const std::u16string& path, size_t channels, double seconds) {
    ML::testing::SyntheticMediaDescriptor d;
    d.media.audioStreams = {channels == 1 ? qelmediatypes::CreateMonoChannelLayout()
                                          : qelmediatypes::CreateStereoChannelLayout()};
    d.media.duration = ProjectBuilder::Seconds(seconds);
    ML::testing::SetSyntheticMedia(path, d);
}

class CompilerMixerTest : public ::testing::Test {
protected:
    CompilerMixerTest() {
        DescribeAudio(u"/mix/a.syn", 2, 10);
        DescribeAudio(u"/mix/b.syn", 1, 10);
        builder.OpenedMediaClip(u"A", u"/mix/a.syn");
        builder.OpenedMediaClip(u"B", u"/mix/b.syn");
    }

    /// The audio group's renderable, as the mixdown takes it.
    static InterfaceRef<BE::IAudioRenderable> GroupRenderable(const InterfaceRef<BE::ISequence>& sequence) {
        return Query<BE::IAudioRenderable>(sequence->GetTrackGroup(BE::kMediaType_Audio));
    }

    /// Everything the mixer delivers, `block` frames at a time, channel by channel.
    static std::vector<std::vector<float>> MixAll(ML::CompilerMixer& mixer, uint32_t channels, uint32_t block,
                                                  std::vector<std::vector<bool>>* silent = nullptr) {
        std::vector<std::vector<float>> out(channels);
        dsp::AudioBuffer buffer(channels, block);
        for (;;) {
            // The mixer lowers the use size to what it delivered, so the full block has to be
            // requested again on each pass.
            buffer.Zero();
            buffer.SetUseSize(block);
            mixer.GetNextBuffer(buffer);
            // Catches a total that is an exact multiple of `block`: 24000 frames at 8000 end with
            // an empty fourth call, which adds neither samples nor silence flags.
            if (buffer.GetUseSize() == 0) break;
            for (uint32_t c = 0; c < channels; ++c) {
                out[c].insert(out[c].end(), buffer.GetChannel(c), buffer.GetChannel(c) + buffer.GetUseSize());
                if (silent) {
                    silent->resize(channels);
                    (*silent)[c].push_back(buffer.IsChannelSilent(c));
                }
            }
            // A short block is the last one: 48000 frames at 10000 come as four full blocks and
            // one of 8000.
            if (buffer.GetUseSize() < block) break;
        }
        return out;
    }

    ProjectBuilder builder;
};

TEST_F(CompilerMixerTest, MixesEachClipFromItsInPointWithGainAndVolumeAndNestedSequences) {
    // Nested: B (mono) at 0..0.5 s of its own sequence, from 0.1 s of its media.
    auto nested = builder.Sequence(u"N").Rates(kVideoFrame, kSampleFrame);
    nested.AudioTrack(u"N1", {{u"B", 0, 0.5, 0.1}}).InProjectTree();
    // Outer: A from 0.5 s of its media at clip gain 0.5 and volume ×1.5, N placed at 0.25 s.
    auto outer = builder.Sequence(u"Outer").Rates(kVideoFrame, kSampleFrame);
    outer.AudioTrack(u"A1", {{u"A", 0, 1, 0.5}}).AudioTrack(u"A2", {{u"N", 0.25, 0.75, 0}});
    // Clip gain and the volume set on the next line multiply: 0.5 × 1.5 scales track A1 by 0.75.
    outer.Item(0, 0)->childClip->clip->gain = 0.5f;
    outer.Chain(0, 0, {builder.Volume(1, 1.5f * tbs::testsupport::kUnityVolumeLevel)});

    auto renderable = GroupRenderable(outer.Build());
    ASSERT_TRUE(renderable);
    ML::CompilerMixer mixer(renderable, TickTime(kSampleFrame), qelmediatypes::CreateStereoChannelLayout(),
                            TickTime(0), qelmediatypes::kRenderQuality_High);
    ASSERT_EQ(mixer.Start(0, {}, qelcore::utility::ImmutableString("Test.Station"), false), 0);
    const auto out = MixAll(mixer, 2, 10000);

    ASSERT_EQ(out[0].size(), kRate);  // 1 s, the last block short
    for (int64_t n = 0; n < kRate; ++n) {
        for (size_t c = 0; c < 2; ++c) {
            // At n = 12000 the outer clip reads media frame 36000 (0.5 s in) and N has just begun,
            // with B at frame 4800 (0.1 s in). Output 0 is then 0.75 × S(0, 36000) + S(0, 4800);
            // output 1 lacks the second term because mono B feeds the first channel alone.
            float expected = 0.5f * 1.5f * S(c, n + kRate / 2);
            if (c == 0 && n >= kRate / 4 && n < kRate * 3 / 4) expected += S(0, n - kRate / 4 + kRate / 10);
            ASSERT_NEAR(out[c][n], expected, 1e-5f) << "channel " << c << " frame " << n;
        }
    }
    EXPECT_EQ(mixer.GetPosition(), TickTime(kSampleFrame * kRate));
}

TEST_F(CompilerMixerTest, EachClipChannelPlaysTheMediaChannelItsRoutingNames) {
    const struct {
        std::vector<int64_t> sources;  // media channel per clip channel, -1 unrouted
        std::vector<int> expected;     // media channel heard per output, -1 silence
    } cases[] = {
        {{0, 1}, {0, 1}},
        {{1, 0}, {1, 0}},
        {{0, 0}, {0, 0}},  // one source channel for both outputs
        {{1, -1}, {1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources[0] << "," << c.sources[1]);
        auto sequence = builder.Sequence(u"Routed").Rates(kVideoFrame, kSampleFrame);
        // For {1, -1} the first output plays media channel 1 and the second must be exactly zero,
        // not fall back to the media channel at its own position.
        sequence.AudioTrack(u"R1", {{u"A", 0, 0.1}}).ChannelSources(0, 0, c.sources);
        ML::CompilerMixer mixer(GroupRenderable(sequence.Build()), TickTime(kSampleFrame),
                                qelmediatypes::CreateStereoChannelLayout(), TickTime(0),
                                qelmediatypes::kRenderQuality_High);
        ASSERT_EQ(mixer.Start(0, {}, qelcore::utility::ImmutableString("Test.Station"), false), 0);
        const auto out = MixAll(mixer, 2, 8000);
        ASSERT_EQ(out[0].size(), kRate / 10);
        // One short block of 4800 frames arrives, and each 97th frame is compared, 50 per output.
        // No gain applies, so the match must be exact.
        for (int64_t n = 0; n < kRate / 10; n += 97)
            for (size_t o = 0; o < 2; ++o)
                ASSERT_EQ(out[o][n], c.expected[o] < 0 ? 0.0f : S(size_t(c.expected[o]), n)) << o << " " << n;
    }
}

TEST_F(CompilerMixerTest, ChannelsWithoutAudioAreFlaggedSilent) {
    auto sequence = builder.Sequence(u"Mono").Rates(kVideoFrame, kSampleFrame);
    sequence.AudioTrack(u"M1", {{u"B", 0, 0.5}});
    ML::CompilerMixer mixer(GroupRenderable(sequence.Build()), TickTime(kSampleFrame),
                            qelmediatypes::CreateStereoChannelLayout(), TickTime(0),
                            qelmediatypes::kRenderQuality_High);
    ASSERT_EQ(mixer.Start(0, {}, qelcore::utility::ImmutableString("Test.Station"), false), 0);
    std::vector<std::vector<bool>> silent;
    const auto out = MixAll(mixer, 2, 8000, &silent);
    ASSERT_EQ(out[0].size(), kRate / 2);
    for (size_t b = 0; b < silent[0].size(); ++b) {
        EXPECT_FALSE(silent[0][b]) << b;
        EXPECT_TRUE(silent[1][b]) << b;
    }
    EXPECT_FLOAT_EQ(out[0][7], S(0, 7));
}

// Stores each progress fraction with the thread that delivered it, and can turn the first one into
// an abort. Other message types on the station are ignored by the cast.
class ProgressRecorder : public qelcore::messaging::Listener {
public:
    void HandleMessage(const qelcore::messaging::Message& message) override {
        if (auto* p = dynamic_cast<const ML::RenderedAudioSourceProcessingProgress*>(&message)) {
            fractions.push_back(p->GetProgress());
            threads.push_back(std::this_thread::get_id());
            if (abortAfterFirst && fractions.size() == 1) abortAfterFirst->RequestAbort();
        }
    }
    std::vector<float> fractions;
    std::vector<std::thread::id> threads;
    InterfaceRef<tbs::Abort> abortAfterFirst;
};

TEST_F(CompilerMixerTest, StartReportsEachPreparedSourceOnTheCallingThreadAndStopsOnAbort) {
    auto sequence = builder.Sequence(u"Two").Rates(kVideoFrame, kSampleFrame);
    sequence.AudioTrack(u"T1", {{u"A", 0, 0.5}}).AudioTrack(u"T2", {{u"B", 0, 0.5}});
    const qelcore::utility::ImmutableString station("Test.MixerProgress");
    auto make = [&] {
        return std::make_unique<ML::CompilerMixer>(GroupRenderable(sequence.Build()), TickTime(kSampleFrame),
                                                   qelmediatypes::CreateStereoChannelLayout(), TickTime(0),
                                                   qelmediatypes::kRenderQuality_High);
    };

    ProgressRecorder recorder;
    qelcore::messaging::AddRawListener(station, &recorder);
    auto mixer = make();
    EXPECT_EQ(mixer->Start(0x40000, {}, station, false), 0);
    EXPECT_EQ(recorder.fractions, (std::vector<float>{0.5f, 1.0f}));
    for (auto id : recorder.threads) EXPECT_EQ(id, std::this_thread::get_id());

    // An abort seen while preparing: Start fails and nothing is delivered.
    recorder.fractions.clear();
    auto token = tbs::Abort::Create();
    // The abort fires when the list reaches one entry, which is why the list was emptied first; on
    // top of the two earlier fractions the size would go to three and never be one.
    recorder.abortAfterFirst = token;
    mixer = make();
    EXPECT_LT(mixer->Start(0x40000, Query<MF::IAbort>(token), station, false), 0);
    EXPECT_EQ(recorder.fractions.size(), 1u);
    dsp::AudioBuffer buffer(2, 1000);
    // A non-zero use size is set beforehand, so the zero read afterwards must come from the mixer,
    // which delivers nothing after a failed start.
    buffer.SetUseSize(1000);
    mixer->GetNextBuffer(buffer);
    EXPECT_EQ(buffer.GetUseSize(), 0u);

    // A start the framework refuses.
    ML::testing::SetMixerStartResult(-3);
    mixer = make();
    EXPECT_LT(mixer->Start(0x40000, {}, station, false), 0);
    buffer.SetUseSize(1000);
    mixer->GetNextBuffer(buffer);
    EXPECT_EQ(buffer.GetUseSize(), 0u);
    // The recorder is registered by address and must leave the station before it is destroyed. The
    // checks above do not return early, so this line is reached even when one fails.
    qelcore::messaging::RemoveRawListener(station, &recorder);
}

TEST_F(CompilerMixerTest, AudioGroupAnswersTheRenderableOfItsSequence) {
    auto sequence = builder.Sequence(u"G").Rates(kVideoFrame, kSampleFrame);
    sequence.AudioTrack(u"G1", {{u"A", 0, 0.5, 0.2}});
    auto built = sequence.Build();
    auto group = GroupRenderable(built);
    auto whole = Query<BE::IAudioRenderable>(built);
    ASSERT_TRUE(group);
    ASSERT_TRUE(whole);
    qelcore::utility::HashValueMixerState a, b;
    group->HashAudioRender(a, false);
    whole->HashAudioRender(b, false);
    EXPECT_EQ(qelcore::utility::GetHashResult(a), qelcore::utility::GetHashResult(b));
    // The duration is the clip's length on the timeline; the in point of 0.2 s shifts what is read
    // and adds nothing.
    EXPECT_EQ(group->GetDuration(), ProjectBuilder::Seconds(0.5));
    EXPECT_EQ(group->GetFrameRate(), TickTime(kSampleFrame));
    EXPECT_EQ(group->GetPlacedAudio().size(), 1u);
    // A video group renders no audio.
    EXPECT_FALSE(Query<BE::IAudioRenderable>(built->GetTrackGroup(BE::kMediaType_Video)));
}

}  // namespace

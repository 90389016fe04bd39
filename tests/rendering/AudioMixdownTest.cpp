/*
 * Exercises the block writer and the progress listener behind the audio mixdown. The writer tests
 * fill a planar buffer with a known ramp, append blocks at given frame positions, close the file
 * and decode it with two separate readers, so a mistake in one reader cannot hide a mistake in the
 * file. The listener tests broadcast progress fractions to a station and compare the recorded
 * progress calls and the number of window pumps. Switches for write failures and a missing main
 * window are set through free functions rather than fixture members, so a test that sets one also
 * sets it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "be/Progress.h"
#include "ml/RenderedAudioSourceMessages.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Messaging.h"
#include "qelui/OSWindow.h"
#include "qelworkspace/Workspace.h"
#include "rendering/AudioMixdown.h"
#include "rendering/MixerProgressListener.h"
#include "rendering/WaveTestTools.h"
#include "support/TempDir.h"

namespace {

using tbs::project::WriteAudioBufferToWaveFile;

struct Format {
    // Kind 2 marks float samples, which the tolerance below relies on; kind 1 covers the integer
    // formats.
    int bits, bytes, kind;
};

std::unique_ptr<qelaudiofile::WaveFile> Create(const qelcore::UTF16String& path, uint32_t channels, Format f,
                                               int32_t* error) {
    const auto layout =
        channels == 1 ? qelmediatypes::CreateMonoChannelLayout() : qelmediatypes::CreateStereoChannelLayout();
    // The call takes bytes per sample before bits per sample, the reverse of the order in Format.
    // Both are plain ints, so swapping them would still compile.
    return qelaudiofile::WaveFile::CreateWithAudioFormat(path, 48000, channels, f.bytes, f.bits, f.kind,
                                                         layout, 1, error, true);
}

// A ramp through the whole range; channel 1 is flagged silent (its memory holds noise that must
// not reach the file).
void Fill(dsp::AudioBuffer& buffer, uint32_t frames, uint32_t offset) {
    // The use size is set first, since the loop then writes that many frames and the writer is
    // given no frame count of its own.
    buffer.SetUseSize(frames);
    for (uint32_t n = 0; n < frames; ++n) {
        buffer.GetChannel(0)[n] = float(int32_t((n + offset) % 200) - 100) / 100.0f;
        if (buffer.GetNumChannels() > 1) buffer.GetChannel(1)[n] = 0.75f;
    }
    buffer.SetChannelSilent(0, false);
    if (buffer.GetNumChannels() > 1) buffer.SetChannelSilent(1, true);
}

// Gives what channel 0 holds at file position n. It matches Fill as long as a block's offset
// equals its position in the file: frame 5 of a block filled with offset 1000 is (1005 % 200 -
// 100) / 100 = -0.95, as is Expected(1005).
float Expected(uint32_t n) { return float(int32_t(n % 200) - 100) / 100.0f; }

TEST(WriteAudioBufferToWaveFile, BlocksAreInterleavedInTheFilesFormatWithSilenceAsSilence) {
    const Format formats[] = {{8, 1, 1}, {16, 2, 1}, {24, 3, 1}, {32, 4, 2}, {32, 4, 1}};
    tbs::testsupport::TempDir dir;
    for (const auto& f : formats) {
        for (uint32_t channels : {1u, 2u}) {
            SCOPED_TRACE(testing::Message()
                         << f.bits << " bits kind " << f.kind << ", " << channels << " channels");
            const std::string name = "w" + std::to_string(f.bits) + "_" + std::to_string(f.kind) + "_" +
                                     std::to_string(channels) + ".wav";
            int32_t error = -1;
            auto writer = Create(dir.WidePath(name), channels, f, &error);
            ASSERT_TRUE(writer);
            dsp::AudioBuffer buffer(channels, 1000);
            // Two blocks, the second shorter: positions count frames.
            Fill(buffer, 1000, 0);
            ASSERT_EQ(WriteAudioBufferToWaveFile(buffer, 0, &error, writer.get()), 0);
            Fill(buffer, 300, 1000);
            ASSERT_EQ(WriteAudioBufferToWaveFile(buffer, 1000, &error, writer.get()), 0);
            // The data chunk is closed before the file, and both must succeed before the readers
            // open it from disk.
            ASSERT_TRUE(writer->CloseDataChunk());
            ASSERT_TRUE(writer->Close());

            // One step of the format, and a little more for the float path.
            const float tolerance = f.kind == 2 ? 1e-7f : 1.0f / float(1u << (f.bits - 1)) + 1e-7f;
            const auto file = dir / name;
            auto sf = wavetest::SndfileRead(file);
            ASSERT_TRUE(sf.ok);
            EXPECT_EQ(sf.rate, 48000);
            EXPECT_EQ(sf.channels, int(channels));
            ASSERT_EQ(sf.frames, 1300);
            bool soxOk = false;
            const auto sox = wavetest::SoxDecode(file, &soxOk);
            ASSERT_TRUE(soxOk);
            ASSERT_EQ(sox.size(), size_t(1300) * channels);
            for (uint32_t n = 0; n < 1300; ++n) {
                ASSERT_NEAR(sf.samples[n * channels], Expected(n), tolerance) << n;
                ASSERT_NEAR(sox[n * channels], Expected(n), tolerance) << n;
                if (channels == 2) {
                    // Compared exactly, without the tolerance: the channel's memory holds 0.75, so
                    // a writer that ignored the silent flag would fail on the first frame.
                    ASSERT_EQ(sf.samples[n * 2 + 1], 0.0f) << n;
                    ASSERT_EQ(sox[n * 2 + 1], 0.0f) << n;
                }
            }
        }
    }
}

TEST(WriteAudioBufferToWaveFile, BlocksThatCannotBeAssembledOrWrittenAreRefused) {
    tbs::testsupport::TempDir dir;
    int32_t error = 0;
    auto writer = Create(dir.WidePath("r.wav"), 2, {16, 2, 1}, &error);
    ASSERT_TRUE(writer);
    dsp::AudioBuffer mono(1, 100);
    Fill(mono, 100, 0);
    // A one-channel buffer does not fit a two-channel file. This answer, 2, also covers a missing
    // writer, while a failed write answers 1. The frame count of 0 below shows that nothing was
    // appended before the refusal.
    EXPECT_EQ(WriteAudioBufferToWaveFile(mono, 0, &error, writer.get()), 2);
    EXPECT_EQ(WriteAudioBufferToWaveFile(mono, 0, &error, nullptr), 2);
    EXPECT_EQ(writer->GetNumSampleFrames(), 0u);

    dsp::AudioBuffer stereo(2, 100);
    Fill(stereo, 100, 0);
    // Ten bytes are far fewer than the 400 this block needs (100 frames of two 16-bit samples), so
    // the write fails partway.
    qelcore::filesupport::testing::FailWriteAfter(10);
    EXPECT_EQ(WriteAudioBufferToWaveFile(stereo, 0, &error, writer.get()), 1);
    qelcore::filesupport::testing::ResetFileSupportControls();
}

// ---- The listener around the mixer's start ----------------------------------------------

struct OtherMessage : qelcore::messaging::MessageT<OtherMessage> {};

class MixerProgressListenerTest : public ::testing::Test {
protected:
    void Send(float fraction) {
        qelcore::messaging::BroadcastMessage(station, ML::RenderedAudioSourceProcessingProgress(fraction));
    }
    const qelcore::utility::ImmutableString station{"Test.RenderedAudioSource"};
    std::shared_ptr<BE::testing::RecordingProgress> progress = BE::testing::CreateRecordingProgress();
    // The listener reports through this reference while the tests read the calls from the
    // recorder, so progress has to be declared first.
    qelcore::classref::InterfaceRef<BE::IProgress> ref = qelcore::classref::RefTo<BE::IProgress>(progress);
};

TEST_F(MixerProgressListenerTest, ReportsWholePercentsThatGrewByMoreThanOnePointAndPumpsTheWindow) {
    {
        // The inner scope ends the listener before the calls are compared, because its destruction
        // is what records End().
        tbs::project::CompilerMixerScopedProgress listener(ref);
        qelcore::messaging::AddRawListener(station, &listener);
        // 0.025 lies 0.5 points above the reported 2 and gives no update; 0.031 lies 1.1 points
        // above it and gives Update(3). All six messages pump the window, including those that
        // report nothing.
        for (float f : {0.005f, 0.02f, 0.025f, 0.031f, 0.5f, 1.0f}) Send(f);
        // Another message type is no progress and pumps nothing.
        qelcore::messaging::BroadcastMessage(station, OtherMessage());
    }
    // 0.5 points after 0 and 0.6 after 2.5 are too little; 100 % is never reported.
    EXPECT_EQ(progress->GetCalls(),
              (std::vector<std::string>{"Update(2)", "Update(3)", "Update(50)", "End()"}));
    EXPECT_EQ(qelui::ui::testing::GetHandleStartupMessagesCount(), 6u);
}

TEST_F(MixerProgressListenerTest, WithoutProgressOrWindowItOnlyDoesWhatItCan) {
    qelworkspace::workspace::testing::SetMainWindowMissing(true);
    {
        // Without a main window the update still arrives, but nothing is pumped.
        tbs::project::CompilerMixerScopedProgress listener(ref);
        qelcore::messaging::AddRawListener(station, &listener);
        Send(0.5f);
    }
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Update(50)", "End()"}));
    EXPECT_EQ(qelui::ui::testing::GetHandleStartupMessagesCount(), 0u);
    qelworkspace::workspace::testing::SetMainWindowMissing(false);
    {
        // An empty progress reference is allowed: the message is still handled and pumps the
        // window once.
        tbs::project::CompilerMixerScopedProgress listener({});
        qelcore::messaging::AddRawListener(station, &listener);
        Send(0.5f);
    }
    EXPECT_EQ(qelui::ui::testing::GetHandleStartupMessagesCount(), 1u);
}

}  // namespace

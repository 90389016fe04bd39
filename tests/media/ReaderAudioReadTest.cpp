/*
 * Reads audio through an opened reader and compares every delivered sample with a known source: a
 * formula for synthetic media, sox's own decoding for real files. The buffers start out filled
 * with a mark, so a test can also tell which samples a read left alone. Besides the samples, the
 * tests check the two answers of a read, its result and its frame count, and the log of mixer
 * starts, which shows whether a read continued the running mixer or needed a new one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "media/ReaderTestSupport.h"
#include "ml/CompilerMixer.h"
#include "ml/MediaBackend.h"
#include "qelcore/Gate.h"

namespace tbs {
namespace {

using testsupport::MediaFiles;
using testsupport::OpenReader;

constexpr float kUntouched = 99.0f;

/// Planar buffers for one read, filled with a mark that no read writes.
struct Block {
    // `pointers` holds addresses inside `channels`, so the channels must not be resized once
    // built, and a copied Block would still point into the original.
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    Block(size_t count, size_t frames) : channels(count, std::vector<float>(frames, kUntouched)) {
        // By reference: the address of a copy's data would dangle after each turn.
        for (auto& c : channels) pointers.push_back(c.data());
    }
    float** Get() { return pointers.data(); }
    // Comparing floats exactly is fine here, as the mark is stored and compared unchanged.
    bool Untouched() const {
        for (const auto& c : channels)
            for (float v : c)
                if (v != kUntouched) return false;
        return true;
    }
};

/// How many samples differ from the synthetic source's from `start` on.
size_t SyntheticMismatches(const Block& block, int64_t start, size_t frames) {
    // Checks as many channels as the block has, which may be fewer than the source's. `frames`
    // must not exceed the block's length. Sample i of the block belongs to source position start +
    // i, so with start 17 the third one is compared with position 19.
    size_t wrong = 0;
    for (size_t c = 0; c < block.channels.size(); ++c)
        for (size_t i = 0; i < frames; ++i)
            if (block.channels[c][i] != ML::detail::SyntheticSample(c, start + int64_t(i))) ++wrong;
    return wrong;
}

class ReaderAudioRead : public ::testing::Test {
protected:
    void SetUp() override {
        reader_ = OpenReader(files_.Synthetic("clip.synth", testsupport::SmallAudioVideoDescriptor()));
        ASSERT_TRUE(reader_);
    }
    // Declared before the reader, so the reader is destroyed first and the folder is removed after
    // it.
    MediaFiles files_;
    boost::shared_ptr<ImporterHostReader> reader_;
};

TEST_F(ReaderAudioRead, SamplesAreTheSourcesAtEveryStartAndBlockSize) {
    // In order: the first read, a continuation, a jump back, a jump ahead, a bigger block, a
    // smaller one; each must deliver exactly the audio of its own start.
    struct Case {
        // The fourth read covers 336003 up to 337027, which is where the fifth starts: that one
        // continues in position and differs only in its size.
        int64_t start;
        size_t frames;
    } cases[] = {{0, 1024}, {1024, 1024}, {17, 1024}, {48000 * 7 + 3, 1024}, {48000 * 7 + 1027, 4096},
                 {5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", " << c.frames << " frames");
        // A new block for each case, so samples left by an earlier read cannot pass for this
        // one's.
        Block block(2, c.frames);
        uint64_t read = 0;
        EXPECT_TRUE(reader_->ReadAudio(c.start, 2, c.frames, block.Get(), read));
        EXPECT_EQ(read, c.frames);
        EXPECT_EQ(SyntheticMismatches(block, c.start, c.frames), 0u);
    }
}

TEST_F(ReaderAudioRead, MixerStartsOnlyWhenTheReadDoesNotContinueIt) {
    // Sized for the largest read below; the smaller ones fill only its front.
    Block block(2, 4096);
    uint64_t read = 0;
    ASSERT_TRUE(reader_->ReadAudio(0, 2, 1024, block.Get(), read));
    ASSERT_TRUE(reader_->ReadAudio(1024, 2, 1024, block.Get(), read));
    ASSERT_EQ(ML::testing::GetMixerStarts().size(), 1u);
    // Position 2048 continues the second read, so the size alone forces this start.
    ASSERT_TRUE(reader_->ReadAudio(2048, 2, 4096, block.Get(), read));  // a bigger block
    ASSERT_TRUE(reader_->ReadAudio(100, 2, 512, block.Get(), read));    // elsewhere
    const auto starts = ML::testing::GetMixerStarts();
    ASSERT_EQ(starts.size(), 3u);
    // A start asks for four times the frames of the read that caused it: 1024 gives 4096, and the
    // 4096 of the third read gives 16384.
    EXPECT_EQ(starts[0].count, 4096u);
    EXPECT_EQ(starts[0].station, "UnusedStation");
    EXPECT_FALSE(starts[0].flag);
    EXPECT_EQ(starts[1].count, 4u * 4096);
    // The mixer is positioned in ticks: the read's start in samples times the ticks of one sample.
    EXPECT_EQ(starts[1].startTicks, 2048 * reader_->GetAudioFrameRate().GetTicks());
    EXPECT_EQ(starts[2].startTicks, 100 * reader_->GetAudioFrameRate().GetTicks());
}

TEST_F(ReaderAudioRead, ReadPastTheEndIsShortAndSaysSo) {
    const int64_t total = 20 * 48000;
    Block block(2, 1024);
    uint64_t read = 0;
    // Starts at 959900 of 960000, so 100 of the 1024 frames exist. They are delivered although the
    // result is false: a caller has to look at `read` as well.
    EXPECT_FALSE(reader_->ReadAudio(total - 100, 2, 1024, block.Get(), read));
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(SyntheticMismatches(block, total - 100, 100), 0u);
    EXPECT_EQ(block.channels[0][100], kUntouched);  // nothing written past what was read
    // A start exactly at the end is no special error, just a short read of 0 frames.
    EXPECT_FALSE(reader_->ReadAudio(total, 2, 16, block.Get(), read));
    EXPECT_EQ(read, 0u);
}

TEST_F(ReaderAudioRead, BadArgumentsAreRefusedAndTouchNothing) {
    Block block(2, 64);
    // The first pointer is valid, so a read that checked each channel only when filling it would
    // already have written to the block.
    float* withNull[2] = {block.pointers[0], nullptr};
    // Each row breaks one rule and keeps the other arguments valid. The rows with 3 and 65
    // channels pass only two pointers, so they must be refused before the array is walked. The
    // count beyond 32 bits is 4294967296, which would become 0 if it were narrowed first.
    struct Case {
        const char* what;
        int64_t start;
        uint64_t channels;
        uint64_t frames;
        float** buffers;
    } cases[] = {
        {"no channels", 0, 0, 64, block.Get()},
        {"more channels than the layout", 0, 3, 64, block.Get()},
        {"more than 64 channels", 0, 65, 64, block.Get()},
        {"no buffers", 0, 2, 64, nullptr},
        {"a null channel buffer", 0, 2, 64, withNull},
        {"a count beyond 32 bits", 0, 2, uint64_t(std::numeric_limits<uint32_t>::max()) + 1, block.Get()},
        {"a negative start", -1, 2, 64, block.Get()},
        {"a start whose end overflows", std::numeric_limits<int64_t>::max() - 10, 2, 64, block.Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Not 0 beforehand, so the 0 expected below has to be written by the refused call.
        uint64_t read = 77;
        EXPECT_FALSE(reader_->ReadAudio(c.start, c.channels, c.frames, c.buffers, read));
        EXPECT_EQ(read, 0u);
        EXPECT_TRUE(block.Untouched());
    }
    // Holds for all the rows together: the arguments are checked before a mixer is started.
    EXPECT_TRUE(ML::testing::GetMixerStarts().empty());
}

TEST_F(ReaderAudioRead, FewerChannelsThanTheLayoutReadTheFirstOnes) {
    // One buffer against a stereo layout: asking for fewer channels still counts as a whole read.
    Block block(1, 256);
    uint64_t read = 0;
    EXPECT_TRUE(reader_->ReadAudio(300, 1, 256, block.Get(), read));
    EXPECT_EQ(SyntheticMismatches(block, 300, 256), 0u);
}

TEST_F(ReaderAudioRead, ChannelsTheMixerFlagsSilentAreZeroed) {
    ML::testing::SetMixerSilentChannels({1});
    Block block(2, 128);
    uint64_t read = 0;
    EXPECT_TRUE(reader_->ReadAudio(64, 2, 128, block.Get(), read));
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(block.channels[0][i], ML::detail::SyntheticSample(0, 64 + int64_t(i)));
        // The buffer held the mark before, so the zeros were written and the channel was not
        // merely skipped.
        EXPECT_EQ(block.channels[1][i], 0.0f);
    }
}

TEST_F(ReaderAudioRead, MixerThatStopsDeliveringGivesAShortRead) {
    ML::testing::SetMixerAbortAfterBuffers(1);
    Block block(2, 64);
    uint64_t read = 0;
    EXPECT_TRUE(reader_->ReadAudio(0, 2, 64, block.Get(), read));
    // Position 64 is far from the end of the clip: a short read can also mean that the mixer gave
    // up.
    EXPECT_FALSE(reader_->ReadAudio(64, 2, 64, block.Get(), read));
    EXPECT_EQ(read, 0u);
}

TEST_F(ReaderAudioRead, ReadAfterCloseAudioFailsAtOnce) {
    Block block(2, 64);
    uint64_t read = 0;
    ASSERT_TRUE(reader_->ReadAudio(0, 2, 64, block.Get(), read));
    reader_->CloseAudio();
    // The first block already holds samples, so only a new one can show that nothing was written.
    Block after(2, 64);
    EXPECT_FALSE(reader_->ReadAudio(64, 2, 64, after.Get(), read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(after.Untouched());
    EXPECT_EQ(ML::testing::GetMixerStarts().size(), 1u);
}

TEST(ReaderAudioReadPending, WaitThatEndsWithoutTheMediaIsAFailure) {
    // Nothing in this test finishes the media, so the cap is what ends the wait.
    qelcore::threads::testing::SetGateWaitCap(std::chrono::milliseconds(20));
    MediaFiles files;
    auto d = testsupport::SmallAudioVideoDescriptor();
    d.pending = true;
    auto reader = OpenReader(files.Synthetic("pending.synth", d));
    ASSERT_TRUE(reader);
    Block block(2, 64);
    uint64_t read = 0;
    EXPECT_FALSE(reader->ReadAudio(0, 2, 64, block.Get(), read));
    EXPECT_TRUE(block.Untouched());
}

/// The file's samples as sox itself decodes them (32-bit float, deinterleaved): the judge is
/// not the library the stand-in reads with.
std::vector<std::vector<float>> SoxSamples(const qelcore::UTF16String& path, size_t channels) {
    const std::string file = qelcore::string::UTF16to8(path);
    const std::string raw = file + ".f32";
    const std::string command =
        "sox '" + file + "' -t raw -e floating-point -b 32 -L '" + raw + "' 2>/dev/null";
    // An empty answer stands for a failed sox run; the caller notices it by the channel count.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The division drops a trailing partial sample, and the copy below takes only whole ones. The
    // bytes are used as they are, which fits sox's -L output on a little-endian machine.
    std::vector<float> interleaved(bytes.size() / sizeof(float));
    std::memcpy(interleaved.data(), bytes.data(), interleaved.size() * sizeof(float));
    std::vector<std::vector<float>> samples(channels);
    // Interleaved samples take turns: with two channels 0, 2, 4 go to the first and 1, 3, 5 to the
    // second. `channels` must not be 0.
    for (size_t i = 0; i < interleaved.size(); ++i) samples[i % channels].push_back(interleaved[i]);
    return samples;
}

TEST(ReaderAudioReadFiles, SoxMadeFilesReadBackExactly) {
    MediaFiles files;
    struct Case {
        const char* name;
        const char* soxArgs;
        size_t channels;
    } cases[] = {{"tone.wav", "-r 48000 -c 2 -b 16", 2},
                 {"tone.flac", "-r 44100 -c 1 -b 24", 1},
                 {"tone.aiff", "-r 22050 -c 2 -b 24", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = files.Sox(c.name, c.soxArgs, 0.7);
        const auto expected = SoxSamples(path, c.channels);
        // Comes before expected[0] is used, which does not exist when sox failed.
        ASSERT_EQ(expected.size(), c.channels);
        ASSERT_GT(expected[0].size(), 0u);
        auto reader = OpenReader(path);
        ASSERT_TRUE(reader);
        const size_t total = expected[0].size();
        // Blocks of an odd size, so that the last one is short.
        const size_t blockSize = 1000;
        Block block(expected.size(), blockSize);
        std::vector<std::vector<float>> got(expected.size());
        for (size_t start = 0; start < total; start += blockSize) {
            uint64_t read = 0;
            const bool whole =
                reader->ReadAudio(int64_t(start), expected.size(), blockSize, block.Get(), read);
            // At 48000 Hz, 0.7 seconds are 33600 frames: the read at 32000 is whole, while the one
            // at 33000 answers false with 600 frames.
            EXPECT_EQ(whole, start + blockSize <= total);
            EXPECT_EQ(read, std::min(blockSize, total - start));
            // Takes only the `read` frames; behind them a short block still holds samples of the
            // previous one.
            for (size_t ch = 0; ch < got.size(); ++ch)
                got[ch].insert(got[ch].end(), block.channels[ch].begin(),
                               block.channels[ch].begin() + long(read));
        }
        // Equality can be exact, as 16 and 24 bit samples fit a float without rounding; it also
        // compares the lengths.
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
}  // namespace tbs

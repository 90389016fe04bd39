#include <gtest/gtest.h>
#include <sys/stat.h>

#include "rendering/WaveFile.h"
#include "rendering/WaveTestTools.h"
#include "support/TempDir.h"

// RF64 and the 4 GiB limits without writing 4 GiB: random access leaves a sparse hole.
namespace {

using namespace qelaudiofile;
using namespace wavetest;
using tbs::testsupport::TempDir;

constexpr uint64_t k4GiB = uint64_t(1) << 32;

std::vector<uint8_t> Frames16(uint64_t firstFrame, uint64_t frames) {
    std::vector<uint8_t> b(frames * 4);
    for (uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) Put16(b, size_t(f * 4 + uint64_t(c) * 2), uint16_t((firstFrame + f) * 3 + uint64_t(c)));
    return b;
}

std::vector<float> Floats16(uint64_t firstFrame, uint64_t frames) {
    std::vector<float> s;
    for (uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) s.push_back(float(int16_t(uint16_t((firstFrame + f) * 3 + uint64_t(c)))) / 32768.0f);
    return s;
}

bool WriteAt(WaveFile& file, uint64_t frame, uint64_t frames) {
    auto bytes = Frames16(frame, frames);
    int32_t error = 0;
    return file.WriteSampleBytes(frame * 4, int32_t(bytes.size()), bytes.data(), &error);
}

uint64_t AllocatedBytes(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return uint64_t(st.st_blocks) * 512;
}

// The last frames as read by libsndfile and by our reader.
void ExpectTailFrames(const std::filesystem::path& path, uint64_t totalFrames, uint64_t tail) {
    auto sf = SndfileRead(path, int64_t(totalFrames - tail), int64_t(tail));
    ASSERT_TRUE(sf.ok);
    EXPECT_EQ(sf.frames, int64_t(totalFrames));
    EXPECT_EQ(sf.samples, Floats16(totalFrames - tail, tail));
    // sox reads an RF64 file through to its end (a minute for these sparse files): it judges
    // the header from a copy of the first bytes.
    const auto head = path.parent_path() / "head.wav";
    WriteFile(head, ReadAt(path, 0, 4096));
    auto info = Soxi(head);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.samples, totalFrames);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 48000);

    WaveFileOpenResult result;
    auto file = WaveFile::Open(qelcore::string::UTF8to16(path.string()), &result, true);
    ASSERT_TRUE(file) << result.error;
    EXPECT_EQ(file->GetNumSampleFrames(), totalFrames);
    std::vector<uint8_t> bytes(tail * 4);
    ASSERT_TRUE(file->ReadSampleBytes((totalFrames - tail) * 4, int64_t(bytes.size()), bytes.data()));
    EXPECT_EQ(bytes, Frames16(totalFrames - tail, tail));
}

TEST(WaveRF64, TurnsIntoRF64InPlaceWhenTheRiffSizeNoLongerFits) {
    TempDir dir;
    const auto path = dir / "big.wav";
    int32_t error = 0;
    auto file = WaveFile::CreateWithAudioFormat(dir.WidePath("big.wav"), 48000, 2, 2, 16, kSampleKindInteger,
                                                qelmediatypes::CreateStereoChannelLayout(), 1, &error, true);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteAt(*file, 0, 1000));
    // Last frames placed so that the RIFF size is 0xFFFFFFFC: still a plain RIFF file.
    const uint64_t lastFrame = (0xFFFFFFFCull - 72 - 16) / 4;
    ASSERT_TRUE(WriteAt(*file, lastFrame, 4));
    ASSERT_TRUE(file->UpdateHeader());
    uint64_t dataBytes = (lastFrame + 4) * 4;
    auto h = ReadAt(path, 0, 80);
    EXPECT_EQ(Id(h, 0), "RIFF");
    EXPECT_EQ(Get32(h, 4), 0xFFFFFFFCu);
    EXPECT_EQ(Id(h, 12), "JUNK");
    EXPECT_EQ(Get32(h, 76), dataBytes);
    EXPECT_LT(AllocatedBytes(path), uint64_t(1) << 24);
    ExpectTailFrames(path, lastFrame + 4, 4);

    // Four more frames: the length − 8 passes 0xFFFFFFFF while the data is still below 4 GiB.
    ASSERT_TRUE(WriteAt(*file, lastFrame + 4, 4));
    ASSERT_TRUE(file->UpdateHeader());
    dataBytes += 16;
    h = ReadAt(path, 0, 80);
    EXPECT_EQ(Id(h, 0), "RF64");
    EXPECT_EQ(Get32(h, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Id(h, 12), "ds64");
    EXPECT_EQ(Get32(h, 16), 28u);
    EXPECT_EQ(Get64(h, 20), 72 + dataBytes);  // RIFF size
    EXPECT_EQ(Get64(h, 28), dataBytes);       // data size
    EXPECT_EQ(Get64(h, 36), dataBytes / 4);   // sample frames
    EXPECT_EQ(Get32(h, 44), 0u);
    EXPECT_EQ(Id(h, 48), "fmt ");
    EXPECT_EQ(Get32(h, 76), dataBytes);  // exact while below 4 GiB
    ExpectTailFrames(path, lastFrame + 8, 8);

    // Past 4 GiB of data the data size field holds 0xFFFFFFFF and ds64 the size.
    const uint64_t farFrame = (k4GiB + 400) / 4;
    ASSERT_TRUE(WriteAt(*file, farFrame, 4));
    ASSERT_TRUE(file->Close());
    dataBytes = (farFrame + 4) * 4;
    h = ReadAt(path, 0, 80);
    EXPECT_EQ(Id(h, 0), "RF64");
    EXPECT_EQ(Get64(h, 28), dataBytes);
    EXPECT_EQ(Get64(h, 36), farFrame + 4);
    EXPECT_EQ(Get32(h, 76), 0xFFFFFFFFu);
    EXPECT_EQ(std::filesystem::file_size(path), 80 + dataBytes);
    ExpectTailFrames(path, farFrame + 4, 4);
}

TEST(WaveRF64, WithoutTheReserveASecondDataChunkStartsBefore4GiB) {
    TempDir dir;
    const auto path = dir / "split.wav";
    int32_t error = 0;
    auto file = WaveFile::CreateWithAudioFormat(dir.WidePath("split.wav"), 48000, 2, 2, 16, kSampleKindInteger,
                                                qelmediatypes::CreateStereoChannelLayout(), 0, &error, true);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteAt(*file, 0, 1000));
    const uint64_t frame = (k4GiB - 8) / 4;  // this write would carry the chunk to 4 GiB
    ASSERT_TRUE(WriteAt(*file, frame, 4));
    ASSERT_TRUE(file->Close());
    auto b = ReadFile(path);
    ASSERT_EQ(b.size(), 44u + 4000 + 8 + 16);
    EXPECT_EQ(Id(b, 0), "RIFF");
    EXPECT_EQ(Get32(b, 4), b.size() - 8);
    EXPECT_EQ(Id(b, 12), "fmt ");
    EXPECT_EQ(Id(b, 36), "data");
    EXPECT_EQ(Get32(b, 40), 4000u);
    EXPECT_EQ(Id(b, 4044), "data");
    EXPECT_EQ(Get32(b, 4048), 16u);

    WaveFileOpenResult result;
    auto in = WaveFile::Open(dir.WidePath("split.wav"), &result, false);
    ASSERT_TRUE(in);
    EXPECT_FALSE(in->HasSingleDataChunk());
    EXPECT_EQ(in->GetNumSampleFrames(), 1004u);
    std::vector<uint8_t> across(8);
    ASSERT_TRUE(in->ReadSampleBytes(3996, 8, across.data()));  // one call over both chunks
    auto expected = Frames16(999, 1);
    auto second = Frames16(frame, 1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(across, expected);
    EXPECT_EQ(Soxi(path).samples, 1000u);  // sox reads the first chunk; libsndfile refuses a second
}

}  // namespace

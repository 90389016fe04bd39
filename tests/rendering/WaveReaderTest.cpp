/*
 * Tests WaveFile as a reader on four kinds of input: files made by sox, libsndfile and, where
 * present, ffmpeg; layouts assembled byte by byte; refused or damaged files; and files from the
 * project's own writer. Most tests walk a table: a case becomes a file in a TempDir, OpenFile
 * opens it, and the reported format and samples are compared with the expected ones. Decode joins
 * the reader to its converter, and the last two tests check the converters alone on small arrays.
 * The tool test needs sox and sndfile-convert, as a command that fails also fails the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "qelcore/Logging.h"
#include "rendering/WaveFile.h"
#include "rendering/WaveTestTools.h"
#include "support/TempDir.h"

namespace {

using namespace qelaudiofile;
using namespace wavetest;
using tbs::testsupport::TempDir;

// A caller that passes no result gets a throwaway one, so Open is handed a real object either way.
std::unique_ptr<WaveFile> OpenFile(const std::filesystem::path& path, WaveFileOpenResult* result = nullptr) {
    WaveFileOpenResult local;
    return WaveFile::Open(qelcore::string::UTF8to16(path.string()), result ? result : &local, false);
}

// All frames decoded to interleaved float through the file's read converter.
std::vector<float> Decode(WaveFile& file) {
    const size_t ch = size_t(file.GetNumChannels());
    const size_t bps = size_t(file.GetBytesPerSample());
    const size_t frames = size_t(file.GetNumSampleFrames());
    std::vector<uint8_t> bytes(frames * ch * bps);
    // Both failures give an empty vector, which a comparison with real samples reports as a
    // mismatch.
    if (!file.ReadSampleBytes(0, int64_t(bytes.size()), bytes.data())) return {};
    ReadConverter convert = file.GetReadConverter();
    if (!convert) return {};
    std::vector<float> planar(frames), out(frames * ch);
    // Channels are converted one at a time and then spread back into frames. In 16-bit stereo,
    // channel 1 starts at byte 2 and its frame 3 lands in out[3 * 2 + 1] = out[7].
    for (size_t c = 0; c < ch; ++c) {
        convert(bytes.data() + c * bps, planar.data(), frames, ch);
        for (size_t f = 0; f < frames; ++f) out[f * ch + c] = planar[f];
    }
    return out;
}

// Sample i holds i * 37 modulo 65536, whatever the channel count, so a test can build the expected
// bytes afresh from the frame and channel counts. As 37 is odd, the first 65536 samples all
// differ, and a read from a wrong offset shows.
std::vector<uint8_t> Pcm16(size_t frames, int channels) {
    std::vector<uint8_t> b(frames * size_t(channels) * 2);
    for (size_t i = 0; i < b.size() / 2; ++i) Put16(b, i * 2, uint16_t(i * 37));
    return b;
}

// Builds a 40-byte extensible fmt body: the usual 16 bytes, then the extension size 22 at byte 16,
// the valid bits at 18, the channel mask at 20 and the GUID at 24. The tag 0xFFFE tells a reader
// to take the real format from the GUID. The guid must have 16 bytes at most, since it is copied
// up to the end of the body.
std::vector<uint8_t> Extensible(uint16_t channels, uint16_t bits, uint32_t mask, std::vector<uint8_t> guid) {
    auto b = RiffBuilder::Fmt(0xFFFE, channels, 48000, bits);
    b.resize(40, 0);
    Put16(b, 16, 22);
    Put16(b, 18, bits);
    Put32(b, 20, mask);
    std::copy(guid.begin(), guid.end(), b.begin() + 24);
    return b;
}

// Just the first byte varies. The tests pass an ordinary format tag there: 1 for PCM, 6 for A-law.
std::vector<uint8_t> PublishedGuid(uint8_t tag) {
    return {tag, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
}
// Starts with the PCM tag as well; the later bytes set it apart from PublishedGuid(1). The layout
// cases expect ambisonic labels for it although their channel mask is 0.
std::vector<uint8_t> AmbisonicPcmGuid() { return {1, 0, 0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0}; }

// ---- Files made by the outside tools ----

struct ToolCase {
    const char* name;
    std::string command;  // makes "out" (with the extension given) from "src.wav"
    const char* out;
    // From here on, what the reader must report: bytes is the size of one stored sample, and kind
    // is 1 for integer and 2 for float samples.
    int channels;
    int bytes;
    int bits;
    int kind;
};

TEST(WaveReader, ReadsWhatSoxAndLibsndfileWrite) {
    TempDir dir;
    const std::string src = Quote(dir / "src.wav");
    int status = 0;
    // The two channels carry different tones, 440 and 660 Hz, so exchanged channels would show in
    // the samples.
    wavetest::Run("sox -V1 -n -r 44100 -c 2 -e floating-point -b 32 " + src + " synth 0.05 sine 440 sine 660 2>&1", &status);
    ASSERT_EQ(status, 0);
    // Here sox synthesises a file of its own and does not read src.wav; the options after -n
    // describe the output file.
    auto sox = [&](const std::string& args, const char* out, const char* synth = "synth 0.05 sine 440") {
        return "sox -V1 -n -r 44100 " + args + " " + Quote(dir / out) + " " + synth;
    };
    // sndfile-convert picks the container from the file extension, which is why some outputs are
    // named .wavex and .rf64.
    auto convert = [&](const char* encoding, const char* out) {
        return std::string("sndfile-convert ") + encoding + " " + src + " " + Quote(dir / out);
    };
    std::vector<ToolCase> cases = {
        {"sox u8 mono", sox("-c 1 -b 8 -e unsigned-integer", "a.wav"), "a.wav", 1, 1, 8, 1},
        {"sox s16 stereo", sox("-c 2 -b 16", "b.wav"), "b.wav", 2, 2, 16, 1},
        {"sox s24 stereo", sox("-c 2 -b 24", "c.wav"), "c.wav", 2, 3, 24, 1},
        {"sox s32 stereo", sox("-c 2 -b 32", "d.wav"), "d.wav", 2, 4, 32, 1},
        {"sox f32 stereo", sox("-c 2 -e floating-point -b 32", "e.wav"), "e.wav", 2, 4, 32, 2},
        {"sox f64 mono", sox("-c 1 -e floating-point -b 64", "f.wav"), "f.wav", 1, 8, 64, 2},
        {"sox s16 5.1 extensible", sox("-c 6 -b 16", "g.wav"), "g.wav", 6, 2, 16, 1},
        {"sox s24 3 channels", sox("-c 3 -b 24", "h.wav"), "h.wav", 3, 3, 24, 1},
        {"sndfile u8", convert("-pcmu8", "i.wav"), "i.wav", 2, 1, 8, 1},
        {"sndfile pcm16", convert("-pcm16", "j.wav"), "j.wav", 2, 2, 16, 1},
        {"sndfile pcm24", convert("-pcm24", "k.wav"), "k.wav", 2, 3, 24, 1},
        {"sndfile pcm32", convert("-pcm32", "l.wav"), "l.wav", 2, 4, 32, 1},
        {"sndfile float32", convert("-float32", "m.wav"), "m.wav", 2, 4, 32, 2},
        {"sndfile float64", convert("-float64", "n.wav"), "n.wav", 2, 8, 64, 2},
        {"sndfile wavex pcm24", convert("-pcm24", "o.wavex"), "o.wavex", 2, 3, 24, 1},
        {"sndfile rf64 pcm16", convert("-pcm16", "p.rf64"), "p.rf64", 2, 2, 16, 1},
        {"sndfile rf64 float32", convert("-float32", "q.rf64"), "q.rf64", 2, 4, 32, 2},
    };
    // The shell's command -v exits with 0 if it finds the program, so a machine without ffmpeg
    // runs the other cases alone.
    wavetest::Run("command -v ffmpeg", &status);
    if (status == 0) {  // where installed
        auto ffmpeg = [&](const char* codec, const char* out) {
            return "ffmpeg -v error -y -i " + src + " -c:a " + codec + " " + Quote(dir / out);
        };
        cases.push_back({"ffmpeg s16", ffmpeg("pcm_s16le", "r.wav"), "r.wav", 2, 2, 16, 1});
        cases.push_back({"ffmpeg s24", ffmpeg("pcm_s24le", "s.wav"), "s.wav", 2, 3, 24, 1});
        cases.push_back({"ffmpeg f32", ffmpeg("pcm_f32le", "t.wav"), "t.wav", 2, 4, 32, 2});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wavetest::Run(c.command + " 2>&1", &status);
        ASSERT_EQ(status, 0) << c.command;
        const auto path = dir / c.out;
        // libsndfile reads the same file independently. Rate, frame count and samples are judged
        // by its answer and not by the synth settings, so rounding or dither added by the tool
        // that wrote the file does not matter.
        auto judge = SndfileRead(path);
        ASSERT_TRUE(judge.ok);
        WaveFileOpenResult result;
        auto file = OpenFile(path, &result);
        ASSERT_TRUE(file) << result.error;
        EXPECT_EQ(int(file->GetSampleRate()), judge.rate);
        EXPECT_EQ(file->GetNumChannels(), c.channels);
        EXPECT_EQ(file->GetBytesPerSample(), c.bytes);
        EXPECT_EQ(file->GetBitsPerSample(), c.bits);
        EXPECT_EQ(file->GetSampleType(), c.kind);
        EXPECT_EQ(int64_t(file->GetNumSampleFrames()), judge.frames);
        EXPECT_TRUE(file->HasSingleDataChunk());
        // Exact float equality: the reader's scaling must agree with libsndfile's in each format,
        // not merely come close.
        EXPECT_EQ(Decode(*file), judge.samples);
    }
}

// ---- Layouts the reader must understand ----

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t frames;
    int channels;
    // Empty where the file assigns no speakers, as with a plain fmt chunk; otherwise one entry per
    // channel, with 0 for a channel that has no label.
    std::vector<uint32_t> labels;
    // True just for the case with a stored data size of 0. A size that is merely too large is cut
    // to the file and does not set it.
    bool toFileEnd;
};

TEST(WaveReader, UnderstandsEveryLayout) {
    const auto fmt = RiffBuilder::Fmt(1, 2, 48000, 16);
    const auto data = Pcm16(100, 2);
    // Builds an RF64 file whose 32-bit RIFF and data sizes hold 0xFFFFFFFF, so the real ones must
    // come from ds64: RIFF size at byte 0, data size at 8, frame count at 16. With a 28-byte ds64
    // and 400 data bytes the RIFF size is 36 + 28 + 8 + 400 = 472, the 480-byte file less 8.
    auto rf64 = [&](uint32_t ds64Size, uint64_t dataSize) {
        std::vector<uint8_t> ds64(ds64Size, 0);
        if (ds64Size >= 28) {
            Put64(ds64, 0, 36 + ds64Size + 8 + data.size());
            Put64(ds64, 8, dataSize);
            Put64(ds64, 16, dataSize / 4);
        }
        return RiffBuilder("RF64").Chunk("ds64", ds64).Chunk("fmt ", fmt).Chunk("data", data, 0xFFFFFFFF).Bytes(0xFFFFFFFF);
    };
    // One byte short of the 28 that ds64 needs. Its 0xEE filling would give absurd sizes if it
    // were used, while the ordinary size fields of this file are right.
    auto rf64Short = RiffBuilder("RF64").Chunk("ds64", std::vector<uint8_t>(27, 0xEE)).Chunk("fmt ", fmt).Chunk("data", data).Bytes();
    // A third argument to Chunk replaces the stored size, and false as the fourth drops the pad
    // byte. Without the pad, fmt starts at the odd offset 12 + 8 + 3 = 23, and the reader must
    // still find it. The cases without their own samples share 100 stereo frames, 400 bytes. Where
    // the mask names fewer speakers than there are channels, the channels left over get label 0.
    const std::vector<LayoutCase> cases = {
        {"plain", RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data).Bytes(), 100, 2, {}, false},
        {"unfinished recording", RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data, 0).Bytes(), 100, 2, {}, true},
        {"size past the end", RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data, 1 << 20).Bytes(), 100, 2, {}, false},
        {"odd chunk with pad",
         RiffBuilder().Chunk("LIST", {1, 2, 3}).Chunk("fmt ", fmt).Chunk("data", data).Bytes(), 100, 2, {}, false},
        {"odd chunk without pad",
         RiffBuilder().Chunk("LIST", {1, 2, 3}, -1, false).Chunk("fmt ", fmt).Chunk("data", data).Bytes(), 100, 2, {}, false},
        {"rf64 sizes from ds64", rf64(28, 400), 100, 2, {}, false},
        {"rf64 ds64 size cut to the file", rf64(28, uint64_t(1) << 62), 100, 2, {}, false},
        {"ds64 of 27 bytes ignored", rf64Short, 100, 2, {}, false},
        {"mask 3 with 6 channels",
         RiffBuilder().Chunk("fmt ", Extensible(6, 16, 3, PublishedGuid(1))).Chunk("data", Pcm16(10, 6)).Bytes(), 10, 6,
         {100, 101, 0, 0, 0, 0}, false},
        {"mask 0x3F 5.1",
         RiffBuilder().Chunk("fmt ", Extensible(6, 16, 0x3F, PublishedGuid(1))).Chunk("data", Pcm16(10, 6)).Bytes(), 10,
         6, {100, 101, 102, 103, 104, 105}, false},
        {"ambisonic by its GUID",
         RiffBuilder().Chunk("fmt ", Extensible(4, 16, 0, AmbisonicPcmGuid())).Chunk("data", Pcm16(10, 4)).Bytes(), 10,
         4, {134, 135, 136, 137}, false},
        {"ambisonic of five channels: no fourth label",
         RiffBuilder().Chunk("fmt ", Extensible(5, 16, 0, AmbisonicPcmGuid())).Chunk("data", Pcm16(10, 5)).Bytes(), 10,
         5, {134, 135, 136, 0, 0}, false},
        {"ambisonic of six channels",
         RiffBuilder().Chunk("fmt ", Extensible(6, 16, 0, AmbisonicPcmGuid())).Chunk("data", Pcm16(10, 6)).Bytes(), 10,
         6, {134, 135, 136, 137, 0, 0}, false},
        {"zero-filled tail",
         [&] {
             auto b = RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data).Bytes();
             // 8 MiB of zeros, read as chunk headers, would be 1048576 empty chunks. That is far
             // more than the 70000 small chunks that get a file refused in the next test, yet this
             // file must open.
             b.resize(b.size() + (8 << 20), 0);
             // Byte 4 holds the RIFF size. Raising it makes the zeros part of the RIFF form
             // instead of bytes after its end.
             Put32(b, 4, uint32_t(b.size() - 8));
             return b;
         }(),
         100, 2, {}, false},
        {"data before fmt and metadata",
         RiffBuilder().Chunk("JUNK", std::vector<uint8_t>(10)).Chunk("data", data).Chunk("fmt ", fmt).Chunk("cue ", {1, 2}).Bytes(),
         100, 2, {}, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "l.wav", c.bytes);
        WaveFileOpenResult result;
        auto file = OpenFile(dir / "l.wav", &result);
        ASSERT_TRUE(file) << result.error;
        EXPECT_EQ(file->GetNumSampleFrames(), c.frames);
        EXPECT_EQ(file->GetNumChannels(), c.channels);
        EXPECT_EQ(file->GetChannelLabels(), c.labels);
        EXPECT_EQ(file->IsDataLengthToFileEnd(), c.toFileEnd);
        // Each case stores 16-bit samples, hence the factor 2.
        std::vector<uint8_t> bytes(c.frames * size_t(c.channels) * 2);
        ASSERT_TRUE(file->ReadSampleBytes(0, int64_t(bytes.size()), bytes.data()));
        EXPECT_EQ(bytes, Pcm16(c.frames, c.channels));
        // In the zero-filled case the file does have a byte at this place, so the limit has to
        // come from the data chunk and not from the file length.
        EXPECT_FALSE(file->ReadSampleBytes(bytes.size(), 1, bytes.data()));  // past the data
    }
}

// ---- Refusals and corrupt files ----

struct RefusalCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t error;
    // The format tag when the error is kWaveErrorFormatTag, otherwise 0.
    int32_t detail;
};

TEST(WaveReader, RefusesWhatItCannotRead) {
    const auto data = Pcm16(10, 2);
    // The data chunk is valid here, so a refusal can come from the fmt body alone.
    auto withFmt = [&](std::vector<uint8_t> fmt) { return RiffBuilder().Chunk("fmt ", fmt).Chunk("data", data).Bytes(); };
    // A block align of 4 fits two 16-bit channels. With 5, a frame does not divide into two equal
    // samples.
    auto fmtWith = [](uint16_t tag, uint16_t channels, uint16_t blockAlign) {
        return RiffBuilder::Fmt(tag, channels, 48000, 16, blockAlign);
    };
    // A known tag gives the same error whether it stands in the fmt chunk or in the GUID, as the
    // two A-law cases show. An unknown GUID is reported with the outer tag 0xFFFE as its detail.
    const std::vector<RefusalCase> cases = {
        {"empty", {}, kWaveErrorNotWave, 0},
        {"header cut", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, kWaveErrorNotWave, 0},
        {"not riff", RiffBuilder("RIFX").Chunk("fmt ", fmtWith(1, 2, 4)).Bytes(), kWaveErrorNotWave, 0},
        {"other form", RiffBuilder("RIFF", "AVI ").Chunk("fmt ", fmtWith(1, 2, 4)).Bytes(), kWaveErrorNotWave, 0},
        {"no fmt", RiffBuilder().Chunk("data", data).Bytes(), kWaveErrorNoFmt, 0},
        {"oversized fmt", withFmt(std::vector<uint8_t>(70000, 1)), kWaveErrorFmtTooLarge, 0},
        {"channel count 0", withFmt(fmtWith(1, 0, 4)), kWaveErrorUnusableFormat, 0},
        {"channel count 0xFFFF", withFmt(fmtWith(1, 0xFFFF, 4)), kWaveErrorUnusableFormat, 0},
        {"block align not whole samples", withFmt(fmtWith(1, 2, 5)), kWaveErrorUnusableFormat, 0},
        {"fmt cut short", withFmt({1, 0, 2}), kWaveErrorUnusableFormat, 0},
        {"MS ADPCM", withFmt(fmtWith(2, 2, 4)), kWaveErrorMSADPCM, 0},
        {"IMA ADPCM", withFmt(fmtWith(0x11, 2, 4)), kWaveErrorIMAADPCM, 0},
        {"A-law", withFmt(fmtWith(6, 2, 4)), kWaveErrorALaw, 0},
        {"mu-law", withFmt(fmtWith(7, 2, 4)), kWaveErrorMuLaw, 0},
        {"GSM 6.10", withFmt(fmtWith(0x31, 2, 4)), kWaveErrorGSM610, 0},
        {"unknown tag", withFmt(fmtWith(0x55, 2, 4)), kWaveErrorFormatTag, 0x55},
        {"A-law by GUID", withFmt(Extensible(2, 16, 3, PublishedGuid(6))), kWaveErrorALaw, 0},
        {"too many chunks",
         [&] {
             RiffBuilder many;
             many.Chunk("fmt ", fmtWith(1, 2, 4)).Chunk("data", data);
             // The fmt and data chunks come first and are valid, so it is the number of chunks
             // that gets the file refused.
             for (int i = 0; i < 70000; ++i) many.Chunk("note", {1, 2});
             return many.Bytes();
         }(),
         kWaveErrorChunkList, 0},
        {"unknown GUID", withFmt(Extensible(2, 16, 3, std::vector<uint8_t>(16, 9))), kWaveErrorFormatTag, 0xFFFE},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "r.wav", c.bytes);
        // Starting from -1 shows that Open fills in both fields; a detail left at 0 by default
        // could not be told from one that was set.
        WaveFileOpenResult result{-1, -1};
        EXPECT_FALSE(OpenFile(dir / "r.wav", &result));
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.detail, c.detail);
    }
    WaveFileOpenResult result;
    EXPECT_FALSE(OpenFile(dir / "missing.wav", &result));
    EXPECT_EQ(result.error, kWaveErrorFileNotFound);
}

// Every cut and many byte flips of a valid file: an error or a file whose frames fit the file.
TEST(WaveReader, CorruptFilesNeverCrashOrPromiseMoreThanTheFileHolds) {
    std::vector<uint8_t> ds64(28, 0);
    // Bytes 8 to 15 of ds64 hold the data size: 60 stereo 16-bit frames of 4 bytes, 240 in all.
    // The data chunk's own size field is 0xFFFFFFFF and defers to it.
    Put64(ds64, 8, 4 * 60);
    auto valid = RiffBuilder("RF64")
                     .Chunk("ds64", ds64)
                     .Chunk("fmt ", Extensible(2, 16, 3, PublishedGuid(1)))
                     .Chunk("LIST", {1, 2, 3})
                     .Chunk("data", Pcm16(60, 2), 0xFFFFFFFF)
                     .Chunk("cue ", std::vector<uint8_t>(12, 7))
                     .Bytes();
    TempDir dir;
    const auto path = dir / "c.wav";
    // Accepts either outcome: no file and a non-zero error, or a file whose claims hold. The
    // lambda returns nothing because the ASSERT macros need that; they leave just this call, and
    // the loops below carry on with the next input.
    auto check = [&](const std::vector<uint8_t>& bytes) {
        WriteFile(path, bytes);
        WaveFileOpenResult result;
        auto file = OpenFile(path, &result);
        if (!file) {
            EXPECT_NE(result.error, 0);
            return;
        }
        const uint64_t frameBytes = uint64_t(file->GetNumChannels()) * uint64_t(file->GetBytesPerSample());
        // Must come before the size check, which a frame size of 0 would pass with any number of
        // frames.
        ASSERT_GT(frameBytes, 0u);
        ASSERT_LE(file->GetNumSampleFrames() * frameBytes, bytes.size());
        std::vector<uint8_t> buffer(size_t(file->GetNumSampleFrames() * frameBytes));
        // The answers of this read and of Decode are ignored, as a damaged file may well fail
        // here. The point is that both calls return and stay within their buffers.
        file->ReadSampleBytes(0, int64_t(buffer.size()), buffer.data());
        Decode(*file);
        for (int32_t i = 0; i < file->GetMetadataChunkCount(); ++i) {
            uint32_t id = 0;
            uint64_t size = 0;
            double where = 0;
            ASSERT_TRUE(file->GetMetadataChunkInfo(i, &id, &size, &where));
            // Checked before the allocation below, so a damaged size field cannot ask for a huge
            // buffer.
            ASSERT_LE(size, bytes.size());
            std::vector<uint8_t> chunk(size);
            EXPECT_TRUE(file->ReadMetadataChunk(i, 0, int64_t(size), chunk.data()));
        }
    };
    // Tries every prefix, from the empty file to the complete one.
    for (size_t n = 0; n <= valid.size(); ++n) check(std::vector<uint8_t>(valid.begin(), valid.begin() + long(n)));
    // The fixed seed gives the same damaged files on each run, so a failure can be repeated.
    std::mt19937 random(8);
    for (int round = 0; round < 3000; ++round) {
        auto bytes = valid;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips) {
            // The data chunk's header ends at byte 12 + 36 + 48 + 12 + 8 = 116, so 120 takes in
            // the header fields up to there and the first four sample bytes.
            size_t at = random() % 120;  // the headers
            // About a third of the changed bytes become 0xFF, which makes huge sizes and counts
            // far more frequent than evenly spread values would.
            bytes[at] = random() % 3 == 0 ? 0xFF : uint8_t(random());
        }
        check(bytes);
    }
}

TEST(WaveReader, ReadsAnswerFalseForBadRequestsAndShortFiles) {
    TempDir dir;
    WriteFile(dir / "s.wav", RiffBuilder().Chunk("fmt ", RiffBuilder::Fmt(1, 2, 48000, 16)).Chunk("data", Pcm16(100, 2)).Bytes());
    auto file = OpenFile(dir / "s.wav");
    ASSERT_TRUE(file);
    std::vector<uint8_t> buffer(400);
    EXPECT_FALSE(file->ReadSampleBytes(0, -1, buffer.data()));
    EXPECT_FALSE(file->ReadSampleBytes(0, 4, nullptr));
    // 396 + 8 goes past the 400 data bytes. The whole request is refused, although its first four
    // bytes exist.
    EXPECT_FALSE(file->ReadSampleBytes(396, 8, buffer.data()));
    EXPECT_TRUE(file->ReadSampleBytes(396, 4, buffer.data()));
    EXPECT_TRUE(file->CloseReadStream());
    EXPECT_TRUE(file->ReadSampleBytes(0, 4, buffer.data()));  // opened again on demand
    std::filesystem::resize_file(dir / "s.wav", 200);          // the file shrank under us
    // The request still fits the 400 bytes found when the file was opened, but the file now ends
    // at byte 200, so the failure has to come from the read itself.
    EXPECT_FALSE(file->ReadSampleBytes(0, 400, buffer.data()));
}

TEST(WaveReader, KeepsMetadataChunksWithTheirPlacement) {
    auto bytes = RiffBuilder()
                     .Chunk("bext", std::vector<uint8_t>(20, 1))
                     .Chunk("fmt ", RiffBuilder::Fmt(1, 1, 48000, 16))
                     .Chunk("JUNK", std::vector<uint8_t>(4))
                     .Chunk("data", Pcm16(50, 1))
                     .Chunk("LIST", {'a', 'b', 'c'})
                     .Bytes();
    TempDir dir;
    WriteFile(dir / "m.wav", bytes);
    auto file = OpenFile(dir / "m.wav");
    ASSERT_TRUE(file);
    // Just bext and LIST count as metadata; fmt, data and the JUNK filler are left out.
    ASSERT_EQ(file->GetMetadataChunkCount(), 2);
    uint32_t id = 0;
    uint64_t size = 0;
    double where = 0;
    ASSERT_TRUE(file->GetMetadataChunkInfo(0, &id, &size, &where));
    EXPECT_EQ(id, FourCC("bext"));
    // The size includes the 8-byte chunk header: 8 + 20 = 28.
    EXPECT_EQ(size, 28u);
    const double fileSize = double(bytes.size());
    // Chunks before the data are placed in the lower half of 0 to 1, by the offset of their body.
    // That is 12 + 8 = 20 here, so in this file of 196 bytes the result is 0.5 * 20 / 196, about
    // 0.051.
    EXPECT_DOUBLE_EQ(where, 0.5 * 20 / fileSize);
    ASSERT_TRUE(file->GetMetadataChunkInfo(1, &id, &size, &where));
    EXPECT_EQ(id, FourCC("LIST"));
    // The header and three bytes of text; the pad byte after the odd body is not counted.
    EXPECT_EQ(size, 11u);
    // The RIFF header, then bext, fmt and JUNK with their headers, then the data header and its
    // 100 bytes: 184.
    const double dataEnd = 12 + 28 + 24 + 12 + 8 + 100;
    // Chunks after the data fall in the upper half, measured from the end of the data: 0.5 + 0.5 *
    // 8 / (196 - 184), about 0.833.
    EXPECT_DOUBLE_EQ(where, 0.5 + 0.5 * (dataEnd + 8 - dataEnd) / (fileSize - dataEnd));
    EXPECT_FALSE(file->GetMetadataChunkInfo(2, &id, &size, &where));

    std::vector<uint8_t> chunk(11);
    ASSERT_TRUE(file->ReadMetadataChunk(1, 0, 11, chunk.data()));
    EXPECT_EQ(Id(chunk, 0), "LIST");
    EXPECT_EQ(std::string(chunk.begin() + 8, chunk.end()), "abc");
    // Offset 1 plus 11 bytes ends at 12, one past the chunk.
    EXPECT_FALSE(file->ReadMetadataChunk(1, 1, 11, chunk.data()));
    EXPECT_FALSE(file->ReadMetadataChunk(1, 0, -1, chunk.data()));
    EXPECT_FALSE(file->ReadMetadataChunk(-1, 0, 1, chunk.data()));
    // This offset plus 2 wraps round to 1 in 64 bits, so a limit check on the plain sum would let
    // it through.
    EXPECT_FALSE(file->ReadMetadataChunk(1, ~uint64_t(0), 2, chunk.data()));
    file->CloseReadStream();
    // Unlike ReadSampleBytes, which reopens the stream by itself, reading metadata needs an open
    // one. After CloseReadStream the caller has to call OpenReadStream first.
    EXPECT_FALSE(file->ReadMetadataChunk(1, 0, 4, chunk.data()));
    EXPECT_TRUE(file->OpenReadStream());
    EXPECT_TRUE(file->ReadMetadataChunk(1, 0, 4, chunk.data()));
}

// ---- Writer → reader ----

struct RoundTripCase {
    const char* name;
    uint32_t channels;
    int32_t bytes;
    int32_t bits;
    int32_t kind;
    std::vector<uint32_t> labels;
    // Passed on to the writer. The samples must read back the same whether it may use RF64 or not.
    int32_t allowRF64;
    // What the reader answers.
    int32_t readBytes;
    // Differs from bits in the kind 4 case: 24 bits in 3 bytes are asked for, and 32 bits in 4
    // bytes come back.
    int32_t readBits;
    std::vector<uint32_t> readLabels;
};

TEST(WaveReader, ReadsBackEveryKindAndFormTheWriterMakes) {
    // Past the first four channels the ambisonic layout carries label 0, which must survive the
    // round trip too.
    const std::vector<uint32_t> stereo = {100, 101}, five1 = {100, 101, 102, 103, 104, 105}, amb = {134, 135, 136, 137},
                                amb9 = {134, 135, 136, 137, 0, 0, 0, 0, 0};
    // The reader reports no labels for mono and stereo files written with the usual ones, as
    // readLabels shows. Two channels written without any labels come back as {0, 0}, so the two
    // situations stay distinct.
    const std::vector<RoundTripCase> cases = {
        {"uint8 mono", 1, 1, 8, 1, {102}, 1, 1, 8, {}},
        {"int16 stereo", 2, 2, 16, 1, stereo, 1, 2, 16, {}},
        {"int24 stereo", 2, 3, 24, 1, stereo, 0, 3, 24, {}},
        {"int32 stereo", 2, 4, 32, 1, stereo, 1, 4, 32, {}},
        {"int64 mono", 1, 8, 64, 1, {102}, 1, 8, 64, {}},
        {"float stereo", 2, 4, 32, 2, stereo, 1, 4, 32, {}},
        {"double stereo", 2, 8, 64, 2, stereo, 1, 8, 64, {}},
        {"kind 3 stereo", 2, 4, 32, 3, stereo, 1, 4, 32, {}},
        {"kind 3 5.1", 6, 4, 32, 3, five1, 1, 4, 32, five1},
        {"kind 4 stereo", 2, 3, 24, 4, stereo, 1, 4, 32, {}},
        {"int16 5.1", 6, 2, 16, 1, five1, 1, 2, 16, five1},
        {"float L R C", 3, 4, 32, 2, {100, 101, 102}, 0, 4, 32, {100, 101, 102}},
        {"int16 no labels", 2, 2, 16, 1, {}, 1, 2, 16, {0, 0}},
        {"ambisonic int16", 4, 2, 16, 1, amb, 1, 2, 16, amb},
        {"ambisonic float", 4, 4, 32, 2, amb, 1, 4, 32, amb},
        {"ambisonic second order", 9, 2, 16, 1, amb9, 1, 2, 16, amb9},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qelmediatypes::AudioChannelLayout layout;
        for (uint32_t l : c.labels) layout.push_back({l});
        int32_t error = 0;
        auto out = WaveFile::CreateWithAudioFormat(dir.WidePath("t.wav"), 96000, c.channels, c.bytes, c.bits, c.kind,
                                                   layout, c.allowRF64, &error, false);
        ASSERT_TRUE(out);
        std::vector<float> signal;
        // The values are multiples of 1/128 from -1 to 127/128. Even the 8-bit format holds them
        // without loss or clamping, which allows the exact comparison at the end. For i = 20, 260
        // % 256 = 4 gives -124/128 = -0.96875. In 8-bit mono, 301 frames also make a data chunk of
        // odd length.
        for (int i = 0; i < 301 * int(c.channels); ++i) signal.push_back(float((i * 13) % 256 - 128) / 128.0f);
        // The format is asked of the writer and not taken from the table, because a case may
        // request one sample size and have another stored.
        WriteConverter convert = GetWriteConverter(out->GetBytesPerSample(), out->GetBitsPerSample(), out->GetSampleType());
        ASSERT_TRUE(convert);
        std::vector<uint8_t> bytes(signal.size() * size_t(out->GetBytesPerSample()));
        // The signal is already in frame order, so one call with stride 1 covers all channels.
        convert(signal.data(), bytes.data(), signal.size(), 1);
        ASSERT_TRUE(out->WriteSampleBytes(0, int32_t(bytes.size()), bytes.data(), &error));
        ASSERT_TRUE(out->Close());

        WaveFileOpenResult result;
        auto in = OpenFile(dir / "t.wav", &result);
        ASSERT_TRUE(in) << result.error;
        EXPECT_EQ(in->GetSampleRate(), 96000u);
        EXPECT_EQ(in->GetNumChannels(), int32_t(c.channels));
        EXPECT_EQ(in->GetBytesPerSample(), c.readBytes);
        EXPECT_EQ(in->GetBitsPerSample(), c.readBits);
        EXPECT_EQ(in->GetSampleType(), c.kind);
        EXPECT_EQ(in->GetChannelLabels(), c.readLabels);
        EXPECT_EQ(in->GetNumSampleFrames(), 301u);
        EXPECT_EQ(Decode(*in), signal);
    }
}

// ---- Converters ----

TEST(WaveConverters, ReadConvertersScaleEachFormat) {
    // Unsigned 8-bit samples are centred on 128: 0 gives (0 - 128) / 128 = -1, and 255 gives
    // 127/128.
    const uint8_t u8[] = {0, 128, 255};
    const int16_t s16[] = {-32768, 0, 16384};
    // Three samples, lowest byte first: -8388608, -1 and 8388607.
    const uint8_t s24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const int32_t s32[] = {INT32_MIN, -1, 1 << 30};
    const float f16range[] = {-32768.f, 16384.f, 1.f};
    const float f24range[] = {-8388608.f, 4194304.f, 0.f};
    const int64_t s64[] = {INT64_MIN, 0, int64_t(1) << 62};
    const double f64[] = {-1.0, 0.25, 0.5};
    struct Case {
        const char* name;
        ReadConverter convert;
        // Untyped, because the input arrays have different element types.
        const void* in;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"uint8", GetReadConverter(1, 8, 1), u8, {-1.f, 0.f, 127.f / 128.f}},
        {"int16", GetReadConverter(2, 16, 1), s16, {-1.f, 0.f, 0.5f}},
        {"int24", GetReadConverter(3, 24, 1), s24, {-1.f, -1.f / 8388608.f, 8388607.f / 8388608.f}},
        {"int32", GetReadConverter(4, 32, 1), s32, {-1.f, -1.f / 2147483648.f, 0.5f}},
        {"16-bit range float", GetReadConverter(4, 32, 3), f16range, {-1.f, 0.5f, 1.f / 32768.f}},
        {"24-bit range float", GetReadConverter(4, 32, 4), f24range, {-1.f, 0.5f, 0.f}},
        {"int64", GetReadConverter(8, 64, 1), s64, {-1.f, 0.f, 0.5f}},
        {"double", GetReadConverter(8, 64, 2), f64, {-1.f, 0.25f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked first, since calling a null converter would end the whole test run.
        ASSERT_TRUE(c.convert);
        std::vector<float> out(3);
        c.convert(c.in, out.data(), 3, 1);
        EXPECT_EQ(out, c.expected);
    }
    // A stride picks one channel out of interleaved frames.
    float interleaved[] = {1, 2, 3, 4, 5, 6};
    std::vector<float> second(3);
    // Starting one sample in selects the second channel, and stride 2 skips the first one in each
    // frame.
    GetReadConverter(4, 32, 2)(interleaved + 1, second.data(), 3, 2);
    EXPECT_EQ(second, (std::vector<float>{2, 4, 6}));
    // A combination without a converter gives null; Decode relies on this to return an empty
    // result.
    EXPECT_FALSE(GetReadConverter(2, 12, 1));
    EXPECT_FALSE(GetReadConverter(5, 40, 1));
}

TEST(WaveConverters, WriteConvertersClampAndInterleave) {
    // Two values beyond full scale, a NaN that must become silence, and one ordinary value.
    const float in[] = {1.5f, -2.0f, NAN, 0.5f};
    uint8_t u8[4];
    GetWriteConverter(1, 8, 1)(in, u8, 4, 1);
    // Silence is 128 in this format, so the NaN gives 128 and 0.5 gives 128 + 64 = 192.
    EXPECT_EQ(std::vector<uint8_t>(u8, u8 + 4), (std::vector<uint8_t>{255, 0, 128, 192}));
    int16_t s16[4];
    GetWriteConverter(2, 16, 1)(in, s16, 4, 1);
    EXPECT_EQ(std::vector<int16_t>(s16, s16 + 4), (std::vector<int16_t>{32767, -32768, 0, 16384}));
    uint8_t s24[12];
    GetWriteConverter(3, 24, 1)(in, s24, 4, 1);
    // 0.5 is 0x400000 in 24 bits, stored as 00 00 40.
    EXPECT_EQ(std::vector<uint8_t>(s24, s24 + 12),
              (std::vector<uint8_t>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0, 0, 0, 0x00, 0x00, 0x40}));
    int32_t s32[4];
    GetWriteConverter(4, 32, 1)(in, s32, 4, 1);
    EXPECT_EQ(std::vector<int32_t>(s32, s32 + 4), (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0, 1 << 30}));
    int64_t s64[4];
    GetWriteConverter(8, 64, 1)(in, s64, 4, 1);
    // 2^63 - 1024, the largest double below 2^63. A double cannot hold 2^63 - 1, so the positive
    // limit lies a little lower than INT64_MAX.
    EXPECT_EQ(s64[0], 9223372036854774784);
    EXPECT_EQ(s64[1], INT64_MIN);
    EXPECT_EQ(s64[3], int64_t(1) << 62);
    float ranged[2];
    GetWriteConverter(4, 32, 3)(in + 3, ranged, 1, 1);
    GetWriteConverter(4, 32, 4)(in + 3, ranged + 1, 1, 1);
    // Kinds 3 and 4 stay floats but are scaled to an integer range: 0.5 * 32768 here and 0.5 *
    // 8388608 for the next.
    EXPECT_EQ(ranged[0], 16384.f);
    EXPECT_EQ(ranged[1], 4194304.f);
    // Writing one channel into interleaved frames leaves the other channel alone.
    uint8_t frames[12] = {};
    const float right[] = {0.5f, -0.5f};
    // Starting at byte 3 with stride 2, the samples go to bytes 3 to 5 and 9 to 11. -0.5 is
    // -4194304, or 0xC00000.
    GetWriteConverter(3, 24, 1)(right, frames + 3, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(frames, frames + 12),
              (std::vector<uint8_t>{0, 0, 0, 0x00, 0x00, 0x40, 0, 0, 0, 0x00, 0x00, 0xC0}));
    // Samples already in the file's format are copied unchanged.
    const uint8_t raw[] = {1, 2, 3, 4, 5, 6};
    uint8_t copied[12] = {};
    // The stride applies to the output: the packed samples land at bytes 0 and 6, and the gaps
    // keep their zeros.
    converters::CopySamples3(raw, copied, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(copied, copied + 12), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0}));
}

}  // namespace

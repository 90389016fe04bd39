// GCC 12 at -O3 takes the tables of cases below for uninitialised vectors (a known false alarm).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

#include "qelcore/DebugDatabase.h"
#include "qelcore/FileSupport.h"
#include "rendering/WaveFile.h"
#include "rendering/WaveTestTools.h"
#include "support/TempDir.h"

namespace {

using namespace qelaudiofile;
using namespace wavetest;
using qelmediatypes::AudioChannelLayout;
using tbs::testsupport::TempDir;

// Turns each label number into one layout entry, keeping the order. An empty list gives an empty
// layout, which the "no labels" case depends on.
AudioChannelLayout Layout(const std::vector<uint32_t>& labels) {
    AudioChannelLayout layout;
    for (uint32_t l : labels) layout.push_back({l});
    return layout;
}

// A value exact in every sample format from 8-bit to float.
float Sample(uint64_t frame, int channel) { return float(int((frame * 7 + uint64_t(channel) * 31) % 256) - 128) / 128.0f; }

// Samples are numbered from the absolute frame, so blocks made separately join up: Signal(0, 300,
// 2) followed by Signal(300, 100, 2) equals Signal(0, 400, 2). Values are k / 128 with k from -128
// to 127; frame 1, channel 1 gives (38 - 128) / 128 = -0.703125. That is why decoded floats can be
// compared for exact equality.
std::vector<float> Signal(uint64_t firstFrame, uint64_t frames, int channels) {
    std::vector<float> s;
    for (uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) s.push_back(Sample(firstFrame + f, c));
    return s;
}

// The sample description handed to CreateWithAudioFormat. bytes and bits are passed independently,
// so a case can ask for a pairing such as 3 bytes with 32 bits and check what the header makes of
// it.
struct Format {
    uint32_t channels;
    int32_t bytes;
    int32_t bits;
    int32_t kind;
    std::vector<uint32_t> labels;
};

// Creates a file at a fixed rate of 48000; on refusal the pointer is null and errorOut holds the
// code. The defaults decide the offsets checked below: allowRF64 = 1 reserves a 36-byte JUNK chunk
// before fmt, while 0 puts fmt at byte 12. With randomAccess false, a sample write has to continue
// where the previous one ended.
std::unique_ptr<WaveFile> Create(const TempDir& dir, const std::string& name, const Format& f, int32_t allowRF64 = 1,
                                 bool randomAccess = false, int32_t* errorOut = nullptr) {
    // Preset to -1 so that a call which leaves the code alone is not mistaken for success.
    int32_t error = -1;
    auto file = WaveFile::CreateWithAudioFormat(dir.WidePath(name), 48000, f.channels, f.bytes, f.bits, f.kind,
                                                Layout(f.labels), allowRF64, &error, randomAccess);
    if (errorOut) *errorOut = error;
    return file;
}

// Writes frames converted from float at frame `first`, as the mixdown does block by block.
bool WriteFrames(WaveFile& file, uint64_t first, const std::vector<float>& interleaved, int32_t* error = nullptr) {
    // The converter is picked from what the file reports, not from the requested Format, so the
    // bytes match the sample size the writer settled on. Without a converter the answer is false
    // and error stays untouched.
    WriteConverter convert = GetWriteConverter(file.GetBytesPerSample(), file.GetBitsPerSample(), file.GetSampleType());
    if (!convert) return false;
    std::vector<uint8_t> bytes(interleaved.size() * size_t(file.GetBytesPerSample()));
    convert(interleaved.data(), bytes.data(), interleaved.size(), 1);
    // Counted from the start of the sample data, not of the file: frame 300 of a stereo 24-bit
    // file is at 300 * 2 * 3 = 1800.
    uint64_t offset = first * uint64_t(file.GetNumChannels()) * uint64_t(file.GetBytesPerSample());
    int32_t e = 0;
    bool ok = file.WriteSampleBytes(offset, int32_t(bytes.size()), bytes.data(), &e);
    if (error) *error = e;
    return ok;
}

// Pins the exact layout: 12 bytes of RIFF header, 36 of JUNK (8 + 28), 24 of fmt (8 + 16) and 8 of
// data header make 80, then 100 frames * 2 channels * 4 bytes make 800. JUNK comes directly after
// WAVE because it holds the place of ds64, which has to be the first chunk in an RF64 file.
TEST(WaveWriter, StereoFloatWithRF64AllowedHasTheReservedLayout) {
    TempDir dir;
    auto file = Create(dir, "a.wav", {2, 4, 32, kSampleKindFloat, {100, 101}});
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteFrames(*file, 0, Signal(0, 100, 2)));
    ASSERT_TRUE(file->UpdateHeader());
    auto b = ReadFile(dir / "a.wav");  // complete on disk after the update, before Close
    ASSERT_EQ(b.size(), 80u + 800u);
    EXPECT_EQ(Id(b, 0), "RIFF");
    EXPECT_EQ(Get32(b, 4), b.size() - 8);
    EXPECT_EQ(Id(b, 8), "WAVE");
    EXPECT_EQ(Id(b, 12), "JUNK");
    EXPECT_EQ(Get32(b, 16), 28u);
    EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 48), "reserved for RF64 ds64 chunk");
    EXPECT_EQ(Id(b, 48), "fmt ");
    EXPECT_EQ(Get32(b, 52), 16u);
    EXPECT_EQ(Get16(b, 56), 3u);       // IEEE float
    EXPECT_EQ(Get16(b, 58), 2u);       // channels
    EXPECT_EQ(Get32(b, 60), 48000u);   // rate
    EXPECT_EQ(Get32(b, 64), 384000u);  // average bytes per second
    EXPECT_EQ(Get16(b, 68), 8u);       // block align
    EXPECT_EQ(Get16(b, 70), 32u);
    EXPECT_EQ(Id(b, 72), "data");
    EXPECT_EQ(Get32(b, 76), 800u);
    EXPECT_TRUE(file->Close());
    // Closing with no writes since the last update must leave the bytes unchanged, and a second
    // Close answers false.
    EXPECT_EQ(ReadFile(dir / "a.wav"), b);
    EXPECT_FALSE(file->Close());
}

// One header expectation. fmtSize is the value of the chunk's size field; mask and guidHead are
// compared only when it is at least 40, so the shorter forms can carry a null guidHead.
struct FmtCase {
    const char* name;
    Format format;
    uint32_t fmtSize;
    uint16_t tag;
    uint32_t mask;        // 40-byte form only
    const char* guidHead; // first four GUID bytes and Data2/Data3, 40-byte form only
};

// In these cases mono and stereo with distinct labels get a short form, while three or more
// channels, missing labels or a repeated label get the extensible one with tag 0xFFFE. Label 100 +
// n sets mask bit n, so 100, 101, 102 give 7 and a repeated 100 gives 1. The ambisonic labels 134
// to 137 give mask 0 and a different GUID tail. Kind 3 appends two bytes, making 18 + 2 or 40 + 2.
TEST(WaveWriter, FmtFormFollowsLabelsAndSampleKind) {
    const std::vector<FmtCase> cases = {
        {"stereo float", {2, 4, 32, 2, std::vector<uint32_t>{100, 101}}, 16, 3, 0, nullptr},
        {"mono int16", {1, 2, 16, 1, std::vector<uint32_t>{102}}, 16, 1, 0, nullptr},
        {"L R C float", {3, 4, 32, 2, std::vector<uint32_t>{100, 101, 102}}, 40, 0xFFFE, 7, "03000000 0000 1000"},
        {"R L not all mapped", {2, 2, 16, 1, std::vector<uint32_t>{101, 100}}, 16, 1, 0, nullptr},
        {"5.1 int24", {6, 3, 24, 1, std::vector<uint32_t>{100, 101, 102, 103, 104, 105}}, 40, 0xFFFE, 0x3F, "01000000 0000 1000"},
        {"no labels", {2, 2, 16, 1, {}}, 40, 0xFFFE, 0, "01000000 0000 1000"},
        {"repeated label", {2, 2, 16, 1, std::vector<uint32_t>{100, 100}}, 40, 0xFFFE, 1, "01000000 0000 1000"},
        {"ambisonic float", {4, 4, 32, 2, std::vector<uint32_t>{134, 135, 136, 137}}, 40, 0xFFFE, 0, "03000000 2107 D311"},
        {"ambisonic int16", {4, 2, 16, 1, std::vector<uint32_t>{134, 135, 136, 137}}, 40, 0xFFFE, 0, "01000000 2107 D311"},
        {"kind 3 stereo", {2, 4, 32, 3, std::vector<uint32_t>{100, 101}}, 20, 1, 0, nullptr},
        {"kind 3 5.1", {6, 4, 32, 3, std::vector<uint32_t>{100, 101, 102, 103, 104, 105}}, 42, 0xFFFE, 0x3F, "01000000 0000 1000"},
        {"kind 4 stereo", {2, 3, 32, 4, std::vector<uint32_t>{100, 101}}, 16, 1, 0, nullptr},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // allowRF64 is 0, so no JUNK chunk precedes fmt and its body starts at byte 20. No frames
        // are written; Close alone has to leave a complete header.
        auto file = Create(dir, "f.wav", c.format, 0);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Close());
        auto b = ReadFile(dir / "f.wav");
        ASSERT_EQ(Id(b, 12), "fmt ");
        EXPECT_EQ(Get32(b, 16), c.fmtSize);
        EXPECT_EQ(Get16(b, 20), c.tag);
        // Kind 4 is requested as 3 bytes with 32 bits, but the header must state 4-byte samples of
        // 24 bits, so the stereo block align is 2 * 4 = 8.
        const uint32_t bytes = c.format.kind == 4 ? 4 : uint32_t(c.format.bytes);
        EXPECT_EQ(Get16(b, 32), c.format.channels * bytes);
        EXPECT_EQ(Get16(b, 34), c.format.kind == 4 ? 24u : uint32_t(c.format.bits));
        if (c.fmtSize >= 40) {
            // The extension size sits 16 bytes into the body. It is 22 for valid bits (2), mask
            // (4) and GUID (16), plus 2 when kind 3 appends its extra bytes.
            EXPECT_EQ(Get16(b, 36), 22u + (c.format.kind == 3 ? 2u : 0u));
            EXPECT_EQ(Get16(b, 38), uint32_t(c.format.bits));
            EXPECT_EQ(Get32(b, 40), c.mask);
            char head[32];
            // Prints the first eight GUID bytes in file order, so a little-endian 3 appears as
            // 03000000. The text is 18 characters plus the terminator, which fits in head.
            std::snprintf(head, sizeof head, "%02X%02X%02X%02X %02X%02X %02X%02X", b[44], b[45], b[46], b[47],
                          b[48], b[49], b[50], b[51]);
            EXPECT_EQ(std::string(head), c.guidHead);
        }
        if (c.format.kind == 3) {
            // The extra bytes end the body: they start at 20 + 18 = 38 in the 20-byte form and at
            // 20 + 40 = 60 in the 42-byte form.
            size_t extraAt = c.fmtSize == 20 ? 38 : 60;
            EXPECT_EQ(b[extraAt], 1);
            EXPECT_EQ(b[extraAt + 1], 0);
        }
        // Chunks start on even offsets, so an odd fmt body would need a pad byte. With the sizes
        // listed here, data lands at 36, 40, 60 or 62.
        const size_t dataAt = 20 + c.fmtSize + (c.fmtSize & 1);
        EXPECT_EQ(Id(b, dataAt), "data");
        EXPECT_EQ(Get32(b, dataAt + 4), 0u);
    }
}

// Drives the fmt form through debug entries. For kind 1 the sizes 14, 16, 18 and 40 are taken as
// given, while 20, 10 and non-numeric text yield an empty body. Kind 3 adds its two bytes to most
// sizes: 18 becomes 20, 40 becomes 42 and the unusable 30 becomes 0 + 2 = 2, but 16 stays 16.
TEST(WaveWriter, DebugKeysChooseTheFmtSize) {
    struct Case {
        int32_t kind;
        const char* size;
        uint32_t expected;
    };
    const std::vector<Case> cases = {{1, "14", 14}, {1, "16", 16}, {1, "18", 18}, {1, "40", 40}, {1, "20", 0},
                                     {1, "10", 0},  {3, "16", 16}, {3, "18", 20}, {3, "30", 2},  {3, "40", 42},
                                     {1, "junk", 0}};
    TempDir dir;
    // The entries live in one instance and outlast an iteration, so both keys are set again before
    // each file is created.
    auto& db = qelcore::debug::DebugDatabase::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        db.SetEntry("qelaudiofile.SpecifyWaveFormatStruct", "true");
        db.SetEntry("qelaudiofile.WaveFormatStructSize", c.size);
        auto file = Create(dir, "d.wav", {2, c.kind == 3 ? 4 : 2, c.kind == 3 ? 32 : 16, c.kind, std::vector<uint32_t>{100, 101}}, 0);
        ASSERT_TRUE(file && file->Close());
        auto b = ReadFile(dir / "d.wav");
        EXPECT_EQ(Get32(b, 16), c.expected);
        // A shorter body has no complete header to check; with size 0, byte 20 is already past the
        // chunk.
        if (c.expected >= 14) {
            EXPECT_EQ(Get16(b, 20), c.expected == 40 || c.expected == 42 ? 0xFFFEu : 1u);
        }
        if (c.expected == 2) {
            EXPECT_EQ(Get16(b, 20), 1u);  // the extra bytes 1, 0 alone
        }
    }
    // Without the switch the size entry is ignored; without the size entry the computed size is kept.
    db.SetEntry("qelaudiofile.SpecifyWaveFormatStruct", "false");
    // The size entry is still "junk" from the last case, which gave 0 above. Getting 16 here shows
    // that the switch alone disables the override.
    auto file = Create(dir, "d.wav", {2, 2, 16, 1, std::vector<uint32_t>{100, 101}}, 0);
    ASSERT_TRUE(file && file->Close());
    EXPECT_EQ(Get32(ReadFile(dir / "d.wav"), 16), 16u);
    db.SetEntry("qelaudiofile.SpecifyWaveFormatStruct", "true");
    db.RemoveEntry("qelaudiofile.WaveFormatStructSize");
    // Three channels are used because their computed size is 40, which tells a kept computed size
    // apart from a fixed 16.
    file = Create(dir, "d.wav", {3, 2, 16, 1, std::vector<uint32_t>{100, 101, 102}}, 0);
    ASSERT_TRUE(file && file->Close());
    EXPECT_EQ(Get32(ReadFile(dir / "d.wav"), 16), 40u);
}

// One round trip through both libraries. An empty sndfileMap skips the channel map comparison, so
// a case such as "float 5.1" can leave it out even though its layout has labels.
struct JudgedCase {
    const char* name;
    Format format;
    uint64_t frames;
    bool soxReads;
    std::vector<int> sndfileMap;  // expected channel map, empty: none
    bool ambisonic;
};

// Both libraries must agree with the written signal on rate, channels, frame count and exact
// sample values. Two cases have an odd number of data bytes, 1001 * 1 and 501 * 9 = 4509, so a pad
// byte read as audio would show up as well.
TEST(WaveWriter, SoxAndLibsndfileReadTheSameFrames) {
    const std::vector<JudgedCase> cases = {
        {"uint8 mono odd size", {1, 1, 8, 1, std::vector<uint32_t>{102}}, 1001, true, {}, false},
        {"int16 stereo", {2, 2, 16, 1, std::vector<uint32_t>{100, 101}}, 1000, true, {}, false},
        {"int24 stereo odd frames", {2, 3, 24, 1, std::vector<uint32_t>{100, 101}}, 999, true, {}, false},
        {"int32 stereo", {2, 4, 32, 1, std::vector<uint32_t>{100, 101}}, 1000, true, {}, false},
        {"float stereo", {2, 4, 32, 2, std::vector<uint32_t>{100, 101}}, 1000, true, {}, false},
        {"int16 5.1 mask 0x3F",
         {6, 2, 16, 1, std::vector<uint32_t>{100, 101, 102, 103, 104, 105}},
         500,
         true,
         {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
          SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
         false},
        {"float 5.1", {6, 4, 32, 2, std::vector<uint32_t>{100, 101, 102, 103, 104, 105}}, 500, true, {}, false},
        {"int24 L R C", {3, 3, 24, 1, std::vector<uint32_t>{100, 101, 102}}, 501, true, {}, false},
        {"ambisonic float", {4, 4, 32, 2, std::vector<uint32_t>{134, 135, 136, 137}}, 400, true, {}, true},
        {"ambisonic int16", {4, 2, 16, 1, std::vector<uint32_t>{134, 135, 136, 137}}, 400, true, {}, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "j.wav";
        auto file = Create(dir, "j.wav", c.format);
        ASSERT_TRUE(file);
        const int ch = int(c.format.channels);
        // Two blocks with a header update between them, as the mixdown writes.
        ASSERT_TRUE(WriteFrames(*file, 0, Signal(0, c.frames / 2, ch)));
        ASSERT_TRUE(file->UpdateHeader());
        // The file is sequential, so this block has to start exactly where the first one stopped.
        // 1001 frames split into 500 and 501; the subtraction leaves the odd frame to the second
        // block.
        ASSERT_TRUE(WriteFrames(*file, c.frames / 2, Signal(c.frames / 2, c.frames - c.frames / 2, ch)));
        ASSERT_TRUE(file->UpdateHeader());
        ASSERT_TRUE(file->Close());
        const auto expected = Signal(0, c.frames, ch);

        // The default limit of 1 << 20 frames is far above the longest case, so the whole signal
        // comes back.
        auto sf = SndfileRead(path);
        ASSERT_TRUE(sf.ok);
        EXPECT_EQ(sf.rate, 48000);
        EXPECT_EQ(sf.channels, ch);
        EXPECT_EQ(sf.frames, int64_t(c.frames));
        EXPECT_EQ(sf.samples, expected);
        if (!c.sndfileMap.empty()) {
            EXPECT_EQ(sf.channelMap, c.sndfileMap);
        }
        EXPECT_EQ(sf.ambisonic, c.ambisonic ? SF_AMBISONIC_B_FORMAT : SF_AMBISONIC_NONE);

        if (!c.soxReads) continue;
        auto info = Soxi(path);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.rate, 48000);
        EXPECT_EQ(info.channels, ch);
        EXPECT_EQ(info.samples, c.frames);
        // Precision is compared for integer samples only; for the float cases info.bits goes
        // unchecked.
        if (c.format.kind == kSampleKindInteger) {
            EXPECT_EQ(info.bits, c.format.bits);
        }
        bool ok = false;
        EXPECT_EQ(SoxDecode(path, &ok), expected);
        EXPECT_TRUE(ok);
    }
}

// Five mono bytes follow 36 bytes of RIFF header and fmt and 8 of data header, so the data runs
// from 44 to 48 and the pad is byte 49. The data size field must say 5, while the RIFF size does
// include the pad: 50 - 8 = 42.
TEST(WaveWriter, OddDataSizeIsPaddedAndRepeatedUpdatesKeepTheSize) {
    TempDir dir;
    auto file = Create(dir, "o.wav", {1, 1, 8, 1, std::vector<uint32_t>{102}}, 0, true);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteFrames(*file, 0, Signal(0, 5, 1)));
    ASSERT_TRUE(file->UpdateHeader());
    ASSERT_TRUE(file->UpdateHeader());  // the pad byte is not counted as data
    auto b = ReadFile(dir / "o.wav");
    ASSERT_EQ(b.size(), 36u + 8u + 6u);
    EXPECT_EQ(Get32(b, 40), 5u);
    EXPECT_EQ(b[49], 0);
    EXPECT_EQ(Get32(b, 4), b.size() - 8);
    // The next block overwrites the pad; a rewrite of an earlier region keeps the size.
    ASSERT_TRUE(WriteFrames(*file, 5, Signal(5, 2, 1)));
    // Going back to frame 1 needs the random access requested at creation. The size follows the
    // highest byte written, 5 + 2 = 7, and must not fall to 3 after this rewrite.
    ASSERT_TRUE(WriteFrames(*file, 1, Signal(1, 2, 1)));
    ASSERT_TRUE(file->CloseDataChunk());
    ASSERT_TRUE(file->CloseDataChunk());  // nothing open: no change
    ASSERT_TRUE(file->Close());
    b = ReadFile(dir / "o.wav");
    // Seven data bytes are odd again, so a new pad is expected at 44 + 7 = 51.
    ASSERT_EQ(b.size(), 36u + 8u + 8u);
    EXPECT_EQ(Get32(b, 40), 7u);
    EXPECT_EQ(b[51], 0);
    auto sf = SndfileRead(dir / "o.wav");
    EXPECT_EQ(sf.samples, Signal(0, 7, 1));
}

// With no samples the file is just its 80 bytes of headers, JUNK included, with data size 0 and
// RIFF size 80 - 8 = 72. Both libraries must still open it and report zero frames.
TEST(WaveWriter, FileWithoutFramesIsStillValid) {
    TempDir dir;
    auto file = Create(dir, "z.wav", {2, 2, 16, 1, std::vector<uint32_t>{100, 101}});
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->UpdateHeader());  // no data chunk open: the data is left alone
    ASSERT_TRUE(file->CloseDataChunk());
    ASSERT_TRUE(file->Close());
    auto b = ReadFile(dir / "z.wav");
    ASSERT_EQ(b.size(), 80u);
    EXPECT_EQ(Id(b, 72), "data");
    EXPECT_EQ(Get32(b, 76), 0u);
    EXPECT_EQ(Get32(b, 4), 72u);
    auto sf = SndfileRead(dir / "z.wav");
    EXPECT_TRUE(sf.ok);
    EXPECT_EQ(sf.frames, 0);
    auto info = Soxi(dir / "z.wav");
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.samples, 0u);
}

// The given fmt body has to reach bytes 20 to 35 unchanged, with data directly after it at 36. Its
// block align is 2 * 2 = 4, so the 400 bytes written read back as 100 frames.
TEST(WaveWriter, RawFormatBlockIsWrittenAsItIs) {
    TempDir dir;
    auto block = RiffBuilder::Fmt(1, 2, 44100, 16);
    int32_t error = -1;
    auto file = WaveFile::CreateWithFormatBlock(dir.WidePath("r.wav"), block.data(), int32_t(block.size()), &error, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, 0);
    std::vector<uint8_t> samples(400, 0);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i);
    ASSERT_TRUE(file->WriteSampleBytes(0, 400, samples.data(), &error));
    ASSERT_TRUE(file->UpdateHeader());  // no frame size known: no division by zero
    ASSERT_TRUE(file->Close());
    auto b = ReadFile(dir / "r.wav");
    EXPECT_EQ(Id(b, 12), "fmt ");
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.begin() + 36), block);
    EXPECT_EQ(Id(b, 36), "data");
    EXPECT_EQ(Get32(b, 40), 400u);
    auto sf = SndfileRead(dir / "r.wav");
    EXPECT_EQ(sf.rate, 44100);
    EXPECT_EQ(sf.frames, 100);
    EXPECT_EQ(Soxi(dir / "r.wav").samples, 100u);
}

TEST(WaveWriter, RefusalsAnswerTheirErrorCodes) {
    TempDir dir;
    int32_t error = 0;
    // An unknown kind is refused before anything is created on disk, as the exists check shows.
    // Zero channels gives the same code, whereas a missing parent directory gives the create
    // error.
    EXPECT_FALSE(Create(dir, "k.wav", {2, 2, 16, 5, {}}, 1, false, &error));
    EXPECT_EQ(error, kWaveErrorUnusableFormat);
    EXPECT_FALSE(std::filesystem::exists(dir / "k.wav"));
    EXPECT_FALSE(Create(dir, "k.wav", {0, 2, 16, 1, {}}, 1, false, &error));
    EXPECT_EQ(error, kWaveErrorUnusableFormat);
    EXPECT_FALSE(WaveFile::CreateWithAudioFormat(dir.WidePath("no/such/dir.wav"), 48000, 2, 2, 16, 1, {}, 1, &error,
                                                 false));
    EXPECT_EQ(error, kWaveErrorCreate);

    auto file = Create(dir, "s.wav", {2, 2, 16, 1, std::vector<uint32_t>{100, 101}}, 1, false);
    ASSERT_TRUE(file);
    uint8_t block[8] = {};
    EXPECT_FALSE(file->WriteSampleBytes(4, 8, block, &error));  // sequential: must continue at 0
    EXPECT_EQ(error, kWaveErrorNotWritable);
    EXPECT_TRUE(file->WriteSampleBytes(0, 8, block, &error));
    // A successful write resets the code left by the refused one.
    EXPECT_EQ(error, 0);
    // Makes file writes fail until the controls are reset. The next write starts at 8, right after
    // the accepted bytes, so its failure comes from this and not from the sequential rule.
    qelcore::filesupport::testing::FailWriteAfter(0);
    EXPECT_FALSE(file->WriteSampleBytes(8, 65536, std::vector<uint8_t>(65536).data(), &error));
    EXPECT_EQ(error, kWaveErrorSampleWrite);
    EXPECT_FALSE(file->UpdateHeader());
    qelcore::filesupport::testing::ResetFileSupportControls();
    // Once writes work again the file can still be closed. Afterwards even offset 8, the next in
    // sequence, is refused as not writable.
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->WriteSampleBytes(8, 8, block, &error));
    EXPECT_EQ(error, kWaveErrorNotWritable);
    EXPECT_FALSE(file->UpdateHeader());
    EXPECT_FALSE(file->BeginChunk(FourCC("LIST")));
}

// The old 5000 bytes must be gone: what remains is the 80 bytes of an empty file, with no leftover
// tail.
TEST(WaveWriter, ExistingFileIsReplaced) {
    TempDir dir;
    WriteFile(dir / "e.wav", std::vector<uint8_t>(5000, 0xAB));
    auto file = Create(dir, "e.wav", {1, 2, 16, 1, std::vector<uint32_t>{102}});
    ASSERT_TRUE(file && file->Close());
    EXPECT_EQ(ReadFile(dir / "e.wav").size(), 80u);
}

// The copy taken after UpdateHeader stands for a writer that stopped there and must hold exactly
// 300 frames. The original gets 100 more frames and is then only destroyed, yet must read back all
// 400, so the destructor has to finish the header.
TEST(WaveWriter, InterruptedWriterLeavesAFileReadableToItsLastUpdate) {
    TempDir dir;
    {
        auto file = Create(dir, "i.wav", {2, 3, 24, 1, std::vector<uint32_t>{100, 101}});
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteFrames(*file, 0, Signal(0, 300, 2)));
        ASSERT_TRUE(file->UpdateHeader());
        std::filesystem::copy_file(dir / "i.wav", dir / "copy.wav");
        ASSERT_TRUE(WriteFrames(*file, 300, Signal(300, 100, 2)));
        // Destroyed without Close: the header still gets what was written.
    }
    auto copy = SndfileRead(dir / "copy.wav");
    EXPECT_EQ(copy.frames, 300);
    EXPECT_EQ(copy.samples, Signal(0, 300, 2));
    auto full = SndfileRead(dir / "i.wav");
    EXPECT_EQ(full.frames, 400);
    EXPECT_EQ(full.samples, Signal(0, 400, 2));
}

// Data of 10 * 2 = 20 bytes starts at 44, which puts cart at 64. Its 3-byte body fills 72 to 74
// and the pad 75, so iXML starts at 76 and its 4 bytes end the file at 88. The RIFF size covers
// these trailing chunks too: 88 - 8 = 80.
TEST(WaveWriter, MetadataChunksFollowTheData) {
    TempDir dir;
    auto file = Create(dir, "m.wav", {1, 2, 16, 1, std::vector<uint32_t>{102}}, 0);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->WriteChunkBytes("x", 1));  // no chunk begun
    ASSERT_TRUE(WriteFrames(*file, 0, Signal(0, 10, 1)));
    ASSERT_TRUE(file->CloseDataChunk());
    ASSERT_TRUE(file->BeginChunk(FourCC("cart")));
    ASSERT_TRUE(file->WriteChunkBytes("abc", 3));
    ASSERT_TRUE(file->EndChunk());
    ASSERT_TRUE(file->BeginChunk(FourCC("iXML")));
    ASSERT_TRUE(file->WriteChunkBytes("<x/>", 4));
    ASSERT_TRUE(file->Close());  // ends the open chunk
    auto b = ReadFile(dir / "m.wav");
    EXPECT_EQ(Get32(b, 40), 20u);
    EXPECT_EQ(Id(b, 64), "cart");
    EXPECT_EQ(Get32(b, 68), 3u);
    EXPECT_EQ(b[75], 0);  // pad
    EXPECT_EQ(Id(b, 76), "iXML");
    EXPECT_EQ(Get32(b, 80), 4u);
    EXPECT_EQ(b.size(), 88u);
    EXPECT_EQ(Get32(b, 4), 80u);
    // The added chunks must not change what either library takes for audio.
    EXPECT_EQ(SndfileRead(dir / "m.wav").samples, Signal(0, 10, 1));
    EXPECT_EQ(Soxi(dir / "m.wav").samples, 10u);
}

}  // namespace

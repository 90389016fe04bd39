/*
 * Holds the fast 24-bit converters to the scalar routines bit for bit. The scalar writer is first
 * checked against codes worked out by hand; then FastRoutines supplies the variants this machine
 * can run, and they are tried at awkward lengths, over all 2^24 codes and with a stride. A routine
 * takes source, destination, sample count and a stride counted in samples, which steps the output
 * when writing and the input when reading. The last test checks the one-pass interleaver in seven
 * file formats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "rendering/WaveSampleConverterRoutines.h"
#include "rendering/WaveFormat.h"
#include "rendering/WaveSampleConverters.h"

namespace {

using namespace qelaudiofile;
namespace routines = qelaudiofile::converters::routines;

// A matched pair for one implementation: read goes from 24-bit bytes to float, write the other
// way.
struct Routine {
    const char* name;
    ReadConverter read;
    WriteConverter write;
};

// Every fast routine this machine runs, each checked against the scalar one.
std::vector<Routine> FastRoutines() {
    std::vector<Routine> all = {{"portable", routines::Int24ToFloatPortable, routines::FloatToInt24Portable}};
    // Listed only where the processor has SSSE3; its instructions would stop the process
    // elsewhere.
    if (routines::HaveSsse3()) all.push_back({"ssse3", routines::Int24ToFloatSsse3, routines::FloatToInt24Ssse3});
    return all;
}

TEST(WaveConverterRoutines, ThisMachineRunsTheShuffleRoutines) {
#if defined(__x86_64__)
    EXPECT_TRUE(routines::HaveSsse3()) << "every x86-64 processor this project builds on has SSSE3";
#endif
    // The converters handed out are the fast ones, not the scalar reference.
    EXPECT_NE(GetWriteConverter(3, 24, kSampleKindInteger), routines::FloatToInt24Scalar);
    EXPECT_NE(GetReadConverter(3, 24, kSampleKindInteger), routines::Int24ToFloatScalar);
}

// Edge values with their 24-bit codes worked out by hand: v × 2^23, NaN → 0, clamped to
// [-2^23, 2^23 - 1], truncated toward zero.
TEST(WaveConverterRoutines, EdgeValuesMatchTheScalarRoutineAtEveryLength) {
    const float inf = std::numeric_limits<float>::infinity();
    const float justBelowOne = 0.99999994f;  // 1 - 2^-24: × 2^23 = 8388607.5
    // Example of the truncation: -8388607.5 becomes -8388607, which is 0x1000000 - 0x7FFFFF =
    // 0x800001; rounding down would give 0x800000.
    const std::vector<std::pair<float, uint32_t>> table = {
        {2.0f, 0x7FFFFF},          {-2.0f, 0x800000},   {1.0f, 0x7FFFFF},       {-1.0f, 0x800000},
        {justBelowOne, 0x7FFFFF},  {-justBelowOne, 0x800001},                     // ±8388607
        {inf, 0x7FFFFF},           {-inf, 0x800000},    {std::nanf(""), 0},     {-std::nanf(""), 0},
        {1e-9f, 0},                {-1e-9f, 0},         {0.0f, 0},              {-0.0f, 0},
        {0.5f, 0x400000},          {-0.5f, 0xC00000},   {1.0f / 8388608, 1},    {-1.0f / 8388608, 0xFFFFFF},
    };
    // Codes are stored lowest byte first, so 0xC00000 becomes 00 00 C0.
    std::vector<uint8_t> expectedCodes;
    for (const auto& [value, code] : table)
        for (int b = 0; b < 3; ++b) expectedCodes.push_back(uint8_t(code >> (8 * b)));
    std::vector<float> values;
    for (const auto& entry : table) values.push_back(entry.first);
    std::vector<uint8_t> scalar(values.size() * 3);
    routines::FloatToInt24Scalar(values.data(), scalar.data(), values.size(), 1);
    // Stops the test on a mismatch, because the scalar output is the yardstick for the comparisons
    // below.
    ASSERT_EQ(scalar, expectedCodes);

    // The table repeated with random values between, cut at lengths that leave a tail after
    // the groups of 4 and 16; the bytes after the output stay untouched.
    std::mt19937 random(7);
    // Reaching past ±1 makes about a third of the random values need clamping.
    std::uniform_real_distribution<float> wide(-1.5f, 1.5f);
    std::vector<float> input;
    // 18 table values, each followed by a random one, four times over: 144 inputs, enough for the
    // longest length, 143.
    for (int round = 0; round < 4; ++round)
        for (float v : values) {
            input.push_back(v);
            input.push_back(wide(random));
        }
    for (const auto& r : FastRoutines())
        for (size_t length : {0, 1, 3, 4, 5, 7, 15, 16, 17, 19, 31, 33, 47, 50, 63, 65, 143}) {
            SCOPED_TRACE(std::string(r.name) + " length " + std::to_string(length));
            ASSERT_LE(length, input.size());
            // The eight spare bytes are part of the comparison, so a vector store running past
            // length * 3 shows up as a changed 0xAB.
            std::vector<uint8_t> want(length * 3 + 8, 0xAB), got(length * 3 + 8, 0xAB);
            routines::FloatToInt24Scalar(input.data(), want.data(), length, 1);
            r.write(input.data(), got.data(), length, 1);
            EXPECT_EQ(got, want);

            std::vector<float> wantFloat(length + 2, -7.0f), gotFloat(length + 2, -7.0f);
            // Both readers take the scalar writer's bytes, so a writer mismatch does not carry
            // over into this check.
            routines::Int24ToFloatScalar(want.data(), wantFloat.data(), length, 1);
            r.read(want.data(), gotFloat.data(), length, 1);
            // Compares bits, so 0.0 and -0.0 would differ, and covers the two spare -7.0f values
            // as well.
            EXPECT_EQ(0, std::memcmp(gotFloat.data(), wantFloat.data(), gotFloat.size() * sizeof(float)));
        }
}

// Every 24-bit code, in calls whose length (a prime) is no multiple of 4 or 16 and whose
// starts are unaligned: read to c / 2^23 exactly, and written back to the same bytes.
TEST(WaveConverterRoutines, EveryCodeReadsToItsValueAndWritesBackUnchanged) {
    constexpr size_t kCodes = size_t(1) << 24;
    constexpr size_t kCall = 1000003;
    std::vector<uint8_t> codes(kCodes * 3);
    std::vector<float> expected(kCodes);
    for (size_t c = 0; c < kCodes; ++c) {
        codes[3 * c] = uint8_t(c);
        codes[3 * c + 1] = uint8_t(c >> 8);
        codes[3 * c + 2] = uint8_t(c >> 16);
        // Sign extension by hand: 0xFFFFFF is 16777215 - 16777216 = -1, and 0x800000 becomes
        // -8388608.
        const int32_t value = c >= 0x800000 ? int32_t(c) - 0x1000000 : int32_t(c);
        // Exact: a float holds any integer of this range, and dividing by a power of two changes
        // just the exponent.
        expected[c] = float(value) / 8388608.0f;
    }
    std::vector<Routine> all = FastRoutines();
    all.insert(all.begin(), {"scalar", routines::Int24ToFloatScalar, routines::FloatToInt24Scalar});
    std::vector<float> floats(kCodes);
    std::vector<uint8_t> written(kCodes * 3);
    for (const auto& r : all) {
        SCOPED_TRACE(r.name);
        // Refilled for each routine, so results left by the previous one cannot pass for its own.
        std::fill(floats.begin(), floats.end(), -9.0f);
        std::fill(written.begin(), written.end(), 0xAB);
        for (size_t at = 0; at < kCodes; at += kCall) {
            const size_t n = std::min(kCall, kCodes - at);
            r.read(codes.data() + 3 * at, floats.data() + at, n, 1);
            // Fed from expected and not from floats, so the two directions are judged apart.
            r.write(expected.data() + at, written.data() + 3 * at, n, 1);
        }
        EXPECT_EQ(0, std::memcmp(floats.data(), expected.data(), kCodes * sizeof(float)));
        EXPECT_TRUE(written == codes);
    }
}

TEST(WaveConverterRoutines, StridedCallsTakeOneChannelOfInterleavedFrames) {
    const float left[] = {0.25f, -1.0f, NAN, 0.75f, 2.0f};
    // The 9s are the other channel. The array stops right after the fifth sample wanted, 27 bytes
    // and not 30, so a reader may not rely on a complete last frame.
    const uint8_t stereo[] = {1, 2, 3, 9, 9, 9, 4, 5, 6, 9, 9, 9, 7, 8, 0x80, 9, 9, 9, 0, 0, 0, 9, 9, 9, 1, 0, 0};
    for (const auto& r : FastRoutines()) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> want(15 * 2, 0), got(15 * 2, 0);
        routines::FloatToInt24Scalar(left, want.data(), 5, 2);
        r.write(left, got.data(), 5, 2);
        EXPECT_EQ(got, want);
        std::vector<float> wantFloat(5), gotFloat(5);
        routines::Int24ToFloatScalar(stereo, wantFloat.data(), 5, 2);
        r.read(stereo, gotFloat.data(), 5, 2);
        EXPECT_EQ(gotFloat, wantFloat);
    }
}

// One pass over all channels gives the bytes of one strided call per channel, for every
// file format, at channel counts that fill the internal block unevenly and frame counts that
// span several blocks with a tail.
TEST(WaveConverterRoutines, ChannelsInterleavedInOnePassMatchOneCallPerChannel) {
    struct Format {
        int32_t bytes, bits, kind;
    };
    const Format formats[] = {{1, 8, kSampleKindInteger},  {2, 16, kSampleKindInteger}, {3, 24, kSampleKindInteger},
                              {4, 32, kSampleKindInteger}, {4, 32, kSampleKindFloat},   {8, 64, kSampleKindInteger},
                              {8, 64, kSampleKindFloat}};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> wide(-1.2f, 1.2f);
    for (const auto& format : formats)
        for (size_t channels : {1, 2, 3, 6, 1100})
            for (size_t frames : {size_t(1), size_t(5), size_t(5003)}) {
                // Leaves out just 1100 channels by 5003 frames, over 5.5 million samples for each
                // format.
                if (channels * frames > 100000) continue;
                SCOPED_TRACE(std::to_string(format.bytes) + " bytes, " + std::to_string(channels) + " channels, " +
                             std::to_string(frames) + " frames");
                const WriteConverter convert = GetWriteConverter(format.bytes, format.bits, format.kind);
                ASSERT_TRUE(convert);
                std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
                std::vector<const float*> pointers;
                for (auto& plane : planes) {
                    for (float& v : plane) v = wide(random);
                    pointers.push_back(plane.data());
                }
                const size_t size = channels * frames * size_t(format.bytes);
                std::vector<uint8_t> want(size + 4, 0xCD), got(size + 4, 0xCD);
                // The reference: channel c starts c samples into the first frame and steps by
                // whole frames. With 24-bit stereo, channel 1 goes to bytes 3, 9, 15.
                for (size_t c = 0; c < channels; ++c)
                    convert(planes[c].data(), want.data() + c * size_t(format.bytes), frames, channels);
                ConvertChannelsInterleaved(convert, size_t(format.bytes), pointers.data(), channels, frames,
                                           got.data());
                EXPECT_TRUE(got == want);
            }
}

}  // namespace

/*
 * Converts samples between their packed form in a file and floats with full scale at ±1.0.
 * GetReadConverter and GetWriteConverter choose a function from the sample's size, bit depth and
 * kind, and the caller then runs it over a buffer. Strides count samples and apply to the file
 * side, while the float side is contiguous, so one channel of interleaved data can be converted
 * alone. The 24-bit formats have scalar, portable vector and SSSE3 routines, chosen by processor.
 * ConvertChannelsInterleaved builds on any write converter to turn separate channel buffers into
 * interleaved file data.
 */
#include "rendering/WaveSampleConverters.h"

#include <algorithm>
#include <cstring>

#include "rendering/WaveFormat.h"
#include "rendering/WaveSampleConverterRoutines.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TBS_X86_SIMD 1
#else
#define TBS_X86_SIMD 0
#endif

namespace qelaudiofile {
namespace converters {
namespace {

// Unaligned little-endian access; the compilers turn these into plain loads and stores.
template <typename T>
T Load(const uint8_t* p) {
    // Going through memcpy keeps access at any address defined; a cast pointer would break
    // alignment and aliasing rules.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Four lanes in the compiler's portable vector form.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint32_t UInt4 __attribute__((vector_size(16)));

// One loop per element conversion; stride 1 gets its own instance so it vectorises.
template <typename T, typename F>
void ReadLoop(const void* in, float* out, size_t count, size_t stride, F convert) {
    // `in` points at the first sample wanted. For the right channel of 16-bit stereo that is byte
    // 2 with stride 2, and the loop then steps 4 bytes per sample.
    auto* p = static_cast<const uint8_t*>(in);
    if (stride == 1) {
        for (size_t i = 0; i < count; ++i) out[i] = convert(Load<T>(p + i * sizeof(T)));
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = convert(Load<T>(p + i * stride * sizeof(T)));
    }
}

// The counterpart of ReadLoop: the floats are read contiguously and only the output is spread by
// `stride`. Bytes between the written samples are left alone, so channels can be filled one after
// the other.
template <typename T, typename F>
void WriteLoop(const void* in, void* out, size_t count, size_t stride, F convert) {
    auto* src = static_cast<const float*>(in);
    auto* p = static_cast<uint8_t*>(out);
    if (stride == 1) {
        for (size_t i = 0; i < count; ++i) Store<T>(p + i * sizeof(T), convert(src[i]));
    } else {
        for (size_t i = 0; i < count; ++i) Store<T>(p + i * stride * sizeof(T), convert(src[i]));
    }
}

// Moves N-byte samples without interpreting them. With N = 3 and stride 2, sample 1 goes from byte
// 3 to byte 6. Input and output must not overlap, because memcpy does the moving.
template <size_t N>
void CopyLoop(const void* in, void* out, size_t count, size_t stride) {
    auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    if (stride == 1) {
        std::memcpy(dst, src, count * N);
        return;
    }
    for (size_t i = 0; i < count; ++i) std::memcpy(dst + i * stride * N, src + i * N, N);
}

// NaN gives 0 rather than the unspecified value of its conversion.
template <typename I>
I ClampTruncate(float v, float scale, float lo, float hi) {
    // Written so that each step is one compare-free instruction (and, max, min) and the
    // stride-1 loops vectorise.
    float s = v * scale;
    // Only NaN differs from itself. This relies on IEEE comparisons, so a build with -ffast-math
    // may drop the test.
    s = s == s ? s : 0.0f;
    s = lo > s ? lo : s;
    s = hi < s ? hi : s;
    // The cast cuts toward zero and is defined only for values that fit in I. Hence `lo` and `hi`
    // must be exact as floats and inside I's range; 32-bit and wider targets can't meet that at
    // the top and clamp in double instead.
    return I(s);
}

// Each divisor is a power of two, so its reciprocal is exact and multiplying gives the same result
// as dividing.
constexpr float kInv128 = 1.0f / 128.0f;
constexpr float kInv32768 = 1.0f / 32768.0f;
constexpr float kInv8388608 = 1.0f / 8388608.0f;
constexpr float kInv2147483648 = 1.0f / 2147483648.0f;
constexpr double kInv2Pow63 = 1.0 / 9223372036854775808.0;

}  // namespace

namespace routines {

namespace {

uint32_t Int24Code(float v) { return uint32_t(ClampTruncate<int32_t>(v, 8388608.0f, -8388608.0f, 8388607.0f)); }

float Int24Value(const uint8_t* p) {
    // The three bytes go to the top of the word so that the arithmetic shift extends the sign:
    // bytes 00 00 80 give 0x80000000, then -8388608, then -1.0. A float holds every 24-bit integer
    // exactly, so nothing is rounded.
    return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) * kInv8388608;
}

}  // namespace

void Int24ToFloatScalar(const void* in, float* out, size_t count, size_t stride) {
    auto* p = static_cast<const uint8_t*>(in);
    for (size_t i = 0; i < count; ++i, p += 3 * stride) out[i] = Int24Value(p);
}

void FloatToInt24Scalar(const void* in, void* out, size_t count, size_t stride) {
    auto* src = static_cast<const float*>(in);
    auto* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i, p += 3 * stride) {
        const uint32_t v = Int24Code(src[i]);
        // Lowest byte first: 0.5 becomes 0x400000 and is stored as 00 00 40.
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
}

void Int24ToFloatPortable(const void* in, float* out, size_t count, size_t stride) {
    if (stride != 1) return Int24ToFloatScalar(in, out, count, stride);
    auto* p = static_cast<const uint8_t*>(in);
    size_t i = 0;
    // Four samples from three words at a time; the shifts place each sample's top byte in
    // bit 31 so the arithmetic shift sign-extends it.
    for (; i + 4 <= count; i += 4, p += 12) {
        // Twelve bytes hold four samples: w0 has sample 0 and the first byte of sample 1, w1 the
        // rest of sample 1 and two bytes of sample 2, w2 the last byte of sample 2 and all of
        // sample 3.
        uint32_t w0 = Load<uint32_t>(p), w1 = Load<uint32_t>(p + 4), w2 = Load<uint32_t>(p + 8);
        out[i] = float(int32_t(w0 << 8) >> 8) * kInv8388608;
        // The lowest byte still belongs to the neighbouring sample here and in the next two lines;
        // the shift by 8 pushes it out.
        out[i + 1] = float(int32_t((w0 >> 16) | (w1 << 16)) >> 8) * kInv8388608;
        out[i + 2] = float(int32_t((w1 >> 8) | (w2 << 24)) >> 8) * kInv8388608;
        out[i + 3] = float(int32_t(w2) >> 8) * kInv8388608;
    }
    // `p` and `i` have moved together, so the scalar routine takes over at the first of the zero
    // to three samples left.
    Int24ToFloatScalar(p, out + i, count - i, 1);
}

void FloatToInt24Portable(const void* in, void* out, size_t count, size_t stride) {
    if (stride != 1) return FloatToInt24Scalar(in, out, count, stride);
    auto* src = static_cast<const float*>(in);
    auto* p = static_cast<uint8_t*>(out);
    size_t i = 0;
    // Four samples scaled and clamped as one vector, then packed into three words.
    for (; i + 4 <= count; i += 4, p += 12) {
        Float4 v = Load<Float4>(reinterpret_cast<const uint8_t*>(src + i)) * 8388608.0f;
        v = v == v ? v : Float4{};
        // Adding a scalar to, or subtracting it from, a zero vector spreads it over four lanes.
        // The comparisons and choices work lane by lane, in the same order as ClampTruncate, which
        // keeps the results equal to the scalar routine's.
        v = Float4{} - 8388608.0f > v ? Float4{} - 8388608.0f : v;
        v = Float4{} + 8388607.0f < v ? Float4{} + 8388607.0f : v;
        // The conversion to Int4 truncates toward zero like the scalar cast; the step to UInt4
        // makes the packing shifts below logical.
        UInt4 u = __builtin_convertvector(__builtin_convertvector(v, Int4), UInt4);
        // The reverse of the reader's layout: three bytes of sample 0 and the lowest of sample 1,
        // then two bytes each of samples 1 and 2, then the top byte of sample 2 and all of sample
        // 3. The masks remove sign bits that would spill into the next sample.
        Store<uint32_t>(p, (u[0] & 0xFFFFFF) | (u[1] << 24));
        Store<uint32_t>(p + 4, ((u[1] >> 8) & 0xFFFF) | (u[2] << 16));
        Store<uint32_t>(p + 8, ((u[2] >> 16) & 0xFF) | (u[3] << 8));
    }
    FloatToInt24Scalar(src + i, p, count - i, 1);
}

#if TBS_X86_SIMD
namespace {

// Lane k of four 32-bit lanes takes the three bytes of sample k into its top bytes, so the
// arithmetic shift by 8 sign-extends it.
__attribute__((target("ssse3"))) __m128 Int24LanesToFloat(__m128i packed) {
    // An index with its high bit set, such as -128, makes the shuffle write a zero byte, here the
    // lowest of each lane. Only bytes 0–11 of `packed` are used, so callers may leave anything in
    // the last four.
    const __m128i spread = _mm_setr_epi8(-128, 0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11);
    const __m128i lanes = _mm_srai_epi32(_mm_shuffle_epi8(packed, spread), 8);
    return _mm_mul_ps(_mm_cvtepi32_ps(lanes), _mm_set1_ps(kInv8388608));
}

// Four samples scaled, NaN made 0, clamped and truncated as the scalar routine does, their
// low three bytes packed into bytes 0–11 (bytes 12–15 zero).
__attribute__((target("ssse3"))) __m128i FloatToInt24Lanes(const float* src) {
    const __m128 s = _mm_mul_ps(_mm_loadu_ps(src), _mm_set1_ps(8388608.0f));
    // The mask is all ones for ordinary numbers and zero for NaN. It has to come before the clamp:
    // _mm_max_ps returns its second operand when one is NaN, which would turn NaN into negative
    // full scale.
    const __m128 clean = _mm_and_ps(s, _mm_cmpord_ps(s, s));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(clean, _mm_set1_ps(-8388608.0f)), _mm_set1_ps(8388607.0f));
    // Takes the low three bytes of each lane and drops the fourth, which only repeats the sign.
    // The zero bytes at the end let callers OR neighbouring groups together.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    return _mm_shuffle_epi8(_mm_cvttps_epi32(clamped), pack);
}

}  // namespace

// The target attribute enables SSSE3 for this function alone, so the rest of the file still runs
// on processors without it.
__attribute__((target("ssse3"))) void Int24ToFloatSsse3(const void* in, float* out, size_t count, size_t stride) {
    if (stride != 1) return Int24ToFloatScalar(in, out, count, stride);
    auto* p = static_cast<const uint8_t*>(in);
    size_t i = 0;
    // Sixteen samples from three full loads, each group of four moved to the front of its
    // register.
    for (; i + 16 <= count; i += 16, p += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        _mm_storeu_ps(out + i, Int24LanesToFloat(a));
        // Samples 4–7 start at byte 12, so they straddle `a` and `b`; samples 8–11 start at byte
        // 24, in the middle of `b`; samples 12–15 start at byte 36, four bytes into `c`.
        _mm_storeu_ps(out + i + 4, Int24LanesToFloat(_mm_alignr_epi8(b, a, 12)));
        _mm_storeu_ps(out + i + 8, Int24LanesToFloat(_mm_alignr_epi8(c, b, 8)));
        _mm_storeu_ps(out + i + 12, Int24LanesToFloat(_mm_srli_si128(c, 4)));
    }
    // Groups of four read exactly their 12 bytes: nothing past the end of the input.
    for (; i + 4 <= count; i += 4, p += 12) {
        // Loads 8 bytes and then 4. A full 16-byte load could run past the buffer on the last
        // group.
        const __m128i packed = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                  _mm_cvtsi32_si128(Load<int32_t>(p + 8)));
        _mm_storeu_ps(out + i, Int24LanesToFloat(packed));
    }
    Int24ToFloatScalar(p, out + i, count - i, 1);
}

__attribute__((target("ssse3"))) void FloatToInt24Ssse3(const void* in, void* out, size_t count, size_t stride) {
    if (stride != 1) return FloatToInt24Scalar(in, out, count, stride);
    auto* src = static_cast<const float*>(in);
    auto* p = static_cast<uint8_t*>(out);
    size_t i = 0;
    // Sixteen samples packed into 48 bytes: three full stores.
    for (; i + 16 <= count; i += 16, p += 48) {
        const __m128i a = FloatToInt24Lanes(src + i), b = FloatToInt24Lanes(src + i + 4);
        const __m128i c = FloatToInt24Lanes(src + i + 8), d = FloatToInt24Lanes(src + i + 12);
        // Each group fills 12 bytes, so the stores hold 12 bytes of `a` and 4 of `b`, then 8 of
        // `b` and 8 of `c`, then 4 of `c` and 12 of `d`.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    // Groups of four write exactly their 12 bytes.
    for (; i + 4 <= count; i += 4, p += 12) {
        const __m128i packed = FloatToInt24Lanes(src + i);
        // Writes 8 bytes and then 4; a 16-byte store would overwrite the four bytes after the
        // group.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        Store<int32_t>(p + 8, _mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    }
    FloatToInt24Scalar(src + i, p, count - i, 1);
}

bool HaveSsse3() {
    // The processor is asked once, on the first call; the language makes that initialisation
    // thread-safe, and later calls read the stored answer.
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}
#else
// On other processors these names still exist and forward to the portable forms, so the pickers
// below need no conditional code.
void Int24ToFloatSsse3(const void* in, float* out, size_t count, size_t stride) {
    Int24ToFloatPortable(in, out, count, stride);
}
void FloatToInt24Ssse3(const void* in, void* out, size_t count, size_t stride) {
    FloatToInt24Portable(in, out, count, stride);
}
bool HaveSsse3() { return false; }
#endif

}  // namespace routines

namespace {

ReadConverter PickInt24Reader() {
    return routines::HaveSsse3() ? routines::Int24ToFloatSsse3 : routines::Int24ToFloatPortable;
}

WriteConverter PickInt24Writer() {
    return routines::HaveSsse3() ? routines::FloatToInt24Ssse3 : routines::FloatToInt24Portable;
}

}  // namespace

void UInt8ToFloat(const void* in, float* out, size_t count, size_t stride) {
    // Unsigned samples rest at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
    ReadLoop<uint8_t>(in, out, count, stride, [](uint8_t v) { return float(int(v) - 128) * kInv128; });
}

void Int16ToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<int16_t>(in, out, count, stride, [](int16_t v) { return float(v) * kInv32768; });
}

void Int24ToFloat(const void* in, float* out, size_t count, size_t stride) {
    PickInt24Reader()(in, out, count, stride);
}

void Int32ToFloat(const void* in, float* out, size_t count, size_t stride) {
    // A float has 24 significant bits, so large values are rounded: 2147483647 becomes exactly
    // 1.0.
    ReadLoop<int32_t>(in, out, count, stride, [](int32_t v) { return float(v) * kInv2147483648; });
}

void FloatToFloat(const void* in, float* out, size_t count, size_t stride) {
    if (stride == 1) {
        // Already in the target form, so the bytes are copied as they are, values beyond ±1.0 and
        // NaN included.
        std::memcpy(out, in, count * sizeof(float));
        return;
    }
    ReadLoop<float>(in, out, count, stride, [](float v) { return v; });
}

void Float16RangeToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<float>(in, out, count, stride, [](float v) { return v * kInv32768; });
}

void Float24RangeToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<float>(in, out, count, stride, [](float v) { return v * kInv8388608; });
}

void Int64ToFloat(const void* in, float* out, size_t count, size_t stride) {
    // Scaling happens in double and the result is narrowed last; the extra precision is lost only
    // in that final step.
    ReadLoop<int64_t>(in, out, count, stride, [](int64_t v) { return float(double(v) * kInv2Pow63); });
}

void DoubleToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<double>(in, out, count, stride, [](double v) { return float(v); });
}

void CopySamples1(const void* in, void* out, size_t count, size_t stride) { CopyLoop<1>(in, out, count, stride); }
void CopySamples2(const void* in, void* out, size_t count, size_t stride) { CopyLoop<2>(in, out, count, stride); }
void CopySamples3(const void* in, void* out, size_t count, size_t stride) { CopyLoop<3>(in, out, count, stride); }
void CopySamples4(const void* in, void* out, size_t count, size_t stride) { CopyLoop<4>(in, out, count, stride); }

void FloatToUInt8(const void* in, void* out, size_t count, size_t stride) {
    // The offset is added after truncation, so small values on both sides of zero land on 128. 1.0
    // scales to 128, is clamped to 127 and is stored as 255; -1.0 is stored as 0.
    WriteLoop<uint8_t>(in, out, count, stride,
                       [](float v) { return uint8_t(ClampTruncate<int32_t>(v, 128.0f, -128.0f, 127.0f) + 128); });
}

void FloatToInt16(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<int16_t>(in, out, count, stride,
                       [](float v) { return ClampTruncate<int16_t>(v, 32768.0f, -32768.0f, 32767.0f); });
}

void FloatToInt24(const void* in, void* out, size_t count, size_t stride) {
    PickInt24Writer()(in, out, count, stride);
}

void FloatToInt32(const void* in, void* out, size_t count, size_t stride) {
    // 2147483647 has no exact float; as a float bound it would round up to 2147483648 and overflow
    // the cast. In double the bound is exact, so 1.0 gives 2147483647. NaN is replaced by 0 before
    // any cast to integer.
    WriteLoop<int32_t>(in, out, count, stride, [](float v) {
        double s = double(v) * 2147483648.0;
        s = std::clamp(s, -2147483648.0, 2147483647.0);
        return s == s ? int32_t(s) : 0;
    });
}

void FloatToFloatFile(const void* in, void* out, size_t count, size_t stride) {
    // Nothing is clamped in the float outputs, so peaks above full scale are kept.
    WriteLoop<float>(in, out, count, stride, [](float v) { return v; });
}

void FloatToFloat16Range(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<float>(in, out, count, stride, [](float v) { return v * 32768.0f; });
}

void FloatToFloat24Range(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<float>(in, out, count, stride, [](float v) { return v * 8388608.0f; });
}

void FloatToInt64(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<int64_t>(in, out, count, stride, [](float v) {
        double s = double(v) * 9223372036854775808.0;
        // The upper bound is 2^63 - 1024, the largest double below 2^63. The integer maximum
        // itself would round up to 2^63, which doesn't fit in int64_t.
        s = std::clamp(s, -9223372036854775808.0, 9223372036854774784.0);
        return s == s ? int64_t(s) : 0;
    });
}

void FloatToDouble(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<double>(in, out, count, stride, [](float v) { return double(v); });
}

}  // namespace converters

// Returns null for sizes or depths without a converter, so the result must be checked before use.
// The kind matters only for 4- and 8-byte samples, and there the bit depth is ignored: 24-range
// floats are labelled 24-bit yet occupy 4 bytes. Unlisted kinds are taken as float.
ReadConverter GetReadConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind) {
    using namespace converters;
    switch (bytesPerSample) {
        case 1: return bitsPerSample == 8 ? UInt8ToFloat : nullptr;
        case 2: return bitsPerSample == 16 ? Int16ToFloat : nullptr;
        // Hands out the chosen routine directly, which spares the choice that Int24ToFloat makes
        // on every call.
        case 3: return bitsPerSample == 24 ? PickInt24Reader() : nullptr;
        case 4:
            switch (sampleKind) {
                case kSampleKindInteger: return Int32ToFloat;
                case kSampleKindFloat16Range: return Float16RangeToFloat;
                case kSampleKindFloat24Range: return Float24RangeToFloat;
                default: return FloatToFloat;
            }
        case 8: return sampleKind == kSampleKindInteger ? Int64ToFloat : DoubleToFloat;
        default: return nullptr;
    }
}

// Makes the same choices as GetReadConverter, case for case. Keep the two in step, or files could
// be written in a form that is read back differently.
WriteConverter GetWriteConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind) {
    using namespace converters;
    switch (bytesPerSample) {
        case 1: return bitsPerSample == 8 ? FloatToUInt8 : nullptr;
        case 2: return bitsPerSample == 16 ? FloatToInt16 : nullptr;
        case 3: return bitsPerSample == 24 ? PickInt24Writer() : nullptr;
        case 4:
            switch (sampleKind) {
                case kSampleKindInteger: return FloatToInt32;
                case kSampleKindFloat16Range: return FloatToFloat16Range;
                case kSampleKindFloat24Range: return FloatToFloat24Range;
                default: return FloatToFloatFile;
            }
        case 8: return sampleKind == kSampleKindInteger ? FloatToInt64 : FloatToDouble;
        default: return nullptr;
    }
}

// Interleaves floats into a small block and converts that block in one contiguous run, so the fast
// stride-1 paths apply. `convert` must be non-null and produce `bytesPerSample` bytes per sample,
// and `out` needs room for frames × channelCount × bytesPerSample bytes.
void ConvertChannelsInterleaved(WriteConverter convert, size_t bytesPerSample, const float* const* channels,
                                size_t channelCount, size_t frames, void* out) {
    using converters::Float4;
    using converters::Load;
    if (channelCount == 0 || frames == 0) return;
    auto* dst = static_cast<uint8_t*>(out);
    if (channelCount == 1) return convert(channels[0], dst, frames, 1);
    // 16 KiB of floats: the block stays in the first-level cache between the two passes.
    constexpr size_t kBlockSamples = 4096;
    // Rounded down to whole frames: 6 channels give 682 frames, using 4092 of the 4096 samples.
    const size_t blockFrames = kBlockSamples / channelCount;
    // Reached above 1024 channels, where each channel is written straight to its place with a
    // stride. Above 4096 channels `blockFrames` is 0, and the block loop below would never
    // advance.
    if (blockFrames < 4) {
        for (size_t c = 0; c < channelCount; ++c) convert(channels[c], dst + c * bytesPerSample, frames, channelCount);
        return;
    }
    alignas(16) float block[kBlockSamples];
    for (size_t start = 0; start < frames; start += blockFrames) {
        const size_t n = std::min(blockFrames, frames - start);
        if (channelCount == 2) {
            const float* left = channels[0] + start;
            const float* right = channels[1] + start;
            size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                const Float4 l = Load<Float4>(reinterpret_cast<const uint8_t*>(left + i));
                const Float4 r = Load<Float4>(reinterpret_cast<const uint8_t*>(right + i));
                // Indices 0–3 pick from `l` and 4–7 from `r`, so `lo` is l0 r0 l1 r1 and `hi` is
                // l2 r2 l3 r3.
                const Float4 lo = __builtin_shufflevector(l, r, 0, 4, 1, 5);
                const Float4 hi = __builtin_shufflevector(l, r, 2, 6, 3, 7);
                std::memcpy(block + 2 * i, &lo, sizeof lo);
                std::memcpy(block + 2 * i + 4, &hi, sizeof hi);
            }
            // A full stereo block has 2048 frames, a multiple of four, so only the last block can
            // leave frames for this loop.
            for (; i < n; ++i) {
                block[2 * i] = left[i];
                block[2 * i + 1] = right[i];
            }
        } else {
            for (size_t c = 0; c < channelCount; ++c) {
                const float* source = channels[c] + start;
                for (size_t i = 0; i < n; ++i) block[i * channelCount + c] = source[i];
            }
        }
        // `start` counts frames, so the output offset scales by channels and sample size: frame
        // 2048 of 24-bit stereo begins at byte 12288.
        convert(block, dst + start * channelCount * bytesPerSample, n * channelCount, 1);
    }
}

}  // namespace qelaudiofile

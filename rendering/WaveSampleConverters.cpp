#include "rendering/WaveSampleConverters.h"

#include <algorithm>
#include <cstring>

#include "rendering/WaveFormat.h"

namespace qelaudiofile {
namespace converters {
namespace {

// Unaligned little-endian access; the compilers turn these into plain loads and stores.
template <typename T>
T Load(const uint8_t* p) {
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
    auto* p = static_cast<const uint8_t*>(in);
    if (stride == 1) {
        for (size_t i = 0; i < count; ++i) out[i] = convert(Load<T>(p + i * sizeof(T)));
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = convert(Load<T>(p + i * stride * sizeof(T)));
    }
}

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
    s = s == s ? s : 0.0f;
    s = lo > s ? lo : s;
    s = hi < s ? hi : s;
    return I(s);
}

constexpr float kInv128 = 1.0f / 128.0f;
constexpr float kInv32768 = 1.0f / 32768.0f;
constexpr float kInv8388608 = 1.0f / 8388608.0f;
constexpr float kInv2147483648 = 1.0f / 2147483648.0f;
constexpr double kInv2Pow63 = 1.0 / 9223372036854775808.0;

}  // namespace

void UInt8ToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<uint8_t>(in, out, count, stride, [](uint8_t v) { return float(int(v) - 128) * kInv128; });
}

void Int16ToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<int16_t>(in, out, count, stride, [](int16_t v) { return float(v) * kInv32768; });
}

void Int24ToFloat(const void* in, float* out, size_t count, size_t stride) {
    auto* p = static_cast<const uint8_t*>(in);
    size_t i = 0;
    if (stride == 1) {
        // Four samples from three words at a time; the shifts place each sample's top byte
        // in bit 31 so the arithmetic shift sign-extends it.
        for (; i + 4 <= count; i += 4, p += 12) {
            uint32_t w0 = Load<uint32_t>(p), w1 = Load<uint32_t>(p + 4), w2 = Load<uint32_t>(p + 8);
            out[i] = float(int32_t(w0 << 8) >> 8) * kInv8388608;
            out[i + 1] = float(int32_t((w0 >> 16) | (w1 << 16)) >> 8) * kInv8388608;
            out[i + 2] = float(int32_t((w1 >> 8) | (w2 << 24)) >> 8) * kInv8388608;
            out[i + 3] = float(int32_t(w2) >> 8) * kInv8388608;
        }
    }
    const size_t step = 3 * stride;
    for (; i < count; ++i, p += step)
        out[i] = float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) * kInv8388608;
}

void Int32ToFloat(const void* in, float* out, size_t count, size_t stride) {
    ReadLoop<int32_t>(in, out, count, stride, [](int32_t v) { return float(v) * kInv2147483648; });
}

void FloatToFloat(const void* in, float* out, size_t count, size_t stride) {
    if (stride == 1) {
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
    WriteLoop<uint8_t>(in, out, count, stride,
                       [](float v) { return uint8_t(ClampTruncate<int32_t>(v, 128.0f, -128.0f, 127.0f) + 128); });
}

void FloatToInt16(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<int16_t>(in, out, count, stride,
                       [](float v) { return ClampTruncate<int16_t>(v, 32768.0f, -32768.0f, 32767.0f); });
}

void FloatToInt24(const void* in, void* out, size_t count, size_t stride) {
    auto* src = static_cast<const float*>(in);
    auto* p = static_cast<uint8_t*>(out);
    auto convert = [](float v) { return uint32_t(ClampTruncate<int32_t>(v, 8388608.0f, -8388608.0f, 8388607.0f)); };
    size_t i = 0;
    if (stride == 1) {
        // Four samples scaled and clamped as one vector, then packed into three words.
        for (; i + 4 <= count; i += 4, p += 12) {
            Float4 v = Load<Float4>(reinterpret_cast<const uint8_t*>(src + i)) * 8388608.0f;
            v = v == v ? v : Float4{};
            v = Float4{} - 8388608.0f > v ? Float4{} - 8388608.0f : v;
            v = Float4{} + 8388607.0f < v ? Float4{} + 8388607.0f : v;
            UInt4 u = __builtin_convertvector(__builtin_convertvector(v, Int4), UInt4);
            Store<uint32_t>(p, (u[0] & 0xFFFFFF) | (u[1] << 24));
            Store<uint32_t>(p + 4, ((u[1] >> 8) & 0xFFFF) | (u[2] << 16));
            Store<uint32_t>(p + 8, ((u[2] >> 16) & 0xFF) | (u[3] << 8));
        }
    }
    const size_t step = 3 * stride;
    for (; i < count; ++i, p += step) {
        uint32_t v = convert(src[i]);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
}

void FloatToInt32(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<int32_t>(in, out, count, stride, [](float v) {
        double s = double(v) * 2147483648.0;
        s = std::clamp(s, -2147483648.0, 2147483647.0);
        return s == s ? int32_t(s) : 0;
    });
}

void FloatToFloatFile(const void* in, void* out, size_t count, size_t stride) {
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
        s = std::clamp(s, -9223372036854775808.0, 9223372036854774784.0);
        return s == s ? int64_t(s) : 0;
    });
}

void FloatToDouble(const void* in, void* out, size_t count, size_t stride) {
    WriteLoop<double>(in, out, count, stride, [](float v) { return double(v); });
}

}  // namespace converters

ReadConverter GetReadConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind) {
    using namespace converters;
    switch (bytesPerSample) {
        case 1: return bitsPerSample == 8 ? UInt8ToFloat : nullptr;
        case 2: return bitsPerSample == 16 ? Int16ToFloat : nullptr;
        case 3: return bitsPerSample == 24 ? Int24ToFloat : nullptr;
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

WriteConverter GetWriteConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind) {
    using namespace converters;
    switch (bytesPerSample) {
        case 1: return bitsPerSample == 8 ? FloatToUInt8 : nullptr;
        case 2: return bitsPerSample == 16 ? FloatToInt16 : nullptr;
        case 3: return bitsPerSample == 24 ? FloatToInt24 : nullptr;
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

}  // namespace qelaudiofile

#pragma once

#include <cstddef>
#include <cstdint>

// Converters between a wave file's samples and 32-bit float, one channel per call: a read
// converter takes `count` samples `stride` samples apart (the channel count) and writes them
// contiguously; a write converter does the reverse. A stride of 1 over interleaved frames
// converts every channel at once.
namespace qelaudiofile {

using ReadConverter = void (*)(const void* fileSamples, float* out, size_t count, size_t stride);
using WriteConverter = void (*)(const void* in, void* fileSamples, size_t count, size_t stride);

namespace converters {

// File → float.
void UInt8ToFloat(const void* in, float* out, size_t count, size_t stride);
void Int16ToFloat(const void* in, float* out, size_t count, size_t stride);
void Int24ToFloat(const void* in, float* out, size_t count, size_t stride);
void Int32ToFloat(const void* in, float* out, size_t count, size_t stride);
void FloatToFloat(const void* in, float* out, size_t count, size_t stride);
void Float16RangeToFloat(const void* in, float* out, size_t count, size_t stride);
void Float24RangeToFloat(const void* in, float* out, size_t count, size_t stride);
void Int64ToFloat(const void* in, float* out, size_t count, size_t stride);
void DoubleToFloat(const void* in, float* out, size_t count, size_t stride);

// Samples already in the file's format: the bytes are copied unchanged.
void CopySamples1(const void* in, void* out, size_t count, size_t stride);
void CopySamples2(const void* in, void* out, size_t count, size_t stride);
void CopySamples3(const void* in, void* out, size_t count, size_t stride);
void CopySamples4(const void* in, void* out, size_t count, size_t stride);

// Float → file; integers are scaled, clamped to their range and truncated.
void FloatToUInt8(const void* in, void* out, size_t count, size_t stride);
void FloatToInt16(const void* in, void* out, size_t count, size_t stride);
void FloatToInt24(const void* in, void* out, size_t count, size_t stride);
void FloatToInt32(const void* in, void* out, size_t count, size_t stride);
void FloatToFloatFile(const void* in, void* out, size_t count, size_t stride);
void FloatToFloat16Range(const void* in, void* out, size_t count, size_t stride);
void FloatToFloat24Range(const void* in, void* out, size_t count, size_t stride);
void FloatToInt64(const void* in, void* out, size_t count, size_t stride);
void FloatToDouble(const void* in, void* out, size_t count, size_t stride);

}  // namespace converters

/// The file → float converter for a sample format (bytes and bits per sample as the wave file
/// answers them, sample kind), or null.
ReadConverter GetReadConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind);
/// The float → file converter for a sample format, or null.
WriteConverter GetWriteConverter(int32_t bytesPerSample, int32_t bitsPerSample, int32_t sampleKind);

/// Writes `frames` frames of `channelCount` separate channels as interleaved file samples of
/// `bytesPerSample` bytes through `convert`: the same bytes as one strided call per channel,
/// but interleaved through a small float block first so that the converter runs at stride 1,
/// where it is fastest.
void ConvertChannelsInterleaved(WriteConverter convert, size_t bytesPerSample, const float* const* channels,
                                size_t channelCount, size_t frames, void* out);

}  // namespace qelaudiofile

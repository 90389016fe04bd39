#pragma once

#include <cstddef>

// The individual routines behind the 24-bit converters, so that each can be checked against
// the sample-by-sample one on this machine. The converters of WaveSampleConverters.h pick one
// of them from the processor's features; everything else should call those.
namespace qelaudiofile::converters::routines {

/// One sample at a time, any stride: the reference every other routine must match.
void Int24ToFloatScalar(const void* in, float* out, size_t count, size_t stride);
void FloatToInt24Scalar(const void* in, void* out, size_t count, size_t stride);

/// Portable four-lane forms (the compiler's own vectors); stride 1 only, other strides fall
/// back to the scalar routine. Used where SSSE3 is missing.
void Int24ToFloatPortable(const void* in, float* out, size_t count, size_t stride);
void FloatToInt24Portable(const void* in, void* out, size_t count, size_t stride);

/// Whether this processor runs the SSSE3 routines below.
bool HaveSsse3();

/// Byte shuffles between packed 24-bit samples and 32-bit lanes; stride 1 only, other
/// strides fall back to the scalar routine. Call only where HaveSsse3() answers true.
void Int24ToFloatSsse3(const void* in, float* out, size_t count, size_t stride);
void FloatToInt24Ssse3(const void* in, void* out, size_t count, size_t stride);

}  // namespace qelaudiofile::converters::routines

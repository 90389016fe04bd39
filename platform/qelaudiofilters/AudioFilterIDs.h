#pragma once

// Identifiers of the audio filters library's effects, in the session's effect-id form (a
// GUID text). The values are ours; only their identity matters.
namespace qelaudiofilters {

/// The Amplify effect: parameter 1 says whether it stands for a volume (1.0) or a channel
/// volume (0.0); parameters from 2 on are channel gains, normalised over -96 to +48 dB.
inline constexpr char16_t kAmplifyID[] = u"{B0E1A0F1-5A3C-4C0E-9E21-0A6D1F2E3A01}";

/// The parametric equaliser.
inline constexpr char16_t kParametricEQID[] = u"{B0E1A0F1-5A3C-4C0E-9E21-0A6D1F2E3A02}";

}  // namespace qelaudiofilters

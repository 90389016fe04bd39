#pragma once

#include <array>
#include <cstdint>

#include "qelcore/ImmutableString.h"

namespace BE {

/// Preference keys of the sixteen clip label colours ("BE.Prefs.LabelColor0" ...).
const std::array<qelcore::utility::ImmutableString, 16>& GetPrefsLabelColorKeys();

/// The default value of each label colour, 0x00BBGGRR. All sixteen differ; one has hue 0 and
/// two share a hue, so that matching by hue meets both cases.
inline constexpr std::array<uint32_t, 16> kPrefsLabelColorVal{
    0x000000FF, 0x000080FF, 0x0000FFFF, 0x0000FF80, 0x0000C000, 0x00808000, 0x00FFFF00, 0x00FF0000,
    0x00FF0080, 0x00FF00FF, 0x008000FF, 0x00206080, 0x0090D0E0, 0x00C08060, 0x00C0A0FF, 0x00208060,
};

/// The colour of a label that matches none of the sixteen.
inline constexpr uint32_t kPrefsLabelColorUnknownVal = 0x00808080;

}  // namespace BE

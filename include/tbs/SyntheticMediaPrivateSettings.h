#pragma once

#include <cstdint>

#include <tbs/Export.h>
#include <tbs/MediaTypeIDs.h>

#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"

namespace tbs {

/// Describes one synthetic medium: its kind and its video and audio properties. The
/// application keeps and passes it as JSON text.
struct TBS_API SyntheticMediaPrivateSettings {
    qelcore::UTF16String identifier = kSyntheticMediaTypeID_BlackVideo;
    /// Ticks per video frame (25 frames per second).
    qelmediatypes::FrameRate videoFrameRate{10160640000};
    /// Ticks per audio sample (48000 Hz).
    qelmediatypes::FrameRate audioFrameRate{5292000};
    int32_t width = 1920;
    int32_t height = 1080;
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_DVPAL;

    SyntheticMediaPrivateSettings();
    SyntheticMediaPrivateSettings(const SyntheticMediaPrivateSettings& other);
    /// Leaves the source's identifier empty.
    SyntheticMediaPrivateSettings(SyntheticMediaPrivateSettings&& other) noexcept;
    SyntheticMediaPrivateSettings& operator=(const SyntheticMediaPrivateSettings& other);
    SyntheticMediaPrivateSettings& operator=(SyntheticMediaPrivateSettings&& other) noexcept;
    ~SyntheticMediaPrivateSettings();

    friend bool operator==(const SyntheticMediaPrivateSettings&, const SyntheticMediaPrivateSettings&) = default;

    /// The JSON text of the record: one object with seven members, in key order.
    static qelcore::UTF16String ToJSON(const SyntheticMediaPrivateSettings& settings);
    /// Reads the seven members into `settings`. True only when every member is present, of its
    /// type and in range (frame rates from 0, where 0 reads as unset; sizes and ratio terms
    /// positive and within their 32-bit fields); otherwise false and `settings` is unchanged.
    static bool FromJSON(const qelcore::UTF16String& text, SyntheticMediaPrivateSettings& settings);
    /// True when the text is not empty and is JSON of any kind (members are not looked at).
    static bool IsValidSerializedJSONS(const qelcore::UTF16String& text);
};

}  // namespace tbs

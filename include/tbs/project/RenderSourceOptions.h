#pragma once

#include <array>
#include <cstdint>

#include "qelcore/StringConversion.h"

namespace tbs::project {

/// How the duplicate of a track item is prepared before its audio is rendered. Filled by the
/// mixdown; the render source and the rendered-file replacement only read it.
struct RenderSourceOptions {
    /// Three texts of the record that no step of the render source reads; the mixdown leaves
    /// them empty.
    std::array<qelcore::UTF16String, 3> texts;
    /// 2 keep the clip's effects, 1 keep them only when one cannot be carried over, else remove.
    uint32_t effectsMode = 0;
    /// Render without the clip's own volume.
    bool stripClipVolume = true;
    /// Audio tracks keep (and label) their effects.
    bool keepTrackEffects = true;
    /// Requested media-handle length in seconds; 0 means none.
    double handleSeconds = 0.0;
};

}  // namespace tbs::project

#pragma once

#include <cstdint>

namespace tbs::project {

/// How the duplicate of a track item is prepared before its audio is rendered. Filled by the
/// mixdown; the render source only reads it.
struct RenderSourceOptions {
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

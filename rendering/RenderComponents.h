#pragma once

#include <vector>

#include "be/Sequence.h"
#include "rendering/RenderSourceOptions.h"

namespace tbs::project {

/// True when the item's chain holds an audio filter that translation cannot carry over (not
/// an intrinsic volume filter, not one answering ML::IQELAudioFilter). `options` is not read.
/// A chain component that is no audio filter component raises the null-pointer exception.
bool HasNonTranslatableAudioFilter(const BE::InterfaceRef<BE::IClipTrackItem>& item, const RenderSourceOptions& options);

/// Strips the duplicate's chain of the effects and volume that translation carries over
/// separately, as the options say. A duplicate that is no component owner raises the
/// null-pointer exception.
void ApplyComponentRenderOptions(const RenderSourceOptions& options, const BE::InterfaceRef<BE::ITrackItem>& duplicate,
                                 const BE::InterfaceRef<BE::IClipTrackItem>& duplicateClipItem);

/// Prepares the audio tracks of a render source: without `stripClipVolume` their pan and
/// volume go back to neutral; without `keepTrackEffects` every component but the fader and
/// the track's own component is removed, with it the components are stamped with their
/// display names. Tracks without an executor are skipped.
void PrepareAudioTracksForRender(const RenderSourceOptions& options,
                                 const std::vector<BE::InterfaceRef<BE::IAudioTrack>>& tracks);

}  // namespace tbs::project

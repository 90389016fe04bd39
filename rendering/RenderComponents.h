#pragma once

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

}  // namespace tbs::project

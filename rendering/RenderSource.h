#pragma once

#include <cstdint>

#include "be/AudioMixing.h"
#include "be/Properties.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "rendering/RenderSourceOptions.h"

// The render source of a track item: a one-clip "Proxy Sequence" holding a prepared duplicate
// of the item, with the video settings and preview codec of the item's sequence and the audio
// settings of its clip.
namespace tbs::project {

/// Builds the proxy sequence for the item's audio and names the rendered asset ("<clip file
/// part> Extracted", with the audio clip's number when it has one). True exactly when
/// `proxySequence` is set on return; the asset name is assigned only for a clip item with a
/// master clip and an audio clip.
bool PrepareTrackItemAudioRender(const qelcore::classref::InterfaceRef<BE::ISequence>& sourceSequence,
                                 const qelcore::classref::InterfaceRef<BE::ITrackItem>& item,
                                 const RenderSourceOptions& options, qelcore::UTF16String& assetName,
                                 qelcore::classref::InterfaceRef<BE::ISequence>& proxySequence);

/// A new detached sequence with one video and one audio clip track, holding a duplicate of
/// `item` from 0 to the item's duration (no clip when that is not positive). `resetClipItem`
/// runs the duplicate's reset, `resetClipGain` sets its clip gain to 1.0. Empty when either
/// reference is empty or the item has no audio clip.
qelcore::classref::InterfaceRef<BE::ISequence> BuildProxySequence(
    const qelcore::classref::InterfaceRef<BE::ISequence>& sourceSequence,
    const qelcore::classref::InterfaceRef<BE::IAudioClipTrackItem>& item, bool resetClipItem, bool resetClipGain);

/// The audio clip the item plays (its child clip's clip); empty as soon as a link is missing.
qelcore::classref::InterfaceRef<BE::IAudioClip> GetTrackItemAudioClip(
    const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

/// Writes `value` as an unsigned 32-bit value with `flag`; the store's answer.
int32_t SetUInt32Property(const qelcore::classref::InterfaceRef<BE::IProperties>& properties,
                          const BE::IProperties::Key& key, const uint32_t& value, uint32_t flag);

}  // namespace tbs::project

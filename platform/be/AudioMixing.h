#pragma once

#include <cstdint>

#include "be/InterfaceIDs.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

// The mixing parts of audio tracks and items: panners, sends and the track fader.
//
// A panner is a component of its own, outside every chain: one per audio track, audio clip
// item and send, lasting as long as its owner. It answers IComponent (parameter 0 the pan,
// from 0.0 to 1.0 with 0.5 centred; a 5.1 panner has four parameters), ISerializeable (its
// pan-processor class name) and IAudioComponentConfig; a track's panner also answers
// IDirectAudioPanProcessor (SequenceEditing.h).
namespace BE {

/// The match name of a track's fader: the component of the track's chain between its pre- and
/// post-fader effects. Parameter 0 is its level (a linear gain), parameter 1 its switch.
inline constexpr const char* kTrackFaderMatchName = "Track Fader";

/// A send of an audio track: a component at the end of the track's chain. Parameter 0 is its
/// level (float), parameter 1 its switch (bool).
class IAudioSendComponent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioSendComponent;
    /// The id of the track the send feeds (0: none).
    virtual uint32_t GetTargetTrackID() const = 0;
    virtual InterfaceRef<UnknownBase> GetPannerComponent() const = 0;
};

/// An audio clip track item.
class IAudioClipTrackItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioClipTrackItem;
    virtual InterfaceRef<UnknownBase> GetPannerComponent() const = 0;
    /// Puts the item's own mix state back to neutral at once (no action): its panner is
    /// centred without keys.
    virtual void Reset() = 0;
};

}  // namespace BE

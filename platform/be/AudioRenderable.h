#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "be/InterfaceIDs.h"
#include "qelcore/HashValueMixer.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"

// The audio of a sequence as the media layer's mixer renders it.
namespace BE {

using qelcore::classref::InterfaceRef;
using qelcore::classref::UnknownBase;

/// One clip's media audio placed on the timeline.
struct PlacedAudio {
    /// Reads up to `frames` media sample frames from `start` into `channels` buffers; answers
    /// the frames read (fewer at the media's end).
    using Reader =
        std::function<uint64_t(int64_t start, uint64_t frames, float* const* buffers, size_t channels)>;

    qelmediatypes::TickTime start;    ///< timeline start
    qelmediatypes::TickTime end;      ///< timeline end (exclusive)
    qelmediatypes::TickTime inPoint;  ///< media time at the timeline start
    qelmediatypes::FrameRate mediaRate;
    size_t mediaChannels = 0;
    /// Linear gain (clip gain times volume).
    float gain = 1.0f;
    /// What the media holds (its file and stream, or a nested sequence's own hash): the
    /// placement's share of the renderable's hash, never an address.
    qelcore::utility::Guid contentHash;
    /// Media channel → output channel of the renderable's layout.
    std::vector<std::pair<uint32_t, uint32_t>> routes;
    Reader read;
};

class IAudioRenderable : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioRenderable;
    virtual qelmediatypes::AudioChannelLayout GetChannelLayout() const = 0;
    /// The sample duration of the sequence's audio.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    /// Where the last placed audio ends.
    virtual qelmediatypes::TickTime GetDuration() const = 0;
    virtual std::vector<PlacedAudio> GetPlacedAudio() const = 0;
    /// Feeds what the audio is made of (layout, rate, every placement and its media's
    /// content), so the same audio hashes alike in every run. `flag` is reserved.
    virtual void HashAudioRender(qelcore::utility::HashValueMixerState& state, bool flag) const = 0;
};

class ISequence;
class ITrackItem;

/// The sequence's renderable of a media type; for kMediaType_Audio it answers
/// IAudioRenderable over the sequence's audio track group. Empty without such a group.
InterfaceRef<UnknownBase> GetSequenceRenderable(const InterfaceRef<ISequence>& sequence, int32_t mediaType);

/// Feeds what one clip track item's audio is made of, as HashAudioRender feeds each of its
/// placements, routed by the clip's own channel routing alone (as on a track of its own):
/// the same item content hashes alike in every run.
void HashTrackItemAudio(const InterfaceRef<ITrackItem>& item, qelcore::utility::HashValueMixerState& state);

/// Adds the placements' audio that falls into `frames` output frames from `position` (at
/// `rate`) into `out`; `touched[c]` becomes true for every output channel that got audio.
void MixPlacedAudio(const std::vector<PlacedAudio>& placed, qelmediatypes::TickTime position,
                    qelmediatypes::FrameRate rate, uint32_t frames, float* const* out, uint32_t outChannels,
                    std::vector<bool>& touched);

}  // namespace BE

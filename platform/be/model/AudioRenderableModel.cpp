/*
 * Turns the audio tracks of a sequence into a flat list of placements, mixes placements into
 * output buffers and hashes what they would play. An enabled audio clip becomes a placement with
 * its times, gain, channel routes and a read function, which the mixer later calls for just the
 * media frames a block needs. A nested sequence is placed recursively and then read through the
 * same mixer as if it were media, with a depth limit ending the recursion. Hashing walks the same
 * path but also keeps clips that cannot be read.
 */
#include "be/AudioRenderable.h"

#include <algorithm>
#include <cmath>

#include "be/ComponentEditing.h"
#include "be/MediaInfo.h"
#include "be/Sequence.h"
#include "be/model/SequenceModel.h"
#include "ml/MediaBackend.h"
#include "qelcore/StringConversion.h"

namespace BE {
namespace {

using qelcore::classref::Query;
using qelcore::utility::HashValueMixerState;
using qelcore::utility::UpdateHashState;
using qelmediatypes::TickTime;

// Nested sequences deeper than this are not mixed (a sequence that contains itself).
constexpr int kMaxNesting = 32;

// Declared ahead because the recursion is mutual: placing an item that holds a nested sequence
// places and hashes that sequence's group, which places its items in turn.
std::vector<PlacedAudio> PlaceGroup(const InterfaceRef<ITrackGroup>& group, int depth);
void HashGroup(const InterfaceRef<ITrackGroup>& group, HashValueMixerState& state, int depth);

/// How the media of a clip is read: the backend's source of its file, its own audio stream.
PlacedAudio::Reader ReaderOf(const InterfaceRef<IMedia>& media) {
    const auto* impl = dynamic_cast<const model::MediaImpl*>(media.Get());
    if (impl == nullptr || !impl->mediaInfo) return {};
    auto source = ML::detail::GetMediaSource(impl->mediaInfo.Get());
    if (!source) return {};
    const size_t stream = impl->audioStreamIndex;
    // The closure holds its own reference to the source, so a placement can be read after the
    // media reference used here is gone.
    return [source, stream](int64_t start, uint64_t frames, float* const* buffers, size_t channels) {
        return source->ReadAudio(stream, start, frames, buffers, channels);
    };
}

/// A nested sequence read as media: its own placements mixed at its own rate.
PlacedAudio::Reader NestedReader(std::vector<PlacedAudio> placed, qelmediatypes::FrameRate rate, TickTime duration,
                                 size_t channels) {
    // Shared, so that copies of the returned function use one list instead of duplicating the
    // nested placements.
    auto shared = std::make_shared<const std::vector<PlacedAudio>>(std::move(placed));
    // A rate is the length of one frame in ticks, so adding one frame less a tick rounds up to
    // whole frames. With 10 ticks per frame, a duration of 25 gives (25 + 10 - 1) / 10 = 3 frames.
    const int64_t length = (duration + rate - TickTime(1)).ToFrame64(rate);
    return [shared, rate, length, channels](int64_t start, uint64_t frames, float* const* buffers, size_t count) {
        // A read that starts outside the sequence yields no frames; one that runs past the end is
        // shortened below, and the count returned tells the caller so.
        if (start < 0 || start >= length) return uint64_t(0);
        const uint32_t n = uint32_t(std::min<uint64_t>({frames, uint64_t(length - start), 0xFFFFFFFFu}));
        std::vector<bool> touched(count, false);
        // The mixer adds to the buffers, so they must arrive zeroed, as MixOne prepares them. The
        // touched flags are dropped here, since silence inside the sequence still counts as frames
        // read.
        MixPlacedAudio(*shared, TickTime::FromFrames(start, rate), rate, n, buffers,
                       uint32_t(std::min(count, channels)), touched);
        return uint64_t(n);
    };
}

/// The item's volume: its intrinsic volume level (stored as gain / 10^0.75) as a gain.
float VolumeGain(const InterfaceRef<ITrackItem>& item) {
    auto volume = AudioFilterUtilities::GetTrackItemVolumeComponent(item, false);
    // A missing or bypassed volume component, or one without a second parameter, leaves the clip
    // at unity gain.
    if (!volume || volume->IsBypassed() || volume->GetParamCount() < 2) return 1.0f;
    auto level = volume->GetParamAt(1);
    MF::Keyframe<float> key;
    if (!level || !level->GetStaticValue(key)) return 1.0f;
    // The factor is about 5.623, so a stored level of 0.1778 comes out near a gain of 1, and a
    // stored 1.0 is 15 dB above it. Only the static value is used; keyframes are not consulted.
    return float(double(key.value) * std::pow(10.0, 0.75));
}

/// The media as the back end knows it: its path and stream, and the size and modification
/// time of the file it was opened from, so a file replaced at the same path hashes anew.
qelcore::utility::Guid HashOfMedia(const InterfaceRef<IMedia>& media, uint64_t stream) {
    HashValueMixerState state;
    const UTF16String path = media->GetPath();
    // The length is given in bytes, two for each UTF-16 unit.
    UpdateHashState(state, path.data(), path.size() * sizeof(char16_t));
    UpdateHashState(state, stream);
    const auto stamp = ML::detail::GetMediaFileStamp(media->GetMediaInfo().Get());
    UpdateHashState(state, stamp.size);
    UpdateHashState(state, stamp.modified);
    return qelcore::utility::GetHashResult(state);
}

/// The audio of one clip track item, routed by its track's output assignment. Answers
/// whether it can be read; what it is made of is filled in either way (for the hash).
bool PlaceItem(const InterfaceRef<ITrackItem>& item, const std::map<uint32_t, std::set<uint32_t>>& assignment,
               PlacedAudio& placed, int depth) {
    auto clipItem = Query<IClipTrackItem>(item);
    // A disabled item leaves before its times are filled in, whereas the failures after the times
    // are set still describe the item to the hash.
    if (!clipItem || !clipItem->IsEnabled()) return false;
    auto child = clipItem->GetChildClip();
    auto clip = child ? child->GetClip() : InterfaceRef<IClip>();
    auto audioClip = Query<IAudioClip>(clip);
    if (!audioClip) return false;
    placed.start = item->GetStart();
    placed.end = item->GetEnd();
    placed.inPoint = clip->GetInPoint();
    placed.gain = audioClip->GetGain() * VolumeGain(item);
    auto content = clip->GetContent();
    auto mediaContent = Query<IMediaContent>(content);
    auto sequenceContent = Query<ISequenceContent>(content);
    if (auto media = mediaContent ? mediaContent->GetMedia() : InterfaceRef<IMedia>()) {
        const auto* impl = dynamic_cast<const model::MediaImpl*>(media.Get());
        // Set before the stream is looked up, so media without a usable audio stream still
        // contributes its identity to the hash.
        placed.contentHash = HashOfMedia(media, impl ? impl->audioStreamIndex : 0);
        auto stream = Query<IAudioStream>(media->GetStream(kMediaType_Audio));
        if (!stream) return false;
        placed.mediaRate = stream->GetAudioFrameRate();
        placed.mediaChannels = stream->GetChannelLayout().size();
        placed.read = ReaderOf(media);
    } else if (auto nested = sequenceContent ? sequenceContent->GetSequence() : InterfaceRef<ISequence>()) {
        auto group = nested->GetTrackGroup(kMediaType_Audio);
        auto audio = Query<IAudioTrackGroup>(group);
        // This check ends the recursion for a sequence that contains itself: the item at the limit
        // gets no reader, so the mix leaves it out.
        if (!audio || depth >= kMaxNesting) return false;
        HashValueMixerState state;
        HashGroup(group, state, depth + 1);
        placed.contentHash = qelcore::utility::GetHashResult(state);
        placed.mediaRate = audio->GetFrameRate();
        placed.mediaChannels = audio->GetChannelLayout().size();
        // The nested placements are gathered now, so this reader keeps playing the arrangement
        // found here even if the nested sequence is edited later.
        placed.read = NestedReader(PlaceGroup(group, depth + 1), placed.mediaRate, nested->GetDuration(),
                                   placed.mediaChannels);
    } else {
        return false;
    }
    // The clip's routing picks the media channel of each clip channel (one media channel may
    // feed several); the track's output assignment then places clip channels on the outputs.
    for (uint32_t c = 0; c < audioClip->GetChannelCount(); ++c) {
        InterfaceRef<IContent> source;
        uint64_t sourceChannel = IAudioClip::kUnroutedChannel;
        // The channel starts out as unrouted, so a call that leaves it alone adds no route.
        audioClip->GetChannelSource(c, source, sourceChannel);
        if (sourceChannel >= placed.mediaChannels) continue;  // unrouted, or not in this media
        const auto media = uint32_t(sourceChannel);
        auto it = assignment.find(c);
        // A clip channel without an entry goes to the output of the same number. With an entry it
        // goes to each listed output: clip channel 1 fed by media channel 0 and assigned to {0, 1}
        // gives the routes (0, 0) and (0, 1). An empty set silences the channel.
        if (it == assignment.end()) {
            placed.routes.emplace_back(media, c);
            continue;
        }
        for (uint32_t out : it->second) placed.routes.emplace_back(media, out);
    }
    return bool(placed.read);
}

/// Every clip track item of the group's unmuted tracks; `all` keeps the unreadable ones too.
std::vector<PlacedAudio> PlaceGroup(const InterfaceRef<ITrackGroup>& group, int depth, bool all) {
    std::vector<PlacedAudio> result;
    if (!group) return result;
    for (const auto& track : group->GetTracks()) {
        auto clipTrack = Query<IClipTrack>(track);
        auto audioTrack = Query<IAudioTrack>(track);
        if (!clipTrack || !audioTrack || track->IsMuted()) continue;
        const auto assignment = audioTrack->GetOutputAssignment();
        for (const auto& item : clipTrack->GetTrackItems()) {
            PlacedAudio placed;
            // With `all`, an unreadable item is kept only if its filled-in times span something.
            // Callers that mix pass false and get readable placements alone.
            if (PlaceItem(item, assignment, placed, depth) || (all && placed.end > placed.start))
                result.push_back(std::move(placed));
        }
    }
    return result;
}

std::vector<PlacedAudio> PlaceGroup(const InterfaceRef<ITrackGroup>& group, int depth) {
    return PlaceGroup(group, depth, false);
}

/// A placement's share of a hash: what it plays, never an address or a node id.
void HashPlacement(const PlacedAudio& p, HashValueMixerState& state) {
    UpdateHashState(state, p.start.GetTicks());
    UpdateHashState(state, p.end.GetTicks());
    UpdateHashState(state, p.inPoint.GetTicks());
    UpdateHashState(state, p.mediaRate.GetTicks());
    UpdateHashState(state, uint64_t(p.mediaChannels));
    UpdateHashState(state, p.gain);
    for (const auto& [source, output] : p.routes) {
        UpdateHashState(state, source);
        UpdateHashState(state, output);
    }
    // The read function cannot be hashed, so the content hash stands for whatever it would
    // deliver.
    UpdateHashState(state, p.contentHash);
}

void HashGroup(const InterfaceRef<ITrackGroup>& group, HashValueMixerState& state, int depth) {
    auto audio = Query<IAudioTrackGroup>(group);
    if (!audio) return;
    UpdateHashState(state, uint64_t(audio->GetChannelLayout().size()));
    UpdateHashState(state, audio->GetFrameRate().GetTicks());
    // Unreadable clips are included, so a clip whose media cannot be read still influences the
    // result. Items on muted tracks are left out, as they are from the mix.
    for (const auto& p : PlaceGroup(group, depth, true)) HashPlacement(p, state);
}

class SequenceAudioRenderable : public IAudioRenderable {
public:
    // The group must offer IAudioTrackGroup, because the getters use audio_ without a check;
    // GetSequenceRenderable tests this before it creates the object.
    explicit SequenceAudioRenderable(InterfaceRef<ITrackGroup> group)
        : group_(std::move(group)), audio_(Query<IAudioTrackGroup>(group_)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IAudioRenderable>(this, iid);
    }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override { return audio_->GetChannelLayout(); }
    qelmediatypes::FrameRate GetFrameRate() const override { return audio_->GetFrameRate(); }
    TickTime GetDuration() const override { return audio_->GetDuration(); }
    // Placements are rebuilt on each call, so a later call sees edits made in between, while lists
    // already handed out stay as they were.
    std::vector<PlacedAudio> GetPlacedAudio() const override { return PlaceGroup(group_, 0); }
    void HashAudioRender(HashValueMixerState& state, bool) const override { HashGroup(group_, state, 0); }

private:
    // Must stay declared before audio_: members are initialised in this order, and audio_ is
    // queried from group_ after the parameter has been moved from.
    InterfaceRef<ITrackGroup> group_;
    InterfaceRef<IAudioTrackGroup> audio_;
};

/// The media sample frame under timeline time `t` of a placed clip.
int64_t MediaFrameAt(const PlacedAudio& p, TickTime t) { return (p.inPoint + (t - p.start)).ToFrame64(p.mediaRate); }

// Adds one placement to the block that starts at `position`. It works out which output frames the
// clip covers, reads the matching span of media once, then adds it along each route with the
// clip's gain.
void MixOne(const PlacedAudio& p, TickTime position, TickTime rate, uint32_t frames, float* const* out,
            uint32_t outChannels, std::vector<bool>& touched) {
    if (!p.read || p.mediaChannels == 0 || p.mediaRate.GetTicks() <= 0 || p.end <= p.start) return;
    const TickTime blockEnd = TickTime::FromFrames(frames, rate) + position;
    if (p.end <= position || p.start >= blockEnd) return;
    // Output frames whose time lies in [start, end).
    const int64_t first = std::max<int64_t>(0, (p.start - position + rate - TickTime(1)).ToFrame64(rate));
    // Both bounds round up. With position 0, 10 ticks per frame and a clip from 25 to 45, first is
    // 34 / 10 = 3 and last is 54 / 10 = 5, so frames 3 and 4 (times 30 and 40) are mixed.
    const int64_t last = std::min<int64_t>(frames, (p.end - position + rate - TickTime(1)).ToFrame64(rate));
    if (first >= last) return;
    const int64_t mediaFirst = MediaFrameAt(p, position + TickTime::FromFrames(first, rate));
    // `last` is exclusive, so the final frame mixed is last - 1; the span below is inclusive at
    // both ends, hence its + 1.
    const int64_t mediaLast = MediaFrameAt(p, position + TickTime::FromFrames(last - 1, rate));
    if (mediaLast < mediaFirst) return;
    const uint64_t span = uint64_t(mediaLast - mediaFirst + 1);
    // Zero filling matters for nested sequences, whose reader adds into these buffers instead of
    // overwriting them.
    std::vector<std::vector<float>> media(p.mediaChannels, std::vector<float>(span, 0.0f));
    std::vector<float*> pointers;
    for (auto& channel : media) pointers.push_back(channel.data());
    const uint64_t got = p.read(mediaFirst, span, pointers.data(), p.mediaChannels);
    // At equal rates, media frames advance one for one with output frames, so the samples can be
    // added by plain index without mapping each time.
    const bool sameRate = p.mediaRate == rate;
    for (const auto& [source, output] : p.routes) {
        if (source >= p.mediaChannels || output >= outChannels) continue;
        const float* in = media[source].data();
        float* dst = out[output];
        if (sameRate) {
            const int64_t n = std::min<int64_t>(last - first, int64_t(got));
            for (int64_t k = 0; k < n; ++k) dst[first + k] += in[k] * p.gain;
        } else {
            // Without interpolation, each output frame takes the media frame under its time. If
            // media frames last 20 ticks and output frames 10, four output frames aligned with the
            // media use media frames 0, 0, 1, 1.
            for (int64_t k = first; k < last; ++k) {
                const uint64_t i = uint64_t(MediaFrameAt(p, position + TickTime::FromFrames(k, rate)) - mediaFirst);
                // Media frames never go backwards as k grows, so after a short read nothing
                // further can be available.
                if (i >= got) break;
                dst[k] += in[i] * p.gain;
            }
        }
        // An output that stays unmarked had nothing added to it by this placement; a marked one
        // may still hold silence.
        if (got > 0) touched[output] = true;
    }
}

}  // namespace

// The mix is added to what `out` already holds, so the caller clears the buffers first. Flags in
// `touched` are only ever set here, which lets them accumulate over several calls.
void MixPlacedAudio(const std::vector<PlacedAudio>& placed, TickTime position, qelmediatypes::FrameRate rate,
                    uint32_t frames, float* const* out, uint32_t outChannels, std::vector<bool>& touched) {
    if (touched.size() < outChannels) touched.resize(outChannels, false);
    for (const auto& p : placed) MixOne(p, position, rate, frames, out, outChannels, touched);
}

// Hashes an item apart from its track: the empty assignment sends clip channel c to output c, so
// neither the track's routing nor its mute state counts. The result of PlaceItem is ignored
// because an unreadable item is hashed as well, and a null item hashes a default placement.
void HashTrackItemAudio(const InterfaceRef<ITrackItem>& item, HashValueMixerState& state) {
    PlacedAudio placed;
    if (item) PlaceItem(item, {}, placed, 0);
    HashPlacement(placed, state);
}

namespace model {
std::vector<PlacedAudio> PlaceGroupAudio(const InterfaceRef<ITrackGroup>& group) { return PlaceGroup(group, 0); }
void HashGroupAudio(const InterfaceRef<ITrackGroup>& group, HashValueMixerState& state) { HashGroup(group, state, 0); }
}  // namespace model

InterfaceRef<UnknownBase> GetSequenceRenderable(const InterfaceRef<ISequence>& sequence, int32_t mediaType) {
    if (!sequence || mediaType != kMediaType_Audio) return {};
    auto group = sequence->GetTrackGroup(kMediaType_Audio);
    // Refusing other groups here is what lets the renderable use its audio interface unchecked.
    if (!group || !Query<IAudioTrackGroup>(group)) return {};
    return InterfaceRef<UnknownBase>::FromObject(qelcore::classref::RefTo<IAudioRenderable>(
        qelcore::classref::MakeObject<SequenceAudioRenderable>(std::move(group))));
}

}  // namespace BE

#include "be/AudioRenderable.h"

#include "be/MediaInfo.h"
#include "be/Sequence.h"
#include "be/model/SequenceModel.h"
#include "ml/MediaBackend.h"

namespace BE {
namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

/// How the media of a clip is read: the backend's source of its file, its own audio stream.
PlacedAudio::Reader ReaderOf(const InterfaceRef<IMedia>& media) {
    const auto* impl = dynamic_cast<const model::MediaImpl*>(media.Get());
    if (impl == nullptr || !impl->mediaInfo) return {};
    auto source = ML::detail::GetMediaSource(impl->mediaInfo.Get());
    if (!source) return {};
    const size_t stream = impl->audioStreamIndex;
    return [source, stream](int64_t start, uint64_t frames, float* const* buffers, size_t channels) {
        return source->ReadAudio(stream, start, frames, buffers, channels);
    };
}

/// The audio of one clip track item, routed by its track's output assignment.
bool PlaceItem(const InterfaceRef<ITrackItem>& item, const std::map<uint32_t, std::set<uint32_t>>& assignment,
               PlacedAudio& placed) {
    auto clipItem = Query<IClipTrackItem>(item);
    if (!clipItem || !clipItem->IsEnabled()) return false;
    auto child = clipItem->GetChildClip();
    auto clip = child ? child->GetClip() : InterfaceRef<IClip>();
    auto audioClip = Query<IAudioClip>(clip);
    auto content = clip ? Query<IMediaContent>(clip->GetContent()) : InterfaceRef<IMediaContent>();
    auto media = content ? content->GetMedia() : InterfaceRef<IMedia>();
    auto stream =
        media ? Query<IAudioStream>(media->GetStream(kMediaType_Audio)) : InterfaceRef<IAudioStream>();
    if (!audioClip || !stream) return false;
    placed.start = item->GetStart();
    placed.end = item->GetEnd();
    placed.inPoint = clip->GetInPoint();
    placed.mediaRate = stream->GetAudioFrameRate();
    placed.mediaChannels = stream->GetChannelLayout().size();
    placed.gain = audioClip->GetGain();
    placed.read = ReaderOf(media);
    for (uint32_t c = 0; c < placed.mediaChannels; ++c) {
        auto it = assignment.find(c);
        if (it == assignment.end()) {
            placed.routes.emplace_back(c, c);
            continue;
        }
        for (uint32_t out : it->second) placed.routes.emplace_back(c, out);
    }
    return bool(placed.read);
}

class SequenceAudioRenderable : public IAudioRenderable {
public:
    explicit SequenceAudioRenderable(InterfaceRef<ITrackGroup> group)
        : group_(std::move(group)), audio_(Query<IAudioTrackGroup>(group_)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IAudioRenderable>(this, iid);
    }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override { return audio_->GetChannelLayout(); }
    qelmediatypes::FrameRate GetFrameRate() const override { return audio_->GetFrameRate(); }
    TickTime GetDuration() const override { return audio_->GetDuration(); }
    std::vector<PlacedAudio> GetPlacedAudio() const override {
        std::vector<PlacedAudio> result;
        for (const auto& track : group_->GetTracks()) {
            auto clipTrack = Query<IClipTrack>(track);
            auto audioTrack = Query<IAudioTrack>(track);
            if (!clipTrack || !audioTrack || track->IsMuted()) continue;
            const auto assignment = audioTrack->GetOutputAssignment();
            for (const auto& item : clipTrack->GetTrackItems()) {
                PlacedAudio placed;
                if (PlaceItem(item, assignment, placed)) result.push_back(std::move(placed));
            }
        }
        return result;
    }

private:
    InterfaceRef<ITrackGroup> group_;
    InterfaceRef<IAudioTrackGroup> audio_;
};

}  // namespace

InterfaceRef<UnknownBase> GetSequenceRenderable(const InterfaceRef<ISequence>& sequence, int32_t mediaType) {
    if (!sequence || mediaType != kMediaType_Audio) return {};
    auto group = sequence->GetTrackGroup(kMediaType_Audio);
    if (!group || !Query<IAudioTrackGroup>(group)) return {};
    return InterfaceRef<UnknownBase>::FromObject(qelcore::classref::RefTo<IAudioRenderable>(
        qelcore::classref::MakeObject<SequenceAudioRenderable>(std::move(group))));
}

}  // namespace BE

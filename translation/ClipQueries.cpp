#include "translation/ClipQueries.h"

#include <set>

#include "be/AudioRenderable.h"
#include "rendering/SyntheticClipMedia.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

InterfaceRef<BE::IChildClip> ChildClipOf(const InterfaceRef<BE::ITrackItem>& item) {
    auto clipItem = Query<BE::IClipTrackItem>(item);
    return clipItem.IsEmpty() ? InterfaceRef<BE::IChildClip>() : clipItem->GetChildClip();
}

bool HasFrameRate(const TranslationContext& context) {
    return context.ticksPerFrame > 0 && context.ticksPerFrame != TickTime::kUnsetTicks;
}

bool SameObject(const InterfaceRef<BE::IContent>& a, const InterfaceRef<BE::IContent>& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.GetShared() == b.GetShared();
}

/// The source channel counted over the master clip's audio clips: the first audio clip whose
/// content is the source's adds its position.
uint64_t InMasterClipNumbering(const InterfaceRef<BE::IMasterClip>& masterClip,
                               const InterfaceRef<BE::IContent>& source, uint64_t index) {
    if (source.IsEmpty()) return index;
    const size_t count = masterClip->GetClipCount(BE::kMediaType_Audio);
    for (size_t u = 0; u < count; ++u) {
        auto clip = masterClip->GetClip(BE::kMediaType_Audio, u);
        if (!clip.IsEmpty() && SameObject(clip->GetContent(), source)) return index + u;
    }
    return index;
}

}  // namespace

InterfaceRef<BE::IClip> GetClip(const InterfaceRef<BE::ITrackItem>& item) {
    auto childClip = ChildClipOf(item);
    return childClip.IsEmpty() ? InterfaceRef<BE::IClip>() : childClip->GetClip();
}

UTF16String GetClipName(const InterfaceRef<BE::ITrackItem>& item) {
    auto childClip = ChildClipOf(item);
    return childClip.IsEmpty() ? UTF16String() : childClip->GetName();
}

bool IsNestedSequence(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IContent> content;
    return GetTrackItemContent(item, content) && !Query<BE::ISequenceContent>(content).IsEmpty();
}

bool QueryClipContentFlag(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IContent> content;
    return GetTrackItemContent(item, content) && content->GetContentFlag();
}

bool GetTrackItemMediaPath(const InterfaceRef<BE::ITrackItem>& item, UTF16String& path) {
    if (item.IsEmpty() || IsNestedSequence(item) || IsSyntheticClipMedia(item)) return false;
    InterfaceRef<BE::IMedia> media;
    if (!GetTrackItemMedia(item, media)) return false;
    path = media->GetPath();
    return !path.empty();
}

bool IsFileBasedClip(const InterfaceRef<BE::ITrackItem>& item) {
    UTF16String path;
    return GetTrackItemMediaPath(item, path);
}

bool HasTimeRemapping(const InterfaceRef<BE::ITrackItem>& item) {
    auto clip = GetClip(item);
    if (clip.IsEmpty()) return false;
    auto remapping = clip->GetTimeRemapping();
    return !remapping.IsEmpty() && !remapping->IsPlain();
}

ChannelRouting GetClipChannelRouting(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<ReadTranslationContext>& context) {
    ChannelRouting routing;
    if (item.IsEmpty() || Query<BE::IClipTrackItem>(item).IsEmpty()) return routing;
    auto masterClip = BE::TrackItemUtils::GetMasterClip(item);
    auto audioClip = Query<BE::IAudioClip>(GetClip(item));
    if (masterClip.IsEmpty() || audioClip.IsEmpty()) return routing;

    const bool identity =
        context && (IsZQTProject(context->project) || context->renderedFiles.count(item) != 0);
    const uint32_t channels = audioClip->GetChannelCount();
    for (uint32_t c = 0; c < channels; ++c) {
        if (identity) {
            routing[c] = c;
            continue;
        }
        InterfaceRef<BE::IContent> source;
        uint64_t index = BE::IAudioClip::kUnroutedChannel;
        audioClip->GetChannelSource(c, source, index);
        if (index == BE::IAudioClip::kUnroutedChannel) continue;
        routing[c] = static_cast<uint32_t>(InMasterClipNumbering(masterClip, source, index));
    }
    return routing;
}

bool HasUniqueChannelRouting(const InterfaceRef<BE::ITrackItem>& item,
                             const boost::intrusive_ptr<ReadTranslationContext>& context) {
    std::set<uint32_t> sources;
    for (const auto& [output, source] : GetClipChannelRouting(item, context))
        if (!sources.insert(source).second) return false;
    return true;
}

bool RoutingUsesAnyChannel(const std::vector<uint32_t>& channels, const ChannelRouting& routing) {
    for (uint32_t channel : channels)
        if (routing.count(channel)) return true;
    return false;
}

qelmediatypes::FrameRate GetTrackItemFrameRate(const InterfaceRef<BE::ITrackItem>& item,
                                               const boost::intrusive_ptr<TranslationContext>& context) {
    if (item.IsEmpty()) return qelmediatypes::kTime_Unset;
    if (auto clip = GetClip(item); !clip.IsEmpty()) return clip->GetFrameRate();
    // A transition has no clip of its own: its edges lie on the sequence's sample frames.
    if (item->GetType() == BE::kTrackItemType_Transition && context) return TickTime(context->ticksPerFrame);
    auto clipLess = Query<BE::IClipLessRenderableItem>(item);
    if (!clipLess.IsEmpty() && !Query<BE::IAudioRenderable>(clipLess).IsEmpty() && context)
        return TickTime(context->ticksPerFrame);
    return qelmediatypes::kTime_Unset;
}

int64_t TicksToTrackItemFrames(TickTime ticks, const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<TranslationContext>& context) {
    if (item.IsEmpty() || !context || !HasFrameRate(*context)) return 0;
    const auto rate = GetTrackItemFrameRate(item, context);
    if (item->GetMediaType() == BE::kMediaType_Video && !rate.IsUnset())
        return ticks.ToFrame64(TickTime(context->ticksPerFrame));
    return ticks.ToFrame64(rate);
}

int64_t GetTrackItemStartFrames(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<TranslationContext>& context) {
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetStart(), item, context);
}

int64_t GetTrackItemEndFrames(const InterfaceRef<BE::ITrackItem>& item,
                              const boost::intrusive_ptr<TranslationContext>& context) {
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetEnd(), item, context);
}

int64_t GetTrackItemDurationFrames(const InterfaceRef<BE::ITrackItem>& item,
                                   const boost::intrusive_ptr<TranslationContext>& context) {
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetEnd() - item->GetStart(), item, context);
}

int64_t GetClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                             const boost::intrusive_ptr<TranslationContext>& context) {
    auto clip = GetClip(item);
    return clip.IsEmpty() ? 0 : TicksToTrackItemFrames(clip->GetInPoint(), item, context);
}

int64_t GetSessionClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                    const boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (context) {
        if (auto rendered = context->renderedInPoints.find(item); rendered != context->renderedInPoints.end())
            return TicksToTrackItemFrames(rendered->second, item, context);
    }
    return GetClipInPointFrames(item, context);
}

int64_t GetClipContentOutPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<TranslationContext>& context) {
    auto clip = GetClip(item);
    return clip.IsEmpty() ? 0 : TicksToTrackItemFrames(clip->GetMediaEnd(), item, context);
}

}  // namespace tbs::project

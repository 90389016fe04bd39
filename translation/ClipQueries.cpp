/*
 * Answers what a track item plays and where it lies, by following the links from item to clip
 * item, child clip, clip and content. The work sits in helpers that take links already resolved;
 * the single queries resolve them afresh for one answer, while the facts functions resolve them
 * once and fill a whole record. A ClipFactsBasis passed from item to item holds the project-wide
 * answers and remembers the last media and the last source position, so it has to be made before a
 * walk and kept through it. Routing and in points also depend on what the context records as
 * rendered, so facts taken before rendering can differ from later ones.
 */
#include "translation/ClipQueries.h"

#include <algorithm>
#include <optional>
#include <set>

#include <boost/container/small_vector.hpp>

#include "be/AudioRenderable.h"
#include "rendering/SyntheticClipMedia.h"
#include "translation/BackendAccess.h"
#include "translation/ClipLabelColors.h"
#include "translation/FadeTranslation.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

InterfaceRef<BE::IChildClip> ChildClipOf(const InterfaceRef<BE::ITrackItem>& item) {
    auto clipItem = Query<BE::IClipTrackItem>(item);
    return clipItem.IsEmpty() ? InterfaceRef<BE::IChildClip>() : clipItem->GetChildClip();
}

bool HasFrameRate(const TranslationContext& context) {
    // Both conditions are needed because the value becomes the unit that times are counted in:
    // zero, a negative length and the unset marker all mean no rate.
    return context.ticksPerFrame > 0 && context.ticksPerFrame != TickTime::kUnsetTicks;
}

bool SameObject(const InterfaceRef<BE::IContent>& a, const InterfaceRef<BE::IContent>& b) {
    // Two empty references do not count as the same object, so an audio clip without content is
    // never taken for the source.
    return !a.IsEmpty() && !b.IsEmpty() && a.GetShared() == b.GetShared();
}

/// The position of the master clip's first audio clip whose content is the source; none
/// when no audio clip plays it.
std::optional<size_t> SourcePosition(const InterfaceRef<BE::IMasterClip>& masterClip,
                                     const InterfaceRef<BE::IContent>& source) {
    const size_t count = masterClip->GetClipCount(BE::kMediaType_Audio);
    for (size_t u = 0; u < count; ++u) {
        auto clip = masterClip->GetClip(BE::kMediaType_Audio, u);
        // The first match ends the search: if clips 1 and 3 both play the source, the answer is 1.
        // Empty clips are skipped but still take up a position.
        if (!clip.IsEmpty() && SameObject(clip->GetContent(), source)) return u;
    }
    return std::nullopt;
}

/// The source channel counted over the master clip's audio clips: the first audio clip whose
/// content is the source's adds its position.
uint64_t InMasterClipNumbering(const InterfaceRef<BE::IMasterClip>& masterClip,
                               const InterfaceRef<BE::IContent>& source, uint64_t index) {
    if (source.IsEmpty()) return index;
    // Channel 0 of a source played by the audio clip at position 2 becomes 0 + 2 = 2. A source
    // that no audio clip plays adds 0 and keeps its own channel number.
    return index + SourcePosition(masterClip, source).value_or(0);
}

/// GetTrackItemFrameRate once the item's clip is known.
qelmediatypes::FrameRate FrameRateOf(const InterfaceRef<BE::ITrackItem>& item, const InterfaceRef<BE::IClip>& clip,
                                     const boost::intrusive_ptr<TranslationContext>& context) {
    if (item.IsEmpty()) return qelmediatypes::kTime_Unset;
    // The clip's own rate has precedence, even if it is unset; the context's frame length is
    // considered only for items without a clip.
    if (!clip.IsEmpty()) return clip->GetFrameRate();
    // A transition has no clip of its own: its edges lie on the sequence's sample frames.
    if (item->GetType() == BE::kTrackItemType_Transition && context) return TickTime(context->ticksPerFrame);
    auto clipLess = Query<BE::IClipLessRenderableItem>(item);
    // Being clip-less is not enough: the item must also be audio renderable, or its rate stays
    // unset.
    if (!clipLess.IsEmpty() && !Query<BE::IAudioRenderable>(clipLess).IsEmpty() && context)
        return TickTime(context->ticksPerFrame);
    return qelmediatypes::kTime_Unset;
}

/// The frame length TicksToTrackItemFrames counts in, once the item's rate is known; false
/// when it answers 0 for every time.
bool FrameUnitOf(const InterfaceRef<BE::ITrackItem>& item, qelmediatypes::FrameRate rate,
                 const boost::intrusive_ptr<TranslationContext>& context, TickTime& unit) {
    if (item.IsEmpty() || !context || !HasFrameRate(*context)) return false;
    const bool video = item->GetMediaType() == BE::kMediaType_Video;
    // An audio item without a rate (a loaded clip may have none) still lies on the sequence's
    // sample frames: counting at the unset rate would put every one of its times at frame 0.
    unit = (video && !rate.IsUnset()) || (!video && rate.IsUnset()) ? TickTime(context->ticksPerFrame) : rate;
    return true;
}

/// The content's media; empty for a nested sequence or content without media.
InterfaceRef<BE::IMedia> MediaOf(const InterfaceRef<BE::IContent>& content) {
    // The sequence test comes first, so nested sequences answer no media whatever else their
    // content supports.
    if (content.IsEmpty() || !Query<BE::ISequenceContent>(content).IsEmpty()) return {};
    auto mediaContent = Query<BE::IMediaContent>(content);
    return mediaContent.IsEmpty() ? InterfaceRef<BE::IMedia>() : mediaContent->GetMedia();
}

/// GetTrackItemMediaPath once the item's content is known.
bool MediaPathOf(const InterfaceRef<BE::IContent>& content, UTF16String& path) {
    const auto media = MediaOf(content);
    if (media.IsEmpty()) return false;
    // Read into a local first, so that the caller's path stays untouched when the media turns out
    // to be synthetic.
    UTF16String found = media->GetPath();
    if (IsSyntheticMediaPath(found, {})) return false;
    path = std::move(found);
    return !path.empty();
}

/// MediaPathOf, asking the media only when it is not the one met last.
bool MediaPathOf(const InterfaceRef<BE::IContent>& content, ClipFactsBasis& basis, UTF16String& path) {
    const auto media = MediaOf(content);
    if (media.IsEmpty()) return false;
    // A new basis has no last media, so the first item with media always takes this branch. The
    // three fields are replaced together because the path and the synthetic verdict are only valid
    // for that media.
    if (basis.lastMedia.GetObject() != media.GetObject()) {
        basis.lastMedia = media;
        basis.lastMediaPath = media->GetPath();
        basis.lastMediaSynthetic = IsSyntheticMediaPath(basis.lastMediaPath, basis.importers);
    }
    if (basis.lastMediaSynthetic) return false;
    path = basis.lastMediaPath;
    return !path.empty();
}

/// InMasterClipNumbering, searching the master clip only for a source not met last.
uint64_t InMasterClipNumbering(const InterfaceRef<BE::IMasterClip>& masterClip,
                               const InterfaceRef<BE::IContent>& source, uint64_t index, ClipFactsBasis& basis) {
    if (source.IsEmpty()) return index;
    // A position counts within one master clip, so the remembered one holds only while both master
    // clip and source are unchanged. The source is not empty here, so a new basis never matches by
    // accident.
    if (basis.lastMasterClip.GetObject() != masterClip.GetObject() ||
        basis.lastSource.GetObject() != source.GetObject()) {
        basis.lastMasterClip = masterClip;
        basis.lastSource = source;
        // A failed search is remembered too, as an empty position, so a source that no audio clip
        // plays is not searched for again with each channel.
        basis.lastSourcePosition = SourcePosition(masterClip, source);
    }
    return index + basis.lastSourcePosition.value_or(0);
}

/// Calls `visit(output, source)` for each routed channel of the clip in rising output order,
/// as GetClipChannelRouting counts them, once the item's clip item and clip are known.
template <typename Numbering, typename Visit>
void ForEachRoute(const InterfaceRef<BE::ITrackItem>& item, const InterfaceRef<BE::IClipTrackItem>& clipItem,
                  const InterfaceRef<BE::IClip>& clip, const boost::intrusive_ptr<ReadTranslationContext>& context,
                  bool nativeImporterProject, Numbering&& numbering, Visit&& visit) {
    if (item.IsEmpty() || clipItem.IsEmpty()) return;
    auto masterClip = BE::TrackItemUtils::GetMasterClip(item);
    auto audioClip = Query<BE::IAudioClip>(clip);
    // Without a master clip or an audio clip nothing is visited, which leaves callers with an
    // empty routing rather than an error.
    if (masterClip.IsEmpty() || audioClip.IsEmpty()) return;

    // Membership in renderedFiles is looked up at the time of the call: once an item has been
    // entered there, its routing switches from the clip's sources to the identity.
    const bool identity = context && (nativeImporterProject || context->renderedFiles.count(item) != 0);
    const uint32_t channels = audioClip->GetChannelCount();
    for (uint32_t c = 0; c < channels; ++c) {
        if (identity) {
            visit(c, c);
            continue;
        }
        InterfaceRef<BE::IContent> source;
        // Starts as unrouted, so a channel for which no source index is filled in is skipped
        // below.
        uint64_t index = BE::IAudioClip::kUnroutedChannel;
        audioClip->GetChannelSource(c, source, index);
        // Output numbers keep their gaps: with three channels of which channel 1 is unrouted, only
        // the outputs 0 and 2 are visited.
        if (index == BE::IAudioClip::kUnroutedChannel) continue;
        visit(c, static_cast<uint32_t>(numbering(masterClip, source, index)));
    }
}

template <typename Numbering>
ChannelRouting RoutingOf(const InterfaceRef<BE::ITrackItem>& item, const InterfaceRef<BE::IClipTrackItem>& clipItem,
                         const InterfaceRef<BE::IClip>& clip, const boost::intrusive_ptr<ReadTranslationContext>& context,
                         bool nativeImporterProject, Numbering&& numbering) {
    // Keyed by output, so two outputs may carry the same source; finding such doubles is left to
    // the uniqueness checks.
    ChannelRouting routing;
    // Outputs come in rising order: each entry goes at the end.
    ForEachRoute(item, clipItem, clip, context, nativeImporterProject, numbering,
                 [&](uint32_t output, uint32_t source) { routing.emplace_hint(routing.end(), output, source); });
    return routing;
}

/// The numbering of InMasterClipNumbering, searching afresh or through the step's basis.
constexpr auto kPlainNumbering = [](const InterfaceRef<BE::IMasterClip>& masterClip,
                                    const InterfaceRef<BE::IContent>& source,
                                    uint64_t index) { return InMasterClipNumbering(masterClip, source, index); };
auto NumberingThrough(ClipFactsBasis& basis) {
    // The basis is captured by reference: it must outlive the returned function, and each call may
    // update its last source position.
    return [&basis](const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::IContent>& source,
                    uint64_t index) { return InMasterClipNumbering(masterClip, source, index, basis); };
}

/// The links from an item to its clip's content; empty from the first one missing.
struct ItemLinks {
    InterfaceRef<BE::IClipTrackItem> clipItem;
    InterfaceRef<BE::IChildClip> childClip;
    InterfaceRef<BE::IClip> clip;
    InterfaceRef<BE::IContent> content;
};

ItemLinks LinksOf(const InterfaceRef<BE::ITrackItem>& item) {
    ItemLinks links;
    if (item.IsEmpty()) return links;
    links.clipItem = Query<BE::IClipTrackItem>(item);
    // Each step asks only a link that was found, so the first missing one leaves all later fields
    // empty.
    if (!links.clipItem.IsEmpty()) links.childClip = links.clipItem->GetChildClip();
    if (!links.childClip.IsEmpty()) links.clip = links.childClip->GetClip();
    if (!links.clip.IsEmpty()) links.content = links.clip->GetContent();
    return links;
}

}  // namespace

ClipFactsBasis GetClipFactsBasis(const boost::intrusive_ptr<ReadTranslationContext>& context) {
    ClipFactsBasis basis;
    // A missing context is allowed: both project switches then stay false, while the importer
    // registry is fetched regardless.
    basis.nativeImporterProject = context && IsZQTProject(context->project);
    basis.labelsOfProjectItems = context && UseProjectItemOrMasterClipProperties(context->project);
    basis.importers = GetImporterRegistry();
    return basis;
}

ClipItemFacts GetClipItemFacts(const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<ReadTranslationContext>& context) {
    // The basis lives for this one item only, so nothing is remembered between calls; a walk over
    // many items should use the overload that takes a basis.
    auto basis = GetClipFactsBasis(context);
    return GetClipItemFacts(item, context, basis);
}

ClipItemFacts GetClipItemFacts(const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               ClipFactsBasis& basis) {
    ClipItemFacts facts;
    facts.item = item;
    // Set before the test for an empty item, so even empty facts carry the project's label switch.
    facts.labelOfProjectItem = basis.labelsOfProjectItems;
    if (item.IsEmpty()) return facts;
    auto links = LinksOf(item);
    facts.clipItem = std::move(links.clipItem);
    facts.childClip = std::move(links.childClip);
    facts.clip = std::move(links.clip);
    const auto& content = links.content;

    facts.frameRate = FrameRateOf(item, facts.clip, context);
    // Needs frameRate from the line above. Without a unit the frame fields all keep 0, and a true
    // answer also proves that the context is there, which the lookup of the rendered in point
    // relies on.
    if (TickTime unit; FrameUnitOf(item, facts.frameRate, context, unit)) {
        const TickTime start = item->GetStart(), end = item->GetEnd();
        facts.startFrames = start.ToFrame64(unit);
        facts.endFrames = end.ToFrame64(unit);
        // Converted from the difference in ticks, so it can differ from endFrames minus
        // startFrames when the edges lie between frames.
        facts.durationFrames = (end - start).ToFrame64(unit);
        if (!facts.clip.IsEmpty()) {
            facts.inPointFrames = facts.clip->GetInPoint().ToFrame64(unit);
            facts.contentOutPointFrames = facts.clip->GetMediaEnd().ToFrame64(unit);
        }
        // Has to follow the clip's own in point, which it replaces for a rendered item. The
        // content out point is left as the clip gives it.
        if (auto rendered = context->renderedInPoints.find(item); rendered != context->renderedInPoints.end())
            facts.inPointFrames = rendered->second.ToFrame64(unit);
    }
    facts.hasMediaPath = MediaPathOf(content, basis, facts.mediaPath);
    facts.routing =
        RoutingOf(item, facts.clipItem, facts.clip, context, basis.nativeImporterProject, NumberingThrough(basis));
    if (!facts.clipItem.IsEmpty()) {
        facts.leadingTransition = GetClipEdgeTransition(facts.clipItem, true);
        facts.trailingTransition = GetClipEdgeTransition(facts.clipItem, false);
    }
    return facts;
}

ClipMediaFacts GetClipMediaFacts(const InterfaceRef<BE::ITrackItem>& item,
                                 const boost::intrusive_ptr<ReadTranslationContext>& context,
                                 ClipFactsBasis& basis) {
    ClipMediaFacts facts;
    auto links = LinksOf(item);
    // An empty item needs no test of its own: its links are empty, no path is found and no route
    // is visited, so uniqueRouting stays true.
    facts.hasMediaPath = MediaPathOf(links.content, basis, facts.mediaPath);
    // The sources seen so far, on the stack for the usual few channels.
    boost::container::small_vector<uint32_t, 8> sources;
    ForEachRoute(item, links.clipItem, links.clip, context, basis.nativeImporterProject, NumberingThrough(basis),
                 [&](uint32_t, uint32_t source) {
                     // With the routes 0 to 2, 1 to 3 and 2 to 2, the third finds source 2 again
                     // and clears the flag. The visitor cannot stop the walk, so the remaining
                     // channels are still visited.
                     if (std::find(sources.begin(), sources.end(), source) != sources.end()) facts.uniqueRouting = false;
                     sources.push_back(source);
                 });
    // Moved out only now, because the walk over the routes above still reads the clip from the
    // links.
    facts.childClip = std::move(links.childClip);
    facts.clip = std::move(links.clip);
    return facts;
}

UTF16String ClipNameOf(const InterfaceRef<BE::IChildClip>& childClip) {
    return childClip.IsEmpty() ? UTF16String() : childClip->GetName();
}

const UTF16String& SessionFilePathOf(const ClipItemFacts& facts, const ReadTranslationContext& context) {
    // A rendered item plays its wave file.
    const auto rendered = context.renderedFiles.find(facts.item);
    // Returns a reference into either the context or the facts, so both must outlive its use; a
    // temporary ClipItemFacts would leave it dangling.
    return rendered != context.renderedFiles.end() ? rendered->second : facts.mediaPath;
}

std::optional<uint32_t> SessionFileIndexOf(const UTF16String& path, const ReadTranslationContext& context) {
    const auto index = context.mediaFileIndices.find(path);
    // A missing path gives an empty optional rather than 0, since 0 is a valid file index.
    return index != context.mediaFileIndices.end() ? std::optional<uint32_t>(index->second) : std::nullopt;
}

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
    // The content is examined only after the lookup has succeeded, so an item without content is
    // simply not nested.
    return GetTrackItemContent(item, content) && !Query<BE::ISequenceContent>(content).IsEmpty();
}

bool QueryClipContentFlag(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IContent> content;
    return GetTrackItemContent(item, content) && content->GetContentFlag();
}

bool GetTrackItemMediaPath(const InterfaceRef<BE::ITrackItem>& item, UTF16String& path) {
    InterfaceRef<BE::IContent> content;
    return GetTrackItemContent(item, content) && MediaPathOf(content, path);
}

bool IsFileBasedClip(const InterfaceRef<BE::ITrackItem>& item) {
    UTF16String path;
    // Only the answer matters here; the path that was found is dropped.
    return GetTrackItemMediaPath(item, path);
}

bool HasTimeRemapping(const InterfaceRef<BE::ITrackItem>& item) { return IsTimeRemapped(GetClip(item)); }

bool IsTimeRemapped(const InterfaceRef<BE::IClip>& clip) {
    if (clip.IsEmpty()) return false;
    auto remapping = clip->GetTimeRemapping();
    // A clip without a remapping object counts the same as one whose remapping is plain.
    return !remapping.IsEmpty() && !remapping->IsPlain();
}

ChannelRouting GetClipChannelRouting(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<ReadTranslationContext>& context) {
    // Asks the project and searches the master clip afresh on each call. GetClipItemFacts reaches
    // the same routing through its basis, which is cheaper for many items.
    return RoutingOf(item, Query<BE::IClipTrackItem>(item), GetClip(item), context,
                     context && IsZQTProject(context->project), kPlainNumbering);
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
    return FrameRateOf(item, GetClip(item), context);
}

int64_t TicksToTrackItemFrames(TickTime ticks, const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<TranslationContext>& context) {
    // The rate is asked only of an item whose frames are counted.
    if (item.IsEmpty() || !context || !HasFrameRate(*context)) return 0;
    TickTime unit;
    // The answer can be ignored because the line above has already ruled out the cases in which no
    // unit is set.
    FrameUnitOf(item, GetTrackItemFrameRate(item, context), context, unit);
    return ticks.ToFrame64(unit);
}

TrackItemFrames GetTrackItemFrames(const InterfaceRef<BE::ITrackItem>& item,
                                   const boost::intrusive_ptr<TranslationContext>& context) {
    TickTime unit;
    // This test also covers the empty item, so the item can be used below without another check;
    // the refusal gives 0 for both edges.
    if (!FrameUnitOf(item, GetTrackItemFrameRate(item, context), context, unit)) return {};
    return {item->GetStart().ToFrame64(unit), item->GetEnd().ToFrame64(unit)};
}

int64_t GetTrackItemStartFrames(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<TranslationContext>& context) {
    // The item is tested here as well as in TicksToTrackItemFrames, because its start is read
    // before that function is entered.
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetStart(), item, context);
}

int64_t GetTrackItemEndFrames(const InterfaceRef<BE::ITrackItem>& item,
                              const boost::intrusive_ptr<TranslationContext>& context) {
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetEnd(), item, context);
}

int64_t GetTrackItemDurationFrames(const InterfaceRef<BE::ITrackItem>& item,
                                   const boost::intrusive_ptr<TranslationContext>& context) {
    // Subtracts in ticks and converts once, the same way durationFrames is derived in the facts.
    return item.IsEmpty() ? 0 : TicksToTrackItemFrames(item->GetEnd() - item->GetStart(), item, context);
}

int64_t GetClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                             const boost::intrusive_ptr<TranslationContext>& context) {
    auto clip = GetClip(item);
    // The in point is an offset into the content but is counted in the same unit as the item's
    // start and end.
    return clip.IsEmpty() ? 0 : TicksToTrackItemFrames(clip->GetInPoint(), item, context);
}

int64_t GetSessionClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                    const boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (context) {
        // The entry is looked up on each call, so the answer changes once rendering has recorded
        // an in point for the item.
        if (auto rendered = context->renderedInPoints.find(item); rendered != context->renderedInPoints.end())
            return TicksToTrackItemFrames(rendered->second, item, context);
    }
    return GetClipInPointFrames(item, context);
}

int64_t GetClipContentOutPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<TranslationContext>& context) {
    auto clip = GetClip(item);
    // Taken from the clip's media end, even for a rendered item.
    return clip.IsEmpty() ? 0 : TicksToTrackItemFrames(clip->GetMediaEnd(), item, context);
}

}  // namespace tbs::project

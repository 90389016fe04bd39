#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"

namespace ML {
class IImporterFactory;
}

// What a clip track item plays and where: its clip, name, media path, kind of content,
// channel routing and time remapping, and its times in session frames. Every query answers
// its empty value (false, empty, 0, an empty map, an unset rate) when a link is missing.
namespace tbs::project {

/// Clip output channel → source channel, only for routed channels.
using ChannelRouting = std::map<uint32_t, uint32_t>;

/// The clip of the item's child clip; empty when a link is missing.
InterfaceRef<BE::IClip> GetClip(const InterfaceRef<BE::ITrackItem>& item);
/// The child clip's name: the @0 of every clip warning.
UTF16String GetClipName(const InterfaceRef<BE::ITrackItem>& item);
/// The clip's content is a sequence.
bool IsNestedSequence(const InterfaceRef<BE::ITrackItem>& item);
/// The content's yes/no flag; false without content.
bool QueryClipContentFlag(const InterfaceRef<BE::ITrackItem>& item);
/// False (path untouched) for a nested sequence or synthetic media; otherwise the media's path
/// and whether it is non-empty.
bool GetTrackItemMediaPath(const InterfaceRef<BE::ITrackItem>& item, UTF16String& path);
/// Not nested, not synthetic, and media with a non-empty path.
bool IsFileBasedClip(const InterfaceRef<BE::ITrackItem>& item);
/// The clip has a time remapping that is not in its plain state.
bool HasTimeRemapping(const InterfaceRef<BE::ITrackItem>& item);

/// Each clip channel's source channel in the master clip's channel numbering (the audio
/// clips of the master clip counted in order); the identity over the clip's channels for a
/// project of the native importer and for rendered items.
ChannelRouting GetClipChannelRouting(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<ReadTranslationContext>& context);
/// No source channel is taken twice (an empty routing is unique).
bool HasUniqueChannelRouting(const InterfaceRef<BE::ITrackItem>& item,
                             const boost::intrusive_ptr<ReadTranslationContext>& context);
/// Some channel of the list is an output channel (a key) of the routing.
bool RoutingUsesAnyChannel(const std::vector<uint32_t>& channels, const ChannelRouting& routing);

/// The clip's frame rate; for a clip-less renderable item or a transition item the context's
/// frame duration; otherwise unset.
qelmediatypes::FrameRate GetTrackItemFrameRate(const InterfaceRef<BE::ITrackItem>& item,
                                               const boost::intrusive_ptr<TranslationContext>& context);
/// Ticks to frames at the item's frame rate (a video item with a rate: at the context's);
/// 0 for an empty item or a context without frame rate.
int64_t TicksToTrackItemFrames(qelmediatypes::TickTime ticks, const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<TranslationContext>& context);
int64_t GetTrackItemStartFrames(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<TranslationContext>& context);
int64_t GetTrackItemEndFrames(const InterfaceRef<BE::ITrackItem>& item,
                              const boost::intrusive_ptr<TranslationContext>& context);
int64_t GetTrackItemDurationFrames(const InterfaceRef<BE::ITrackItem>& item,
                                   const boost::intrusive_ptr<TranslationContext>& context);
/// The clip's in point (an offset into its content); 0 without clip.
int64_t GetClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                             const boost::intrusive_ptr<TranslationContext>& context);
/// The session clip's offset into what it plays: for a rendered item its in point into the
/// rendered file (ReadTranslationContext::renderedInPoints), else GetClipInPointFrames.
int64_t GetSessionClipInPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                    const boost::intrusive_ptr<ReadTranslationContext>& context);
/// Where the clip's media content ends; 0 without clip.
int64_t GetClipContentOutPointFrames(const InterfaceRef<BE::ITrackItem>& item,
                                     const boost::intrusive_ptr<TranslationContext>& context);

/// GetTrackItemStartFrames and GetTrackItemEndFrames of one item, its rate derived once.
struct TrackItemFrames {
    int64_t start = 0;
    int64_t end = 0;
};
TrackItemFrames GetTrackItemFrames(const InterfaceRef<BE::ITrackItem>& item,
                                   const boost::intrusive_ptr<TranslationContext>& context);

/// What the read asks of one track item, derived once and handed to its steps: each field
/// holds what the query it stands for answers for the item at the time it was made (the
/// routing after rendering differs from the routing before it).
struct ClipItemFacts {
    InterfaceRef<BE::ITrackItem> item;
    InterfaceRef<BE::IClipTrackItem> clipItem;
    InterfaceRef<BE::IChildClip> childClip;
    InterfaceRef<BE::IClip> clip;
    /// GetTrackItemFrameRate, and the times as GetTrackItemStartFrames and its kin count them.
    qelmediatypes::FrameRate frameRate = qelmediatypes::kTime_Unset;
    int64_t startFrames = 0;
    int64_t endFrames = 0;
    int64_t durationFrames = 0;
    /// GetSessionClipInPointFrames.
    int64_t inPointFrames = 0;
    int64_t contentOutPointFrames = 0;
    /// GetTrackItemMediaPath's answer and the path it leaves.
    bool hasMediaPath = false;
    UTF16String mediaPath;
    /// GetClipChannelRouting.
    ChannelRouting routing;
    /// GetClipEdgeTransition at the start and at the end.
    InterfaceRef<BE::ITransitionTrackItem> leadingTransition;
    InterfaceRef<BE::ITransitionTrackItem> trailingTransition;
    /// The label is the project item's, not the clip's (the project's switch).
    bool labelOfProjectItem = false;
    /// The session file index of SessionFilePathOf, once a step resolved it (empty when the
    /// context holds none); looked up when the facts come unresolved.
    bool fileIndexResolved = false;
    std::optional<uint32_t> fileIndex;
};

/// What the facts of every item of one read step share, asked once for the step (the project,
/// the media layer and the back end do not change while a step runs), and what the last item
/// met answered, which the next item of a track mostly repeats.
struct ClipFactsBasis {
    /// The project is of the native importer (IsZQTProject): each routing is the identity.
    bool nativeImporterProject = false;
    /// Clip labels are read from the project items (UseProjectItemOrMasterClipProperties).
    bool labelsOfProjectItems = false;
    /// The media layer's importer registry, for the synthetic media test.
    InterfaceRef<ML::IImporterFactory> importers;
    /// The media met last, its path and whether that is synthetic media.
    InterfaceRef<BE::IMedia> lastMedia;
    UTF16String lastMediaPath;
    bool lastMediaSynthetic = false;
    /// The master clip and source content met last, and the source's first audio clip there
    /// (none when no audio clip plays it).
    InterfaceRef<BE::IMasterClip> lastMasterClip;
    InterfaceRef<BE::IContent> lastSource;
    std::optional<size_t> lastSourcePosition;
};
ClipFactsBasis GetClipFactsBasis(const boost::intrusive_ptr<ReadTranslationContext>& context);

/// The facts of `item` as the queries above answer them now.
ClipItemFacts GetClipItemFacts(const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<ReadTranslationContext>& context);
ClipItemFacts GetClipItemFacts(const InterfaceRef<BE::ITrackItem>& item,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               ClipFactsBasis& basis);

/// What the media step asks of one track item, derived once: its media path and whether its
/// routing takes a source channel twice.
struct ClipMediaFacts {
    InterfaceRef<BE::IChildClip> childClip;
    InterfaceRef<BE::IClip> clip;
    /// GetTrackItemMediaPath's answer and the path it leaves.
    bool hasMediaPath = false;
    UTF16String mediaPath;
    /// HasUniqueChannelRouting's answer.
    bool uniqueRouting = true;
};
ClipMediaFacts GetClipMediaFacts(const InterfaceRef<BE::ITrackItem>& item,
                                 const boost::intrusive_ptr<ReadTranslationContext>& context,
                                 ClipFactsBasis& basis);

/// The child clip's name, empty without one.
UTF16String ClipNameOf(const InterfaceRef<BE::IChildClip>& childClip);
/// The path of the file the session clip plays: the item's rendered file, else its media.
const UTF16String& SessionFilePathOf(const ClipItemFacts& facts, const ReadTranslationContext& context);
/// The session file index of a path, when the context's media file indices hold it.
std::optional<uint32_t> SessionFileIndexOf(const UTF16String& path, const ReadTranslationContext& context);
/// The clip has a time remapping that is not in its plain state.
bool IsTimeRemapped(const InterfaceRef<BE::IClip>& clip);

}  // namespace tbs::project

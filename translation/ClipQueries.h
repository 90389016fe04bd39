#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"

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

}  // namespace tbs::project

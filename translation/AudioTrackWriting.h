#pragma once

#include <cstdint>
#include <map>
#include <set>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "be/SequenceEditing.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The session's audio tracks and buses as tracks of a new sequence's audio group: tracks in
// session order (the master is the group's own), then outputs and channel routing, then each
// track's properties, mode, volume, pan, effects, clips and fades.
namespace tbs::project {

/// Session track channel → its output channels.
using OutputChannelMap = std::map<uint64_t, std::set<uint64_t>>;

inline constexpr const char* kTrackPanNotWrittenWarningKey =
    "$$$/KdProjNative/Translation/PannerComponentTranslation/WarningTrackPanNotWritten=The pan of track "
    "#{quot}@0#{quot} could not be carried over.";
inline constexpr const char* kClipRangeRefusedWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/WarningClipRangeBeyondMedia=Clip #{quot}@0#{quot} reaches "
    "beyond the end of its media and was placed with another part of it.";

/// Session track kinds (any other value counts as the master).
inline constexpr uint32_t kSessionTrackKindAudio = 1;
inline constexpr uint32_t kSessionTrackKindBus = 2;

/// 0 done; 1 when an input is missing, the session has no track, a track could not be made
/// or an output target is missing; else the first non-zero output action or track content
/// result (tracks made before a failure stay in the sequence).
int WriteAudioTracks(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                     const InterfaceRef<BE::ISequence>& sequence,
                     const InterfaceRef<BE::IAudioTrackGroup>& group);

/// A clip track (kind 1, added through the sequence editor) or a submix (kind 2, added through
/// the group) of the session track's channels; empty for other kinds or on failure.
InterfaceRef<BE::IAudioTrack> CreateTrackForSessionTrack(
    tbses::IQueryAudioTrack* sessionTrack, const boost::intrusive_ptr<WriteTranslationContext>& context,
    const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IAudioTrackGroup>& group);

/// The session track's channel routing onto the track's pan processor, and a mono track's pan
/// to the side of its output; nothing for a track without pan processor.
void WriteTrackPanner(const InterfaceRef<BE::IAudioTrack>& track, tbses::IQueryAudioTrack* sessionTrack);
/// Each channel's output channel (an unrouted channel gets an empty set); empty without routing.
OutputChannelMap GetSessionOutputChannelMap(tbses::IQueryAudioTrack* sessionTrack);
/// A mono track routed to an odd output is panned fully right (1.0), else fully left (0.0).
void WriteMonoTrackPan(const InterfaceRef<BE::IDirectAudioPanProcessor>& panProcessor,
                       tbses::IQueryAudioTrack* sessionTrack);

/// Properties, mode and on/off state, volume, pan, effects, and for audio tracks the clips with
/// their master-clip ranges and the fades. 2 (nothing done) for a missing input. A pan that
/// cannot be written does not stop the track or change its result: a warning names the track
/// and the rest is written.
int WriteTrackContent(tbses::IQueryAudioTrack* sessionTrack, const InterfaceRef<BE::IAudioTrack>& track,
                      const boost::intrusive_ptr<WriteTranslationContext>& context,
                      const InterfaceRef<BE::ISequence>& sequence,
                      const InterfaceRef<BE::IAudioTrackGroup>& group);

/// The in and out points of clip `index`'s master clip and the context's insert time, with
/// overlaps resolved: a crossfade shares the overlap, else the lower clip gives way. A point
/// the master clip refuses (beyond its media) is warned about, naming the clip.
void WriteClipMasterClipRange(tbses::IQueryAudioTrack* sessionTrack, uint32_t index,
                              const boost::intrusive_ptr<WriteTranslationContext>& context);

/// The positions of the clips overlapping clip `index` before and after it; -1 for none.
void FindOverlappingClips(tbses::IQueryAudioTrack* sessionTrack, uint32_t index, int32_t& previous,
                          int32_t& next);

}  // namespace tbs::project

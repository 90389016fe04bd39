#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// One session clip into a clip track item of a new sequence: its media placed through the
// sequence editor from the master clip of its file (the context's `masterClips`), then its
// name and label, and for audio clips its volume keys, gain, pan and effects. The track
// writers call these once per session clip.
namespace tbs::project {

/// One warning per write for the clip pans left out: the first clip's name and their number.
inline constexpr const char* kClipPanNotWrittenWarningKey =
    "$$$/KdProjNative/Translation/PannerComponentTranslation/WarningClipPanNotWritten=The pan of @1 clip(s), "
    "the first #{quot}@0#{quot}, could not be carried over: their panner is of another kind.";

inline constexpr const char* kClipTimesOutOfRangeWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/WarningClipTimesOutOfRange=Clip #{quot}@0#{quot} lies beyond "
    "the times a sequence can hold and was left out.";

/// Whether the clip's start, length and source offset, its end and its out point in the media
/// fit in ticks at the context's frame duration.
TBS_API bool ClipTimesFit(tbses::IQueryClip* clip, const TranslationContext& context);
/// ClipTimesFit, adding kClipTimesOutOfRangeWarningKey with the clip's name when it fails: the
/// writers skip such a clip and go on.
TBS_API bool CheckClipTimes(tbses::IQueryClip* clip, TranslationContext& context);

/// Places the audio clip at the context's `insertTime` on the audio track and writes it. 1 when
/// an input is missing, the track is no ITrack or the placed item is not found; 0 for a clip
/// whose times do not fit (skipped with a warning); the placement's answer when it is not 0;
/// else the OR of the switch, volume, gain and effects steps (a clip
/// whose state parameter 1 is 0.0 is switched off). A pan that cannot be written (no panner of
/// the session's kind) is left out with kClipPanNotWrittenWarningKey and does not fail the clip.
TBS_API int WriteAudioClipTrack(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip,
                                const boost::intrusive_ptr<WriteTranslationContext>& context,
                                const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IAudioTrack>& track);
/// Sets `insertTime` to the clip's start (session frames of `ticksPerFrame`), places it on the
/// video track and writes its name and label. 1 when an input is missing, the track is no
/// ITrack or the placed item is not found; 0 for a clip whose times do not fit (skipped with a
/// warning); the placement's answer when it is not 0; else the properties step's.
TBS_API int WriteVideoClipTrack(const tbsdk::InterfacePtr<tbses::IQueryVideoClip>& clip,
                                const boost::intrusive_ptr<WriteTranslationContext>& context,
                                const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IClipTrack>& track);

/// The audio (video) of the clip's master clip, as a selection at `insertTime`, inserted on the
/// back-end tracks of the two indices. 2 when the clip is null or the sequence empty; 1 when
/// the file has no master clip, no selection could be made, the sequence has no editor or the
/// insert test refuses; else the insert action's run (0 done, 1 failed, 2 no action or
/// executor).
TBS_API int InsertAudioClipSelection(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                                     const InterfaceRef<BE::ISequence>& sequence, int64_t videoTrackIndex,
                                     int64_t audioTrackIndex);
TBS_API int InsertVideoClipSelection(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                                     const InterfaceRef<BE::ISequence>& sequence, int64_t videoTrackIndex,
                                     int64_t audioTrackIndex);

/// The clip's name (empty without one) onto the item's child clip, then its hue as the clip's
/// label. 1 when the clip is null or the item has no clip track item or child clip; the name
/// action's answer when it is not 0; else the label's (0 when the child clip has no clip).
TBS_API int WriteAudioClipProperties(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                                     const InterfaceRef<BE::ITrackItem>& item);
TBS_API int WriteVideoClipProperties(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                                     const InterfaceRef<BE::ITrackItem>& item);

}  // namespace tbs::project

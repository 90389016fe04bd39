#pragma once

#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The session's effects racks written into the component chains of new clip track items and
// audio tracks (the clip and track writers call these; exported for hosts that place clips
// themselves).
namespace tbs::project {

/// 1 when the clip is null or the item has no audio clip; 0 when the clip has no rack; else
/// the rack's result. At most five effects; the ones the video editor lacks are left out with
/// a warning in the context.
TBS_API int WriteClipEffects(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip,
                             const boost::intrusive_ptr<WriteTranslationContext>& context,
                             const InterfaceRef<BE::ITrackItem>& item);
/// The rack's effects on their side of the fader, then the track's extra effect (pre-fader,
/// when active and at most three rack effects were written). 1 for a missing track or one
/// without a chain; else the last write's result (0 when none ran).
TBS_API int WriteTrackEffects(const tbsdk::InterfacePtr<tbses::IQueryAudioTrack>& sessionTrack,
                              const boost::intrusive_ptr<WriteTranslationContext>& context,
                              const InterfaceRef<BE::IAudioTrack>& track);

}  // namespace tbs::project

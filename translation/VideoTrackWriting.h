#pragma once

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// One back-end video clip track per session video track, with its clips.
namespace tbs::project {

/// 2 when an input is missing, 1 when the track could not be made, else 0 or the first
/// non-zero clip write (the track and the clips written before it stay).
int WriteVideoTracks(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                     const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::ITrackGroup>& group);

/// A new video clip track at the frame rate, added to the group by its action; empty on failure.
InterfaceRef<BE::ITrack> AddVideoClipTrack(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                                           qelmediatypes::FrameRate rate,
                                           const InterfaceRef<BE::ITrackGroup>& group);

}  // namespace tbs::project

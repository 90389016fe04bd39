#pragma once

#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/AudioMixing.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// One back-end audio clip into a session clip (the audio track reader calls it for every clip
// of a track; exported for hosts that place clips themselves, which then fill the context's
// track channels, split flag and fade record as the track reader would).
namespace tbs::project {

/// The clip information, state, gain, volume keys, panner, active automation, effects,
/// adjustments, speed, channel sources and fades, in this order. Every step runs whatever the
/// others answer, and each session getter is called once, in step order. 1 when the item is
/// no clip item of an audio clip or the session clip is missing; else the OR of the steps'
/// results.
TBS_API int TranslateAudioClipTrackItem(const InterfaceRef<BE::IAudioClipTrackItem>& item,
                                        const boost::intrusive_ptr<ReadTranslationContext>& context,
                                        tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip);

}  // namespace tbs::project

#pragma once

#include <tbs/project/ClipTranslation.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/AudioMixing.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"
#include "translation/ClipQueries.h"

// A back-end track item into a session clip: what audio and video clips share, the sound of
// audio clips, and the picture settings of video clips and of a sequence placed as one video
// clip.
namespace tbs::project {

/// Name, start, duration, source offset, option 0, the file index of its media (or of the
/// wave file it was rendered to) and its label's hue. 1 when the item or the clip is missing.
int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditClip>& clip);
int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip);

/// TranslateAudioClipTrackItem with the item's facts derived already.
int TranslateAudioClipTrackItemOf(const ClipItemFacts& facts, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip);

/// The item's panner, when it is an audio clip track item (`panner` untouched otherwise); true
/// when `panner` then holds a component.
bool GetClipPannerComponent(const InterfaceRef<BE::ITrackItem>& item,
                            InterfaceRef<qelcore::classref::UnknownBase>& panner);

/// The clip information and the item's video segments. 1 when the item is no track item or
/// the clip is missing, else the clip information's result.
int TranslateVideoClipTrackItem(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip);
/// Frame rate (when set), frame size and field order (0, 1, 2; others as 0) of the item's
/// video segments. 1 when the item, its segments or the settings are missing.
int TranslateVideoSegments(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                           tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings);
/// A whole sequence as one video clip from 0, with the sequence's picture settings. 1 when the
/// sequence, the clip or its settings are missing.
int TranslateVideoClipSettings(const InterfaceRef<BE::ISequence>& sequence,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip);
int TranslateSequenceVideoSettings(const InterfaceRef<BE::ISequence>& sequence,
                                   const boost::intrusive_ptr<ReadTranslationContext>& context,
                                   tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings);

}  // namespace tbs::project

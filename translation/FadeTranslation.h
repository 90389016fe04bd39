#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/TickTime.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"
#include "translation/ClipQueries.h"

// Fades and crossfades between the back end's audio transitions at clip item edges and the
// session clip's fade-in and fade-out. Read-side positions are session frames; a crossfade is
// one transition shared by two items on the back end and two partner fades in the session.
namespace tbs::project {

inline constexpr const char* kFadeTrimmedToClipContentLengthWarningKey =
    "$$$/KdProjNative/translation/FadeTranslation/FadeTrimmedToClipContentLength=Crossfades have been adjusted to fit "
    "the Content In- and Out-Points.";

/// The item's leading transition when it ends after the item's start (`atStart`), else its
/// trailing one when it starts before the item's end; empty otherwise.
InterfaceRef<BE::ITransitionTrackItem> GetClipEdgeTransition(InterfaceRef<BE::IClipTrackItem> item, bool atStart);

/// Fade from a transition: start a − c, end b − c, and the curve of the transition's kind.
/// 1 when the transition or the fade is missing; 0 otherwise (an unknown kind or a video
/// transition sets no curve).
int TranslateTransitionToFade(const InterfaceRef<BE::ITransitionTrackItem>& transition, int64_t a, int64_t b, int64_t c,
                              tbsdk::InterfacePtr<tbses::IEditFade> fade);

/// The clip's fades from its edge transitions and the context's trackFadeRecord: the clip is
/// lengthened to cover its transitions, and crossfades name their partner clips. 1 when the
/// item or the clip is missing, else the OR of the two fades' results.
int TranslateClipFades(const InterfaceRef<BE::IClipTrackItem>& item,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditAudioClip> clip);

/// The transition's start and end frames, trimmed so that a crossfade reaches neither past
/// the outgoing clip's media end nor before the incoming clip's media start (with the
/// warning once). Nothing is written for an empty transition.
void ClampCrossfadeToClipContent(const InterfaceRef<BE::ITrackItem>& transition, const InterfaceRef<BE::ITrackItem>& outgoing,
                                 const InterfaceRef<BE::ITrackItem>& incoming,
                                 const boost::intrusive_ptr<ReadTranslationContext>& context, int64_t& start, int64_t& end);

/// TranslateClipFades and ClampCrossfadeToClipContent with the items' facts derived already;
/// a null neighbour is an empty one.
int TranslateClipFadesOf(const ClipItemFacts& facts, const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditAudioClip> clip);
void ClampCrossfadeToContentOf(const TrackItemFrames& transition, const ClipItemFacts* outgoing,
                               const ClipItemFacts* incoming, const boost::intrusive_ptr<ReadTranslationContext>& context,
                               int64_t& start, int64_t& end);
/// The clip's fade-in (`atStart`) or fade-out exists and is longer than 0 frames.
bool HasSessionClipFade(tbses::IQueryAudioClip* clip, bool atStart);

/// The fades of the track's clip `index` as transitions of the back-end clip item under the
/// clip's middle: a fade-in unless it is a crossfade (the clip before writes that), and the
/// fade-out, a crossfade when it has a partner. 1 when an input is missing, or the item when
/// there is a fade to write; 0 for a clip without one or whose times do not fit (it is not
/// written); else the OR of the two writes.
int WriteClipTrackFades(tbses::IQueryAudioTrack* track, uint32_t index, const InterfaceRef<BE::ITrack>& clipTrack,
                        const boost::intrusive_ptr<WriteTranslationContext>& context);

/// Adds one audio transition for the fade on track `trackId` at `position` through the
/// context's sequence editor. 0 when added; 1 when the fade, the factory, the transition or
/// the editor is missing, the fade is not longer than 0, or the editor refuses it.
int WriteFadeTransition(tbses::IQueryFade* fade, bool crossfade, float alignment, uint32_t trackId,
                        qelmediatypes::TickTime position, const boost::intrusive_ptr<WriteTranslationContext>& context);

}  // namespace tbs::project

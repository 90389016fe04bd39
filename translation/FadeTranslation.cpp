/*
 * Converts between back-end audio transitions and session fades in both directions. Reading goes
 * from a clip item's facts and the context's trackFadeRecord to the clip's times, partners and two
 * fades, so the record must describe this very clip before TranslateClipFadesOf runs. The clamp
 * functions cut a crossfade's frame range to the media its two clips have. Writing looks up the
 * back-end item under a session clip, so the clip items must already be on the track, and then
 * adds a transition at the item's start, its end or both. Session times are frames and back-end
 * times are ticks, related by the context's ticksPerFrame.
 */
#include "translation/FadeTranslation.h"

#include <tbs/project/ClipWrite.h>

#include <optional>

#include "be/SequenceEditing.h"
#include "frame/StaticConstants.h"
#include "ml/AudioTransitionFactory.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

// Index in the fade record that stands for no neighbour; the clip's partner is then not set at
// all.
constexpr uint32_t kNoPartner = 0xFFFFFFFFu;

/// Curves of the read side by transition kind; false for a kind that is none of the three.
bool ReadSideCurve(const qelcore::utility::ImmutableString& name, bool& constantPower, int32_t& curveType) {
    // Constant power and exponential share one curve type and differ only in the constantPower
    // flag, so a reader of the fade needs both values to tell them apart.
    if (name == constants::kTransitionConstantPower) {
        constantPower = true;
        curveType = 19;
    } else if (name == constants::kTransitionConstantGain) {
        constantPower = false;
        curveType = 0;
    } else if (name == constants::kTransitionExponential) {
        constantPower = false;
        curveType = 19;
    } else {
        return false;
    }
    return true;
}

TickTime FramesToTicks(int64_t frames, const TranslationContext& context) {
    // At 100 ticks a frame, for example, frame 5 becomes tick 500.
    return TickTime::FromFrames(frames, TickTime(context.ticksPerFrame));
}

}  // namespace

InterfaceRef<BE::ITransitionTrackItem> GetClipEdgeTransition(InterfaceRef<BE::IClipTrackItem> item, bool atStart) {
    auto trackItem = Query<BE::ITrackItem>(item);
    if (item.IsEmpty() || trackItem.IsEmpty()) return {};
    if (atStart) {
        auto lead = item->GetLeadingTransition();
        // The comparison is strict, so a transition that merely touches the item does not count.
        // For an item starting at 100, a lead from 80 to 100 is ignored and one from 90 to 110 is
        // returned.
        return !lead.IsEmpty() && lead->GetEnd() > trackItem->GetStart() ? lead : InterfaceRef<BE::ITransitionTrackItem>();
    }
    auto trail = item->GetTrailingTransition();
    return !trail.IsEmpty() && trail->GetStart() < trackItem->GetEnd() ? trail : InterfaceRef<BE::ITransitionTrackItem>();
}

int TranslateTransitionToFade(const InterfaceRef<BE::ITransitionTrackItem>& transition, int64_t a, int64_t b, int64_t c,
                              tbsdk::InterfacePtr<tbses::IEditFade> fade) {
    if (transition.IsEmpty() || !fade) return 1;
    // Fade times are relative to c, for which callers pass the clip's start: a transition from 140
    // to 160 in a clip starting at 90 gives a fade from 50 to 70. They are set before the kind is
    // examined, so they hold even when no curve can be derived.
    fade->SetStart(a - c);
    fade->SetEnd(b - c);
    fade->SetCurveOption(0);
    auto kind = transition->GetTransition();
    if (kind.IsEmpty() || kind->GetMediaType() != BE::kMediaType_Audio) return 0;
    bool constantPower = false;
    int32_t curveType = 0;
    // An unknown kind keeps start and end and leaves the curve as the session has it.
    if (!ReadSideCurve(kind->GetMatchName(), constantPower, curveType)) return 0;
    fade->SetConstantPower(constantPower);
    fade->SetCurveType(curveType);
    return 0;
}

int TranslateClipFades(const InterfaceRef<BE::IClipTrackItem>& item,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditAudioClip> clip) {
    auto trackItem = Query<BE::ITrackItem>(item);
    if (trackItem.IsEmpty() || !clip || !context) return 1;
    return TranslateClipFadesOf(GetClipItemFacts(trackItem, context), context, std::move(clip));
}

int TranslateClipFadesOf(const ClipItemFacts& facts, const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditAudioClip> clip) {
    if (facts.item.IsEmpty() || !clip || !context) return 1;
    // A copy of the record, whose frames are on the same timeline as the item's facts.
    const TrackFadeRecord record = context->trackFadeRecord;
    int64_t start = facts.startFrames;
    int64_t duration = facts.durationFrames;
    int result = 0;
    if (const auto& lead = facts.leadingTransition; !lead.IsEmpty()) {
        // Moves the clip's start to the transition's start while its end and the sync of its media
        // stay put. With start 100, duration 50, in-point 10 and a lead from 90, d is 10: the clip
        // becomes start 90, duration 60, source offset 0.
        const int64_t d = start - record.leadingStart;
        start = record.leadingStart;
        duration += d;
        clip->SetStart(start);
        clip->SetDuration(duration);
        clip->SetSourceOffset(facts.inPointFrames - d);
        if (record.previousClipIndex != kNoPartner) clip->SetFadeInPartner(record.previousClipIndex);
        result = TranslateTransitionToFade(lead, record.leadingStart, record.leadingEnd, start,
                                           tbsdk::InterfacePtr<tbses::IEditFade>(clip->GetFadeIn()));
    }
    if (const auto& trail = facts.trailingTransition; !trail.IsEmpty()) {
        // Uses the start already moved by the leading transition, so this block has to come
        // second. It replaces the duration set above: with start 90 and a trailing end of 160 the
        // clip lasts 70 frames.
        clip->SetDuration(record.trailingEnd - start);
        if (record.nextClipIndex != kNoPartner) clip->SetFadeOutPartner(record.nextClipIndex);
        result |= TranslateTransitionToFade(trail, record.trailingStart, record.trailingEnd, start,
                                            tbsdk::InterfacePtr<tbses::IEditFade>(clip->GetFadeOut()));
    }
    return result;
}

void ClampCrossfadeToClipContent(const InterfaceRef<BE::ITrackItem>& transition, const InterfaceRef<BE::ITrackItem>& outgoing,
                                 const InterfaceRef<BE::ITrackItem>& incoming,
                                 const boost::intrusive_ptr<ReadTranslationContext>& context, int64_t& start, int64_t& end) {
    // On this return start and end keep the caller's values, so the caller should have set them
    // beforehand.
    if (transition.IsEmpty() || !context) return;
    const auto facts = [&](const InterfaceRef<BE::ITrackItem>& item) {
        return item.IsEmpty() ? std::optional<ClipItemFacts>() : GetClipItemFacts(item, context);
    };
    const auto out = facts(outgoing), in = facts(incoming);
    // A missing neighbour becomes a null pointer, which switches off the limit on its side.
    ClampCrossfadeToContentOf(GetTrackItemFrames(transition, context), out ? &*out : nullptr, in ? &*in : nullptr,
                              context, start, end);
}

void ClampCrossfadeToContentOf(const TrackItemFrames& transition, const ClipItemFacts* outgoing,
                               const ClipItemFacts* incoming, const boost::intrusive_ptr<ReadTranslationContext>& context,
                               int64_t& start, int64_t& end) {
    if (!context) return;
    // Both are pure outputs from here on: whatever the caller had in them is replaced by the
    // transition's frames before any trimming.
    start = transition.start;
    end = transition.end;
    const auto trimmed = [&] { context->AddWarning(qelcore::config::Localizer::Get(kFadeTrimmedToClipContentLengthWarningKey)); };
    if (outgoing != nullptr && start < outgoing->endFrames) {
        // Where the outgoing clip's media content ends on the timeline.
        const int64_t limit = outgoing->startFrames - outgoing->inPointFrames + outgoing->contentOutPointFrames;
        // For a clip at 100 with in-point 20 and content out-point 130, the media ends at frame
        // 210, so a crossfade ending at 220 is cut back to 210.
        if (limit < end) {
            trimmed();
            end = limit;
        }
    }
    // Compares with the end as trimmed above, not with the transition's original end.
    if (incoming != nullptr && incoming->startFrames < end) {
        // Where the incoming clip's media content begins.
        const int64_t limit = incoming->startFrames - incoming->inPointFrames;
        // For a clip at 200 with in-point 5, the media begins at frame 195, so a crossfade
        // starting at 190 is moved to 195.
        if (start < limit) {
            trimmed();
            start = limit;
        }
    }
}

bool HasSessionClipFade(tbses::IQueryAudioClip* clip, bool atStart) {
    if (clip == nullptr) return false;
    tbsdk::InterfacePtr<tbses::IQueryFade> fade(atStart ? clip->GetFadeIn() : clip->GetFadeOut());
    // A fade object alone is not enough: one whose start equals its end counts as no fade.
    return fade && fade->GetEnd() - fade->GetStart() > 0;
}

int WriteClipTrackFades(tbses::IQueryAudioTrack* track, uint32_t index, const InterfaceRef<BE::ITrack>& clipTrack,
                        const boost::intrusive_ptr<WriteTranslationContext>& context) {
    if (track == nullptr || clipTrack.IsEmpty() || !context) return 1;
    tbsdk::InterfacePtr<tbses::IQueryAudioClip> clip(track->GetClip(index));
    auto items = Query<BE::IClipTrack>(clipTrack);
    if (!clip || items.IsEmpty()) return 1;
    tbsdk::InterfacePtr<tbses::IQueryFade> fadeIn(clip->GetFadeIn());
    tbsdk::InterfacePtr<tbses::IQueryFade> fadeOut(clip->GetFadeOut());
    // A crossfade's fade-in is written with the clip before it, as that clip's fade-out.
    const bool writeIn = clip->GetFadeInPartner() == -1 && HasSessionClipFade(clip.Get(), true);
    const bool writeOut = HasSessionClipFade(clip.Get(), false);
    // Only a fade needs the item: a clip without one has nothing to place, wherever its item lies.
    // A clip whose times do not fit was left out (with its warning), and its fades with it.
    if ((!writeIn && !writeOut) || !ClipTimesFit(clip.Get(), *context)) return 0;
    // The middle lies away from both edges, where a neighbouring item could be found instead. A
    // clip at 100 lasting 51 frames is looked up at frame 125, as the division drops the
    // remainder.
    const int64_t middle = clip->GetDuration() / 2 + clip->GetStart();
    auto item = items->GetTrackItemAt(FramesToTicks(middle, *context));
    if (item.IsEmpty()) return 1;
    const uint32_t trackId = clipTrack->GetIdentifier();
    int result = 0;
    // A failure here is kept in the result but does not prevent the fade-out from being written.
    if (writeIn) result = WriteFadeTransition(fadeIn.Get(), false, 0.0f, trackId, item->GetStart(), context);
    const bool crossfade = clip->GetFadeOutPartner() != -1;
    // A crossfade is placed at the cut with alignment 0.5, a plain fade-out at the same item end
    // with 1.0, while the fade-in above pairs the item's start with 0.0.
    if (writeOut)
        result |= WriteFadeTransition(fadeOut.Get(), crossfade, crossfade ? 0.5f : 1.0f, trackId, item->GetEnd(), context);
    return result;
}

int WriteFadeTransition(tbses::IQueryFade* fade, bool crossfade, float alignment, uint32_t trackId,
                        qelmediatypes::TickTime position, const boost::intrusive_ptr<WriteTranslationContext>& context) {
    auto factory = qelcore::classref::CreateInstance<ML::IAudioTransitionFactory>(constants::kAudioTransitionFactoryClassID);
    if (fade == nullptr || factory.IsEmpty() || !context) return 1;
    const int32_t curve = fade->GetCurveType();
    const qelcore::utility::ImmutableString name = curve == 0   ? constants::kTransitionConstantGain
                                                   : curve == 1 ? constants::kTransitionConstantPower
                                                                : qelcore::utility::ImmutableString();
    auto transition = factory->CreateTransition(name);
    auto editor = Query<BE::ISequenceEditor>(context->sequence);
    if (transition.IsEmpty() || editor.IsEmpty()) return 1;
    // Both ends are converted before subtracting, so the length is the distance between two frame
    // positions in ticks. An unset, zero or negative length is refused before a track item is made
    // from it.
    const TickTime length = FramesToTicks(fade->GetEnd(), *context) - FramesToTicks(fade->GetStart(), *context);
    if (length.IsUnset() || length.GetTicks() <= 0) return 1;
    auto item = BE::TrackItemFactory::CreateTransitionTrackItem(transition, length, alignment, {});
    // The editor is asked with the same arguments the action is then created with; keep the two
    // calls in step, or the check no longer covers what is executed.
    if (editor->CanAddTransition(item, trackId, position, !crossfade, BE::kMediaType_Audio) != 0) return 1;
    auto action = editor->CreateAddTransitionAction(item, trackId, position, !crossfade, BE::kMediaType_Audio);
    return ExecuteAction(action, Query<BE::IExecutor>(context->sequence));
}

}  // namespace tbs::project

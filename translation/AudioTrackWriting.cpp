/*
 * Writes a session's audio tracks into a back-end sequence in three passes over the same track
 * indices. The first finds or creates a back-end track for each session track, the second connects
 * outputs and channel routing, and the third writes settings, effects, clips and fades. The vector
 * of back-end tracks, indexed like the session, ties the passes together. A track may output to
 * one with a higher index, so outputs wait until the whole vector is filled. Zero means success; a
 * pan or clip range that is refused becomes a warning on the context instead of stopping the walk.
 */
#include "translation/AudioTrackWriting.h"

#include <vector>

#include <tbs/project/ClipWrite.h>
#include <tbs/project/EffectTranslation.h>
#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>

#include "be/ComponentEditing.h"
#include "mf/Keyframe.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/FadeTranslation.h"
#include "translation/TrackHelpers.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

// WriteAudioTracks takes a session track of another kind for the master, which already exists in
// the group and is neither created nor given an output.
bool IsTrackOrBus(uint32_t kind) { return kind == kSessionTrackKindAudio || kind == kSessionTrackKindBus; }

TickTime Frames(int64_t frames, const TranslationContext& context) {
    return TickTime::FromFrames(frames, TickTime(context.ticksPerFrame));
}

/// Pass 2: the track's output (a bus, else the master) and its channel routing.
int WriteTrackOutput(tbses::IQueryAudioTrack* sessionTrack, const InterfaceRef<BE::IAudioTrack>& track,
                     const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                     const std::vector<InterfaceRef<BE::IAudioTrack>>& tracks,
                     const InterfaceRef<BE::IAudioTrackGroup>& group) {
    // This is a track id, not an index, so it has to be searched for among the session's tracks.
    // If none has it, the target stays the group's master.
    const uint32_t output = sessionTrack->GetOutputTargetId();
    InterfaceRef<BE::ITrack> target = group->GetMasterTrack();
    for (uint32_t j = 0; j < tracks.size(); ++j) {
        auto candidate = tbsdk::Hold(session->GetAudioTrack(j));
        if (candidate && candidate->GetId() == output) {
            // The two indices match because the first pass stored the back-end track of session
            // track j at tracks[j].
            target = Query<BE::ITrack>(tracks[j]);
            break;
        }
    }
    auto source = Query<BE::ITrack>(track);
    if (source.IsEmpty() || target.IsEmpty()) return 1;
    auto editable = group;
    const int result = ExecuteAction(editable->CreateSetTrackOutputAction(source, target->GetID()),
                                     Query<BE::IExecutor>(group));
    if (result != 0) return result;
    // Reached only once the output was accepted. WriteTrackPanner reports nothing back, so a
    // channel map that is refused does not fail the pass.
    WriteTrackPanner(track, sessionTrack);
    return 0;
}

/// Pass 3's clip step: each clip with its master-clip range, then the fades.
int WriteTrackClips(tbses::IQueryAudioTrack* sessionTrack, const InterfaceRef<BE::IAudioTrack>& track,
                    const boost::intrusive_ptr<WriteTranslationContext>& context,
                    const InterfaceRef<BE::ISequence>& sequence,
                    const InterfaceRef<BE::IAudioTrackGroup>& group,
                    const InterfaceRef<BE::ITrack>& clipTrack) {
    const uint32_t count = sessionTrack->GetClipCount();
    // Does not depend on the clip, so it is asked once before the loop.
    const bool placeable = !Query<BE::ITrackGroup>(group).IsEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        auto clip = tbsdk::Hold(sessionTrack->GetClip(i));
        if (!clip || !placeable || !CheckClipTimes(clip.Get(), *context)) continue;
        // Must come before the clip is written: it sets the in and out points on the master clip
        // and the insert time in the context, both of which still hold the values of an earlier
        // clip.
        WriteClipMasterClipRange(sessionTrack, i, context);
        const int result = WriteAudioClipTrack(clip, context, sequence, track);
        // A clip that fails ends the step before any fade is written.
        if (result != 0) return result;
    }
    int result = 0;
    // Fades wait until the clips are in place. Results are combined with OR, so one failure does
    // not keep the remaining fades from being tried, and the loop also visits clips that were
    // skipped above.
    for (uint32_t i = 0; i < count; ++i) result |= WriteClipTrackFades(sessionTrack, i, clipTrack, context);
    return result;
}

/// Whether the master clip took both points; a refused one leaves its previous use's range.
bool SetMasterClipRange(const InterfaceRef<BE::IMasterClip>& masterClip, TickTime in, TickTime out) {
    auto executor = Query<BE::IExecutor>(masterClip);
    auto editable = masterClip;
    // Both actions run before either result is looked at, so a refused in point does not keep the
    // out point from being tried.
    const int inResult = ExecuteAction(editable->CreateSetInPointAction(BE::kMediaType_Audio, in), executor);
    const int outResult = ExecuteAction(editable->CreateSetOutPointAction(BE::kMediaType_Audio, out), executor);
    return inResult == 0 && outResult == 0;
}

}  // namespace

// Returns 1 for a missing argument, for a session without audio tracks and when the first pass
// leaves a gap; otherwise the first non-zero result of the later passes, or 0.
int WriteAudioTracks(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                     const InterfaceRef<BE::ISequence>& sequence,
                     const InterfaceRef<BE::IAudioTrackGroup>& group) {
    if (!session || !context || sequence.IsEmpty() || group.IsEmpty()) return 1;
    const uint32_t count = session->GetAudioTrackCount();
    std::vector<InterfaceRef<BE::IAudioTrack>> tracks(count);
    bool complete = count != 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto sessionTrack = tbsdk::Hold(session->GetAudioTrack(i));
        if (!sessionTrack) {
            // The loop goes on after a failure, so tracks with higher indices are still created
            // before the function returns 1.
            complete = false;
            continue;
        }
        if (IsTrackOrBus(sessionTrack->GetKind()))
            tracks[i] = CreateTrackForSessionTrack(sessionTrack.Get(), context, sequence, group);
        else
            tracks[i] = Query<BE::IAudioTrack>(group->GetMasterTrack());
        complete = complete && !tracks[i].IsEmpty();
    }
    // The passes below use the session tracks and the vector's entries without testing for null;
    // they rely on this check.
    if (!complete) return 1;

    for (uint32_t i = 0; i < count; ++i) {
        auto sessionTrack = tbsdk::Hold(session->GetAudioTrack(i));
        if (!IsTrackOrBus(sessionTrack->GetKind())) continue;
        if (const int result = WriteTrackOutput(sessionTrack.Get(), tracks[i], session, tracks, group);
            result != 0)
            return result;
    }

    // Unlike the output pass, this one includes the master, which gets its properties, fader, pan
    // and effects here.
    for (uint32_t i = 0; i < count; ++i) {
        auto sessionTrack = tbsdk::Hold(session->GetAudioTrack(i));
        if (const int result = WriteTrackContent(sessionTrack.Get(), tracks[i], context, sequence, group);
            result != 0)
            return result;
    }
    return 0;
}

// Creates the back-end track and adds it to its owner: a clip track through the sequence's editor,
// a bus as a mix track through the group. An empty result stands for a missing argument, another
// kind, or a track that could not be made or added, and makes WriteAudioTracks give up after its
// first pass.
InterfaceRef<BE::IAudioTrack> CreateTrackForSessionTrack(
    tbses::IQueryAudioTrack* sessionTrack, const boost::intrusive_ptr<WriteTranslationContext>& context,
    const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IAudioTrackGroup>& group) {
    auto editor = Query<BE::ISequenceEditor>(sequence);
    if (editor.IsEmpty() || sessionTrack == nullptr || !context || context->sourceFactory.IsEmpty() ||
        group.IsEmpty())
        return {};
    const uint32_t channels = sessionTrack->GetChannelCount();
    const auto layout = CreateChannelLayoutForChannelCount(channels);
    const qelmediatypes::FrameRate rate(context->ticksPerFrame);
    switch (sessionTrack->GetKind()) {
        case kSessionTrackKindAudio: {
            auto track = BE::TrackFactory::CreateAudioClipTrack(layout, int32_t(channels), rate,
                                                                context->sourceFactory);
            // The group is tested before the add action runs, so a group that cannot hold clip
            // tracks leaves the sequence unchanged.
            if (track.IsEmpty() || Query<BE::ITrackGroup>(group).IsEmpty()) return {};
            if (ExecuteAction(editor->CreateAddTrackAction(track), Query<BE::IExecutor>(sequence)) != 0)
                return {};
            return Query<BE::IAudioTrack>(track);
        }
        case kSessionTrackKindBus: {
            auto track = BE::TrackFactory::CreateAudioMixTrack(layout, rate, context->sourceFactory);
            if (track.IsEmpty()) return {};
            auto editable = group;
            if (ExecuteAction(editable->CreateAddMixTrackAction(track), Query<BE::IExecutor>(group)) != 0)
                return {};
            return Query<BE::IAudioTrack>(track);
        }
        default:
            return {};
    }
}

// Writes the channel map for a track of any layout, then a left or right position for a mono one.
// A track whose panner is no direct pan processor is left alone.
void WriteTrackPanner(const InterfaceRef<BE::IAudioTrack>& track, tbses::IQueryAudioTrack* sessionTrack) {
    if (track.IsEmpty() || sessionTrack == nullptr) return;
    auto panProcessor = Query<BE::IDirectAudioPanProcessor>(track->GetPannerComponent());
    if (panProcessor.IsEmpty()) return;
    // The set-channel-map action is run for its effect only.
    ExecuteAction(panProcessor->CreateSetChannelMapAction(GetSessionOutputChannelMap(sessionTrack)),
                  Query<BE::IExecutor>(track));
    if (track->GetChannelLayout() == qelmediatypes::CreateMonoChannelLayout())
        WriteMonoTrackPan(panProcessor, sessionTrack);
}

// Gives each channel of the session track a key, with an empty set when it is unrouted: outputs 1
// and -1 for two channels give {0: {1}, 1: {}}. Without a routing object the map has no keys at
// all.
OutputChannelMap GetSessionOutputChannelMap(tbses::IQueryAudioTrack* sessionTrack) {
    OutputChannelMap map;
    auto routing = sessionTrack ? tbsdk::Hold(sessionTrack->GetChannelRouting())
                                : tbsdk::InterfacePtr<tbses::IQueryChannelRouting>();
    if (!routing) return map;
    for (uint32_t c = 0; c < sessionTrack->GetChannelCount(); ++c) {
        const int32_t output = routing->GetOutputChannel(c);
        // Indexing creates the entry, so it must happen before the test for an unrouted channel
        // below.
        auto& outputs = map[c];
        if (output >= 0) outputs.insert(uint64_t(output));
    }
    return map;
}

// Expresses a mono track's output as a pan value in the first parameter of the pan component. Only
// channel 0 is read, as a mono track has no other.
void WriteMonoTrackPan(const InterfaceRef<BE::IDirectAudioPanProcessor>& panProcessor,
                       tbses::IQueryAudioTrack* sessionTrack) {
    auto component = Query<BE::IComponent>(panProcessor);
    if (component.IsEmpty() || sessionTrack == nullptr) return;
    auto editor = Query<BE::IComponentParamEditor>(component->GetParamAt(0));
    auto routing = tbsdk::Hold(sessionTrack->GetChannelRouting());
    if (editor.IsEmpty() || !routing) return;
    const int32_t output = routing->GetOutputChannel(0);
    if (output < 0) return;  // unrouted: no side to pan to
    // Even outputs give 0 and odd ones 1, so output 2 pans like output 0 and output 3 like output
    // 1.
    editor->SetValue(MF::ParamValue<float>(output % 2 == 1 ? 1.0f : 0.0f), true);
}

// Writes settings first, then effects, then clips. A missing argument gives 2, which differs from
// the 1 used by the other passes; after that, only effects and clips decide the result.
int WriteTrackContent(tbses::IQueryAudioTrack* sessionTrack, const InterfaceRef<BE::IAudioTrack>& track,
                      const boost::intrusive_ptr<WriteTranslationContext>& context,
                      const InterfaceRef<BE::ISequence>& sequence,
                      const InterfaceRef<BE::IAudioTrackGroup>& group) {
    auto t = Query<BE::ITrack>(track);
    if (sessionTrack == nullptr || track.IsEmpty() || !context || sequence.IsEmpty() || group.IsEmpty() ||
        t.IsEmpty())
        return 2;
    auto held = tbsdk::InterfacePtr<tbses::IQueryAudioTrack>(sessionTrack);
    WriteAudioTrackProperties(held, t);

    auto editable = track;
    const uint32_t mode = sessionTrack->GetMode();
    // The track state is set only after the mode was accepted. Neither result is passed on, so a
    // refusal here does not stop the track.
    if (ExecuteAction(editable->CreateSetTrackModeAction(PermuteEnumBackward(mode)),
                      Query<BE::IExecutor>(track)) == 0) {
        auto editableGroup = group;
        ExecuteAction(editableGroup->CreateSetTrackStateAction(t, sessionTrack->GetState(0)),
                      Query<BE::IExecutor>(group));
    }

    auto fader = track->GetVolumeComponent();
    // The switch and the volume are both written to the same volume component, and a value the
    // session track lacks is left as it is.
    if (auto onOff = tbsdk::Hold(sessionTrack->GetOnOff())) WriteBoolParamValue(onOff.Get(), fader);
    if (auto volume = tbsdk::Hold(sessionTrack->GetVolume())) WriteFloatParamFromLane(volume.Get(), context, fader);

    // A pan that cannot be written (no panner, or one of another kind) is left as it is; the
    // track's effects, clips and fades are written all the same.
    if (auto panner = tbsdk::Hold(sessionTrack->GetPanner());
        panner && WritePannerComponent(panner.Get(), context, track->GetPannerComponent()) != 0)
        context->AddWarning(qelcore::config::LocalizeAndReplace(
            kTrackPanNotWrittenWarningKey, ToWString(tbsdk::Hold(sessionTrack->GetName()))));

    int result = WriteTrackEffects(held, context, track);
    // Buses and the master end with their effects; only audio tracks go on to clips, and only when
    // the effects succeeded.
    if (result == 0 && sessionTrack->GetKind() == kSessionTrackKindAudio)
        result = WriteTrackClips(sessionTrack, track, context, sequence, group, t);
    return result;
}

// Finds the clips that overlap the given one before and after it, with -1 for none. A fade partner
// named by the clip is tested in place of the direct neighbour, and must overlap as well to be
// reported.
void FindOverlappingClips(tbses::IQueryAudioTrack* sessionTrack, uint32_t index, int32_t& previous,
                          int32_t& next) {
    previous = next = -1;
    if (sessionTrack == nullptr) return;
    auto clip = tbsdk::Hold(sessionTrack->GetClip(index));
    if (!clip) return;
    // Wide sums: a clip whose times do not fit must not overflow the test.
    const __int128 start = clip->GetStart();
    const __int128 end = start + clip->GetDuration();
    if (index > 0) {
        // A partner of -1 means none is named. Clip 3 without a partner is tested against clip 2;
        // with fade-in partner 1 it is tested against clip 1 instead.
        const int32_t j = clip->GetFadeInPartner() != -1 ? clip->GetFadeInPartner() : int32_t(index) - 1;
        auto other =
            j >= 0 ? tbsdk::Hold(sessionTrack->GetClip(uint32_t(j))) : tbsdk::InterfacePtr<tbses::IQueryAudioClip>();
        // Clips that merely touch do not count: for a clip starting at 100, one that ends at 100
        // is no overlap, one that ends at 101 is.
        if (other && __int128(other->GetStart()) + other->GetDuration() > start) previous = j;
    }
    // The last clip has nothing after it, so its fade-out partner is not looked at, just as the
    // first clip's fade-in partner is not.
    if (index + 1 < sessionTrack->GetClipCount()) {
        const int32_t j = clip->GetFadeOutPartner() != -1 ? clip->GetFadeOutPartner() : int32_t(index) + 1;
        auto other =
            j >= 0 ? tbsdk::Hold(sessionTrack->GetClip(uint32_t(j))) : tbsdk::InterfacePtr<tbses::IQueryAudioClip>();
        if (other && end > other->GetStart()) next = j;
    }
}

// Works out which part of the source the clip shows once overlaps are cut away, and sets that
// range on the master clip and the start position in the context. Where two clips overlap, each
// call trims its own clip only, so the rules for both sides must agree or the overlap would be cut
// twice or not at all.
void WriteClipMasterClipRange(tbses::IQueryAudioTrack* sessionTrack, uint32_t index,
                              const boost::intrusive_ptr<WriteTranslationContext>& context) {
    if (sessionTrack == nullptr || !context) return;
    auto clip = tbsdk::Hold(sessionTrack->GetClip(index));
    if (!clip) return;
    auto found = context->masterClips.find(clip->GetFileIndex());
    // Returns before the insert time is touched, so the context keeps its earlier value.
    if (found == context->masterClips.end() || found->second.IsEmpty()) return;
    const TickTime frame(context->ticksPerFrame);
    // The caller skips a clip whose times do not fit, so these sums are exact.
    const TickTime start = Frames(clip->GetStart(), *context);
    const TickTime end = start + Frames(clip->GetDuration(), *context);
    // The untrimmed source range: offset 20 and duration 100 give 20 to 120, in frames.
    TickTime in = Frames(clip->GetSourceOffset(), *context);
    TickTime out = in + Frames(clip->GetDuration(), *context);
    // The untrimmed start, which is moved below only if the head of the clip is cut.
    context->insertTime = start;

    int32_t previous = -1;
    int32_t next = -1;
    FindOverlappingClips(sessionTrack, index, previous, next);
    // A neighbour whose times do not fit is not written, so it overlaps nothing.
    const auto endOf = [&](const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& other) {
        // The unset time carries through the subtraction below, where the IsUnset test drops the
        // neighbour.
        return ClipTimesFit(other.Get(), *context)
                   ? Frames(other->GetStart(), *context) + Frames(other->GetDuration(), *context)
                   : TickTime::Unset();
    };
    if (previous != -1) {
        auto before = tbsdk::Hold(sessionTrack->GetClip(uint32_t(previous)));
        const TickTime overlap = endOf(before) - start;
        if (!overlap.IsUnset() && overlap > TickTime(0)) {
            // The whole overlap is cut from the head unless one of the two cases below applies.
            // This includes equal stacking order, where the earlier clip keeps its tail.
            TickTime shift = overlap;
            if (clip->GetFadeInPartner() != -1 && HasSessionClipFade(clip.Get(), true))
                shift = TickTime(shift.GetTicks() / 2);  // the two clips share the crossfade
            else if (before->GetStackingOrder() < clip->GetStackingOrder())
                shift = TickTime(0);  // this clip lies on top and stays whole
            in += shift;
            // The insert time moves along with the in point, so the remaining material keeps its
            // place on the timeline. Half of a 5-frame overlap is 2.5 frames, hence the alignment
            // to a frame; the in point itself is not aligned.
            context->insertTime = (context->insertTime + shift).AlignToFrame(frame);
        }
    }
    if (next != -1) {
        auto after = tbsdk::Hold(sessionTrack->GetClip(uint32_t(next)));
        // Measured from this clip's untrimmed end, the mirror image of the overlap at the head.
        const TickTime overlap =
            ClipTimesFit(after.Get(), *context) ? end - Frames(after->GetStart(), *context) : TickTime::Unset();
        if (!overlap.IsUnset() && overlap > TickTime(0)) {
            // In a crossfade of 10 frames this clip gives up its last 5 and the next one its first
            // 5, so they meet in the middle. Without a crossfade the tail is cut only when the
            // later clip lies strictly above. The insert time does not change, as the start stays
            // put.
            if (clip->GetFadeOutPartner() != -1 && HasSessionClipFade(clip.Get(), false))
                out -= TickTime(overlap.GetTicks() / 2);
            else if (after->GetStackingOrder() > clip->GetStackingOrder())
                out -= overlap;
        }
    }
    // A refusal does not stop the writing: the clip is named in a warning, and the insert time
    // worked out above stays in the context.
    if (!SetMasterClipRange(found->second, in, out))
        context->AddWarning(
            qelcore::config::LocalizeAndReplace(kClipRangeRefusedWarningKey, ToWString(tbsdk::Hold(clip->GetName()))));
}

}  // namespace tbs::project

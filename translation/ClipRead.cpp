/*
 * Copies back-end track items, and a whole sequence as one clip, into session clips. An item first
 * gets the information that audio and video clips share; an audio clip then gets its sound, read
 * from the item's component chain, its panner and its source clip, while a video clip gets picture
 * settings. The audio steps OR their answers, so one failure shows in the result without stopping
 * the later steps. The context carries what outlives a single clip, such as the track's channels
 * and the ticks per frame, and these must be set before a clip is read.
 */
#include "translation/ClipRead.h"

#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>
#include <tbs/project/VolumeTranslation.h>

#include "frame/StaticConstants.h"
#include "qelmediatypes/MediaTypes.h"
#include "translation/ClipLabelColors.h"
#include "translation/ClipQueries.h"
#include "translation/ClipSpeed.h"
#include "translation/ComponentChains.h"
#include "translation/EffectsRead.h"
#include "translation/FadeTranslation.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

// A template because the session's general, audio and video clip handles are separate types that
// take the same setters. The check comes before the first write, so an answer of 1 leaves the clip
// as it was.
template <typename Clip>
int TranslateClipInfoOf(const ClipItemFacts& facts, const boost::intrusive_ptr<ReadTranslationContext>& context,
                        Clip& clip) {
    if (facts.item.IsEmpty() || !clip || !context) return 1;
    clip->SetName(ClipNameOf(facts.childClip).c_str());
    clip->SetStart(facts.startFrames);
    clip->SetDuration(facts.durationFrames);
    clip->SetSourceOffset(facts.inPointFrames);
    clip->SetOption(0);
    // The flag decides, not the index: an index that was resolved to nothing is not looked up a
    // second time. Without any index the clip keeps the file index it had.
    const auto index =
        facts.fileIndexResolved ? facts.fileIndex : SessionFileIndexOf(SessionFilePathOf(facts, *context), *context);
    if (index) clip->SetFileIndex(*index);
    // Only a clip track item gets a hue, and only when one can be read; otherwise the session
    // clip's own hue stays.
    if (!facts.clipItem.IsEmpty()) {
        double hue = 0;
        if (ReadClipLabelHue(facts.labelOfProjectItem, facts.childClip, hue)) clip->SetColorHue(hue);
    }
    return 0;
}

template <typename Clip>
int TranslateClipInfoOf(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                        Clip& clip) {
    // Checked before the facts are gathered, since GetClipItemFacts works from both the item and
    // the context.
    if (item.IsEmpty() || !clip || !context) return 1;
    return TranslateClipInfoOf(GetClipItemFacts(item, context), context, clip);
}

/// The chain component that holds the clip's sound adjustments; empty when there is none.
InterfaceRef<BE::IComponent> FindAdjustmentsComponent(const std::vector<InterfaceRef<BE::IComponent>>& components) {
    // The first match in chain order wins, and empty entries are passed over.
    for (auto& component : components)
        if (!component.IsEmpty() && component->HasID(constants::kAdjustmentsModeID)) return component;
    return {};
}

/// The clip's channels onto the session clip's, numbered from 0 in the track's channel order;
/// a channel the clip does not route takes no number. A stereo clip on a one-channel track
/// keeps both channels unless the track is split.
void TranslateChannelSources(const ChannelRouting& routing, const boost::intrusive_ptr<ReadTranslationContext>& context,
                             tbses::IEditAudioClip& clip) {
    // A copy, because the list belongs to the context and the next line may lengthen it for this
    // clip only.
    std::vector<uint32_t> channels = context->trackChannels;
    // With track channels {0} and a clip routing 0 and 1, the list becomes {0, 1} and both are
    // kept; on a split track it stays {0} and channel 1 is dropped.
    if (channels.size() == 1 && routing.size() == 2 && !context->trackIsSplit) channels.push_back(1);
    // Advances only on a routed channel, so the session's numbers have no gaps: for track channels
    // {0, 1, 2} and a routing of 0 and 2, session channel 0 takes the source of 0 and session
    // channel 1 the source of 2.
    uint32_t n = 0;
    for (uint32_t channel : channels)
        if (auto source = routing.find(channel); source != routing.end())
            clip.SetChannelSource(n++, source->second);
}

/// The three picture writes: the rate when it is set, the size, the field order.
void WritePicture(qelmediatypes::FrameRate rate, const qelcore::geom::RectT<int>& rect, int32_t fieldType,
                  tbses::IEditVideoSettings& settings) {
    if (!rate.IsUnset()) {
        const auto [numerator, denominator] = qelmediatypes::FrameRateToRatio(rate);
        settings.SetFrameRate(numerator, denominator);
    }
    // Right and bottom stand for width and height, which holds for a rectangle that starts at 0,
    // 0: {0, 0, 1920, 1080} gives 1920 by 1080.
    settings.SetFrameSize(rect.right, rect.bottom);
    settings.SetFieldOrder(fieldType >= 0 && fieldType <= 2 ? fieldType : 0);
}

}  // namespace

int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditClip>& clip) {
    return TranslateClipInfoOf(item, context, clip);
}
int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip) {
    return TranslateClipInfoOf(item, context, clip);
}

int TranslateAudioClipTrackItem(const InterfaceRef<BE::IAudioClipTrackItem>& item,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip) {
    return TranslateAudioClipTrackItemOf(GetClipItemFacts(Query<BE::ITrackItem>(item), context), context, clip);
}

int TranslateAudioClipTrackItemOf(const ClipItemFacts& facts, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip) {
    const auto& clipItem = facts.clipItem;
    const auto& trackItem = facts.item;
    const auto audioClip = Query<BE::IAudioClip>(facts.clip);
    if (clipItem.IsEmpty() || trackItem.IsEmpty() || audioClip.IsEmpty() || !clip || !context) return 1;

    // Answers are OR'ed from here on, so the final value only tells zero from non-zero; 1 and 2
    // together would read as 3.
    int result = TranslateClipInfoOf(facts, context, clip);

    // WriteClipSwitch in ClipWrite.cpp reads the switch back from parameter 1 of this same state
    // component.
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> state(clip->GetState());
    result |= CopyBoolParamAsFloat(clipItem, state.Get());

    // The chain is read once for the volume, the effects and the adjustments.
    std::vector<InterfaceRef<BE::IComponent>> components;
    GetChainComponents(trackItem, components);
    const auto volumeComponent = FindVolumeComponentIn(components);
    const auto adjustmentsComponent = FindAdjustmentsComponent(components);

    // Two sources meet in one session component: the static gain comes from the source clip, the
    // level keyframes from the volume component in the item's chain. A chain without that
    // component is no failure.
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> volume(clip->GetVolume());
    result |= ReadParamStaticValue(audioClip->GetGain(), context, volume.Get());
    if (!volumeComponent.IsEmpty()) result |= ReadVolumeLevelKeyframes(volumeComponent, context, volume.Get());

    // The session panner is asked for even when the item has no panner of its own.
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> pannerTarget(clip->GetPanner());
    // Stays empty whenever GetClipPannerComponent answers false, and ReadActiveComponent below is
    // then called without a panner component.
    InterfaceRef<qelcore::classref::UnknownBase> panner;
    if (GetClipPannerComponent(trackItem, panner))
        result |= ReadPannerComponent(panner, context, pannerTarget.Get());
    result |= ReadActiveComponent(Query<BE::IComponent>(panner), trackItem, clip.Get(), context);

    tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
    // The move gives the list away, so nothing may read components after this call. The volume and
    // adjustments components were looked up earlier and are held by handles of their own.
    result |= ReadClipEffectsOf(std::move(components), volumeComponent, context, rack.Get());

    // Has to stay between the reading of the effects and the clearing of adjustmentsState, while
    // the state still describes this clip.
    tbsdk::InterfacePtr<tbses::IEditAdjustments> adjustments(clip->GetAdjustments());
    if (!adjustmentsComponent.IsEmpty() && adjustments)
        result |= CopyAdjustmentsProperty(adjustmentsComponent, context, adjustments.Get());
    // The instance ids belong to this clip's effects: the next clip starts afresh.
    context->adjustmentsState.clear();

    tbsdk::InterfacePtr<tbses::IEditStretch> stretch(clip->GetStretch());
    // A clip without a stretch is skipped here because TranslateClipSpeed would answer 1 for it
    // and mark the whole clip as failed.
    if (stretch) result |= TranslateClipSpeed(clipItem, facts.clip, facts.childClip, context, stretch);

    TranslateChannelSources(facts.routing, context, *clip);

    result |= TranslateClipFadesOf(facts, context, clip);
    return result;
}

bool GetClipPannerComponent(const InterfaceRef<BE::ITrackItem>& item,
                            InterfaceRef<qelcore::classref::UnknownBase>& panner) {
    const auto audioItem = Query<BE::IAudioClipTrackItem>(item);
    if (audioItem.IsEmpty()) return false;
    panner = audioItem->GetPannerComponent();
    return !panner.IsEmpty();
}

int TranslateVideoClipTrackItem(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip) {
    if (item.IsEmpty() || !clip) return 1;
    const int result = TranslateClipInfoOf(item, context, clip);
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
    // The answer is dropped on purpose of the result's meaning: an item without video segments
    // still counts as translated, with its picture settings left alone.
    if (settings) TranslateVideoSegments(item, context, settings);
    return result;
}

int TranslateVideoSegments(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>&,
                           tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings) {
    auto segments = Query<BE::IVideoSegments>(item);
    if (segments.IsEmpty() || !settings) return 1;
    WritePicture(segments->GetFrameRate(), segments->GetFrameRect(), segments->GetFieldType(), *settings);
    return 0;
}

int TranslateVideoClipSettings(const InterfaceRef<BE::ISequence>& sequence,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip) {
    if (sequence.IsEmpty() || !clip || !context) return 1;
    clip->SetName(sequence->GetName().c_str());
    clip->SetStart(0);
    clip->SetSourceOffset(0);
    // Ticks become whole frames by way of the context's ticks per frame: at 100 ticks per frame, a
    // sequence of 25000 ticks lasts 250 frames.
    clip->SetDuration(sequence->GetDuration().ToFrame64(qelmediatypes::TickTime(context->ticksPerFrame)));
    // Marks the clip as standing for the sequence; unlike TranslateClipInfoOf, this path writes no
    // file index and no hue.
    clip->SetWholeSequence(true);
    clip->SetOption(0);
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
    // By now the name, times and flag are written, so this 1 leaves a partly filled clip behind.
    if (!settings) return 1;
    return TranslateSequenceVideoSettings(sequence, context, settings);
}

int TranslateSequenceVideoSettings(const InterfaceRef<BE::ISequence>& sequence,
                                   const boost::intrusive_ptr<ReadTranslationContext>&,
                                   tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings) {
    if (sequence.IsEmpty() || !settings) return 1;
    WritePicture(sequence->GetVideoFrameRate(), sequence->GetFrameRect(), sequence->GetFieldType(), *settings);
    return 0;
}

}  // namespace tbs::project

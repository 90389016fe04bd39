#include <tbs/project/ClipWrite.h>

#include <algorithm>
#include <string>
#include <vector>

#include <tbs/project/EffectTranslation.h>
#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>
#include <tbs/project/VolumeTranslation.h>

#include "be/AudioMixing.h"
#include "be/Properties.h"
#include "be/SequenceEditing.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/ClipLabelColors.h"
#include "translation/ClipQueries.h"
#include "translation/ComponentChains.h"

namespace tbs::project {

namespace {

using qelcore::classref::Query;
using qelcore::classref::UnknownBase;
using ItemList = std::vector<InterfaceRef<BE::ITrackItem>>;

/// The insert of either media; `placed`, when given, gets the items the insert made.
int InsertClipSelection(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                        const boost::intrusive_ptr<WriteTranslationContext>& context,
                        const InterfaceRef<BE::ISequence>& sequence, int64_t videoTrackIndex, int64_t audioTrackIndex,
                        int32_t mediaType, ItemList* placed) {
    if (!clip || sequence.IsEmpty() || !context) return 2;
    const auto master = context->masterClips.find(clip->GetFileIndex());
    if (master == context->masterClips.end() || master->second.IsEmpty()) return 1;
    const bool video = mediaType == BE::kMediaType_Video;
    const auto rate = video ? sequence->GetVideoFrameRate() : sequence->GetAudioFrameRate();
    const auto selection = BE::TrackItemSelectionFactory::CreateSelection(
        master->second, rate, context->sourceFactory, context->insertTime, video, !video, false,
        BE::TrackItemSelectionMode::kNone, true);
    if (selection.IsEmpty()) return 1;
    const auto editor = Query<BE::ISequenceEditor>(sequence);
    if (editor.IsEmpty()) return 1;
    const qelmediatypes::TickTime zero(0);
    if (editor->CanPlaceSelection(selection, zero, videoTrackIndex, audioTrackIndex, false, false, mediaType, true, 0) != 0)
        return 1;
    // The editor fills the list while the action runs, so it lives until the run is over.
    ItemList list;
    const auto action = editor->CreatePlaceSelectionAction(selection, zero, videoTrackIndex, audioTrackIndex, false,
                                                           false, false, mediaType, false, list);
    const int result = ExecuteAction(action, Query<BE::IExecutor>(sequence));
    if (placed) *placed = std::move(list);
    return result;
}

bool Contains(const ItemList& items, const InterfaceRef<BE::ITrackItem>& item) {
    return std::any_of(items.begin(), items.end(), [&](const auto& other) { return other.Get() == item.Get(); });
}

/// The item the insert made on `track`: from the insert's list, else the item at `insertTime`
/// that was not on the track before. Never an item that was there already (a clip under the
/// new one at the same time).
InterfaceRef<BE::ITrackItem> FindPlacedItem(const ItemList& placed, const ItemList& before,
                                            const InterfaceRef<BE::ITrack>& track,
                                            const InterfaceRef<BE::IClipTrack>& clipTrack, qelmediatypes::TickTime time) {
    for (const auto& item : placed) {
        const auto owner = item.IsEmpty() ? InterfaceRef<BE::ITrack>() : item->GetTrack();
        if (!owner.IsEmpty() && owner.Get() == track.Get()) return item;
    }
    for (const auto& item : clipTrack->GetTrackItems())
        if (!item.IsEmpty() && item->GetStart() <= time && time < item->GetEnd() && !Contains(before, item)) return item;
    return {};
}

/// Whether the item's panner takes the session panner's pan: its kind is the session's (a
/// session panner without an effect id writes nothing and counts as taken).
bool PannerTakesSessionPan(tbses::IQueryAudioComponent* sessionPanner, const InterfaceRef<UnknownBase>& panner) {
    const auto effectId = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(sessionPanner->GetEffectId()));
    if (effectId.empty()) return true;
    const auto serializeable = Query<BE::ISerializeable>(panner);
    return !serializeable.IsEmpty() && GetPannerEffectID(serializeable->GetClassID()) == effectId;
}

UTF16String SkippedClipPanWarning(const WriteTranslationContext& context) {
    return qelcore::config::LocalizeAndReplace(kClipPanNotWrittenWarningKey, context.firstSkippedClipPan,
                                               qelcore::string::UTF8to16(std::to_string(context.skippedClipPans)));
}

/// Counts a clip pan left out; the run's one warning about them gets the new count.
void NoteSkippedClipPan(WriteTranslationContext& context, const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip) {
    if (context.skippedClipPans == 0)
        context.firstSkippedClipPan = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(clip->GetName()));
    else
        context.warnings.erase(SkippedClipPanWarning(context));
    ++context.skippedClipPans;
    context.AddWarning(SkippedClipPanWarning(context));
}

/// The session clip's switch (parameter 1 of its state, 0.0 off) onto the item, so that a clip
/// switched off stays off; a new item is on, so only a change runs an action.
int WriteClipSwitch(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip, const InterfaceRef<BE::ITrackItem>& item) {
    const tbsdk::InterfacePtr<tbses::IQueryAudioComponent> state(clip->GetState());
    float value = 1.0f;
    if (!state || !state->GetParameter(1, value)) return 0;
    const bool on = value != 0.0f;
    const auto clipItem = Query<BE::IClipTrackItem>(item);
    if (clipItem.IsEmpty()) return 1;
    if (clipItem->IsEnabled() == on) return 0;
    auto editable = clipItem;
    return ExecuteAction(editable->CreateSetEnabledAction(on), Query<BE::IExecutor>(item));
}

/// The steps after the placement: switch, volume keys, gain, pan and effects, OR'ed.
int WriteAudioClipContent(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip,
                          const boost::intrusive_ptr<WriteTranslationContext>& context,
                          const InterfaceRef<BE::ITrackItem>& item) {
    int result = WriteClipSwitch(clip, item);
    tbsdk::InterfacePtr<tbses::IQueryAudioComponent> volume(clip->GetVolume());
    InterfaceRef<BE::IComponent> volumeComponent;
    if (FindVolumeComponent(item, volumeComponent))
        result |= WriteVolumeLevelKeyframes(volume.Get(), context, volumeComponent);
    if (const auto audioClip = Query<BE::IAudioClip>(GetClip(item)); !audioClip.IsEmpty())
        result |= WriteParamStaticValue(volume.Get(), audioClip);

    tbsdk::InterfacePtr<tbses::IQueryAudioComponent> panner(clip->GetPanner());
    const auto clipItem = Query<BE::IAudioClipTrackItem>(item);
    const auto pannerComponent = clipItem.IsEmpty() ? InterfaceRef<UnknownBase>() : clipItem->GetPannerComponent();
    // A pan the item's panner cannot take is left out with a warning; the clip's other steps
    // still count.
    if (!pannerComponent.IsEmpty() && panner) {
        if (PannerTakesSessionPan(panner.Get(), pannerComponent))
            result |= WritePannerComponent(panner.Get(), context, pannerComponent);
        else
            NoteSkippedClipPan(*context, clip);
    }

    result |= WriteClipEffects(clip, context, item);
    return result;
}

int WriteClipProperties(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip, const InterfaceRef<BE::ITrackItem>& item) {
    const auto clipItem = Query<BE::IClipTrackItem>(item);
    if (!clip || clipItem.IsEmpty()) return 1;
    const auto child = clipItem->GetChildClip();
    if (child.IsEmpty()) return 1;
    const UTF16String name = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(clip->GetName()));
    int result = ExecuteAction(child->CreateSetNameAction(name), Query<BE::IExecutor>(item));
    if (result == 0)
        if (const auto backEndClip = child->GetClip(); !backEndClip.IsEmpty())
            result = WriteClipLabel(clip->GetColorHue(), backEndClip);
    return result;
}

}  // namespace

int InsertAudioClipSelection(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                             const boost::intrusive_ptr<WriteTranslationContext>& context,
                             const InterfaceRef<BE::ISequence>& sequence, int64_t videoTrackIndex,
                             int64_t audioTrackIndex) {
    return InsertClipSelection(clip, context, sequence, videoTrackIndex, audioTrackIndex, BE::kMediaType_Audio, nullptr);
}

int InsertVideoClipSelection(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
                             const boost::intrusive_ptr<WriteTranslationContext>& context,
                             const InterfaceRef<BE::ISequence>& sequence, int64_t videoTrackIndex,
                             int64_t audioTrackIndex) {
    return InsertClipSelection(clip, context, sequence, videoTrackIndex, audioTrackIndex, BE::kMediaType_Video, nullptr);
}

int WriteAudioClipProperties(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip, const InterfaceRef<BE::ITrackItem>& item) {
    return WriteClipProperties(clip, item);
}

int WriteVideoClipProperties(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip, const InterfaceRef<BE::ITrackItem>& item) {
    return WriteClipProperties(clip, item);
}

bool ClipTimesFit(tbses::IQueryClip* clip, const TranslationContext& context) {
    if (clip == nullptr) return false;
    const qelmediatypes::TickTime frame(context.ticksPerFrame);
    const auto length = qelmediatypes::TickTime::FromFrames(clip->GetDuration(), frame);
    // A sum is unset when either part is, so these also check each time on its own.
    return !(qelmediatypes::TickTime::FromFrames(clip->GetStart(), frame) + length).IsUnset() &&
           !(qelmediatypes::TickTime::FromFrames(clip->GetSourceOffset(), frame) + length).IsUnset();
}

bool CheckClipTimes(tbses::IQueryClip* clip, TranslationContext& context) {
    if (ClipTimesFit(clip, context)) return true;
    const auto name = clip ? ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(clip->GetName())) : UTF16String();
    context.AddWarning(qelcore::config::LocalizeAndReplace(kClipTimesOutOfRangeWarningKey, name));
    return false;
}

namespace {

/// Places the clip on the track and finds the item it made; the placement's answer, or 1
/// when there is no item.
int PlaceClip(const tbsdk::InterfacePtr<tbses::IQueryClip>& clip,
              const boost::intrusive_ptr<WriteTranslationContext>& context, const InterfaceRef<BE::ISequence>& sequence,
              const InterfaceRef<BE::ITrack>& track, int32_t mediaType, InterfaceRef<BE::ITrackItem>& item) {
    const auto clipTrack = Query<BE::IClipTrack>(track);
    // Only an item covering the insert time can be mistaken for the new one.
    const ItemList before = clipTrack.IsEmpty() ? ItemList() : clipTrack->GetTrackItemsAt(context->insertTime);
    const auto index = int64_t(track->GetIndex());
    const bool video = mediaType == BE::kMediaType_Video;
    ItemList placed;
    const int result =
        InsertClipSelection(clip, context, sequence, video ? index : 0, video ? 0 : index, mediaType, &placed);
    if (result != 0) return result;
    if (clipTrack.IsEmpty()) return 1;
    item = FindPlacedItem(placed, before, track, clipTrack, context->insertTime);
    return item.IsEmpty() ? 1 : 0;
}

}  // namespace

int WriteAudioClipTrack(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip,
                        const boost::intrusive_ptr<WriteTranslationContext>& context,
                        const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IAudioTrack>& track) {
    const auto backEndTrack = Query<BE::ITrack>(track);
    if (!clip || !context || sequence.IsEmpty() || backEndTrack.IsEmpty()) return 1;
    if (!CheckClipTimes(clip.Get(), *context)) return 0;
    InterfaceRef<BE::ITrackItem> item;
    const int placed = PlaceClip(tbsdk::InterfacePtr<tbses::IQueryClip>(clip.Get()), context, sequence, backEndTrack,
                                 BE::kMediaType_Audio, item);
    if (placed != 0) return placed;
    // The name and label do not decide an audio clip's answer.
    WriteAudioClipProperties(tbsdk::InterfacePtr<tbses::IQueryClip>(clip.Get()), item);
    return WriteAudioClipContent(clip, context, item);
}

int WriteVideoClipTrack(const tbsdk::InterfacePtr<tbses::IQueryVideoClip>& clip,
                        const boost::intrusive_ptr<WriteTranslationContext>& context,
                        const InterfaceRef<BE::ISequence>& sequence, const InterfaceRef<BE::IClipTrack>& track) {
    const auto backEndTrack = Query<BE::ITrack>(track);
    if (!clip || !context || sequence.IsEmpty() || backEndTrack.IsEmpty()) return 1;
    if (!CheckClipTimes(clip.Get(), *context)) return 0;
    context->insertTime =
        qelmediatypes::TickTime::FromFrames(clip->GetStart(), qelmediatypes::TickTime(context->ticksPerFrame));
    const tbsdk::InterfacePtr<tbses::IQueryClip> common(clip.Get());
    InterfaceRef<BE::ITrackItem> item;
    const int placed = PlaceClip(common, context, sequence, backEndTrack, BE::kMediaType_Video, item);
    if (placed != 0) return placed;
    return WriteVideoClipProperties(common, item);
}

}  // namespace tbs::project

/*
 * Turns a rendered audio file into back-end media and puts it in place of a track item's old
 * source. ReplaceTrackItemWithRenderedFile leads: it builds media and a master clip from the file,
 * then fills the caller's compound with the edits that add the clip to the project, route its
 * channels, trim it and neutralise what the render already holds. The compound is not run here,
 * yet some changes take effect at once: the retargeting of the referred clip, its channel type,
 * the removal of the expanded offset and the skip mark. Media and master clip come first, because
 * a failure there returns with the compound untouched.
 */
#include "rendering/RenderedFileClip.h"

#include <limits>
#include <map>
#include <string>

#include "be/AudioMixing.h"
#include "be/ComponentEditing.h"
#include "be/MediaFactory.h"
#include "frame/StaticConstants.h"
#include "ml/ImporterFactory.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Errors.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Trace.h"
#include "rendering/RenderComponents.h"
#include "rendering/RenderingUtils.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

constexpr const char* kTraceCategory = "TbStrandelSupport.RenderedFileClip";

// Keeps the layout's order, so a label's position in the result is that channel's index in the
// layout.
std::vector<uint32_t> ChannelsOf(const qelmediatypes::AudioChannelLayout& layout) {
    std::vector<uint32_t> channels;
    for (const auto& channel : layout) channels.push_back(channel.label);
    return channels;
}

/// The item's audio clip (its child clip's clip), or empty.
InterfaceRef<BE::IAudioClip> ItemAudioClip(const InterfaceRef<BE::IClipTrackItem>& item) {
    auto child = item ? item->GetChildClip() : InterfaceRef<BE::IChildClip>();
    return Query<BE::IAudioClip>(child ? child->GetClip() : InterfaceRef<BE::IClip>());
}

// Picks the rate the file is described at, in falling order of preference: the sequence's audio
// rate when the item has an audio clip, the rate of the master clip's audio clip, then the fixed
// default. A sequence without an item audio clip is passed over, so such an item takes its rate
// from the master clip.
qelmediatypes::FrameRate RenderedAudioRate(const InterfaceRef<BE::ISequence>& sequence,
                                           const InterfaceRef<BE::IMasterClip>& masterClip,
                                           const InterfaceRef<BE::IAudioClip>& itemAudio) {
    if (itemAudio && sequence) return sequence->GetAudioFrameRate();
    if (masterClip)
        if (auto clip = masterClip->GetClip(BE::kMediaType_Audio); Query<BE::IAudioClip>(clip))
            return clip->GetFrameRate();
    return qelmediatypes::FrameRate(kDefaultRenderedAudioFrameTicks);
}

/// Points the referred clip use at the new master clip's audio: its channel type now, and one
/// set-channel-source edit per channel of each audio content into the compound.
void RouteChannels(const InterfaceRef<BE::IChildClip>& referred,
                   const InterfaceRef<BE::IAudioClip>& itemAudio,
                   const InterfaceRef<BE::IMasterClip>& newMasterClip, BE::ICompoundAction& compound) {
    auto referredAudio = Query<BE::IAudioClip>(referred ? referred->GetClip() : InterfaceRef<BE::IClip>());
    if (!referredAudio) return;
    BE::MasterClipUtils::AudioContentIndexMap contents;
    // Without an item audio clip the map stays empty, the loop below does nothing and the referred
    // clip keeps its old master clip.
    if (itemAudio) {
        // The channel type is set directly, before it is read back for `perContent` and before the
        // channel count limits the loop.
        referredAudio->SetChannelType(itemAudio->GetAudioChannelType());
        contents = BE::MasterClipUtils::CreateAudioContentIndexMap(newMasterClip);
        std::map<uint64_t, uint64_t> scratch;
        referred->Retarget(newMasterClip, scratch);
    }
    // With type 3 the content's index from the map is the last argument of the action; otherwise
    // it is the channel's own position. A content with index 1 and one channel thus gives
    // (content, 0, 1) for type 3 and (content, 0, 0) for the others.
    const bool perContent = referredAudio->GetAudioChannelType() == 3;
    uint32_t entry = 0;
    // `entry` counts contents, not channels: at most as many contents are routed as the referred
    // clip has channels, and surplus contents in the map are left alone.
    for (auto it = contents.begin(); it != contents.end() && entry < referredAudio->GetChannelCount();
         ++it, ++entry) {
        const auto& [content, index] = *it;
        const auto channels = GetContentAudioChannels(content);
        for (uint32_t c = 0; c < channels.size(); ++c)
            compound.AddAction(
                referredAudio->CreateSetChannelSourceAction(content, c, perContent ? index : c));
    }
}

/// Neutralises what the rendered file already holds: the clip's volume and panner, and its
/// effects when they were rendered in; otherwise moves the item's keys by `shift`.
void NeutraliseRenderedTreatment(const InterfaceRef<BE::IClipTrackItem>& trackItem,
                                 const RenderSourceOptions& options, TickTime shift,
                                 BE::ICompoundAction& compound) {
    // Modes 2 and 3 count as rendered in whatever the item holds; mode 1 does so only when the
    // item has an audio filter that cannot be translated. In other modes the effects stay live on
    // the item.
    const bool effectsRendered =
        options.effectsMode == 2 || options.effectsMode == 3 ||
        (options.effectsMode == 1 && HasNonTranslatableAudioFilter(trackItem, options));
    auto audioItem = Query<BE::IAudioClipTrackItem>(trackItem);
    auto panner =
        audioItem ? audioItem->GetPannerComponent() : InterfaceRef<qelcore::classref::UnknownBase>();
    auto owner = Query<BE::IComponentOwner>(trackItem);
    auto chain = owner ? owner->GetComponentChain() : InterfaceRef<BE::IComponentChain>();
    auto editor = Query<BE::IComponentChainEditor>(chain);

    // Neither volume nor effects are in the file here, so all components stay and only their key
    // times move by `shift`, to match the new clip's in point. The panner is reached through the
    // audio item and shifted separately, by its first parameter; without keys it needs no edit.
    if (options.stripClipVolume && !effectsRendered) {
        if (auto pannerComponent = Query<BE::IComponent>(panner);
            pannerComponent && pannerComponent->GetKeyCount() != 0)
            if (auto pan = Query<BE::IComponentParamEditor>(pannerComponent->GetParamAt(0)))
                compound.AddAction(pan->CreateTimeOffsetAction(shift));
        if (editor) compound.AddAction(editor->CreateTimeOffsetAction(TickTime(0), shift));
        return;
    }
    const auto item = Query<BE::ITrackItem>(trackItem);
    // Both variants of the volume component are fetched, since the reset below treats each of them
    // and the removal loop has to recognise each of them.
    const InterfaceRef<BE::IComponent> volumes[] = {
        BE::AudioFilterUtilities::GetTrackItemVolumeComponent(item, false),
        BE::AudioFilterUtilities::GetTrackItemVolumeComponent(item, true)};
    // The clip volume and pan were rendered into the file, so leaving them on the item would apply
    // them a second time.
    if (!options.stripClipVolume) {
        if (auto reset = BE::AudioFilterUtilities::CreateResetPannerComponentAction(panner))
            compound.AddAction(reset);
        for (const auto& volume : volumes)
            if (volume)
                if (auto reset = BE::AudioFilterUtilities::CreateResetVolumeComponentAction(
                        volume, false, volume->GetKeyCount()))
                    compound.AddAction(reset);
    }
    if (!effectsRendered) return;
    if (chain && editor) {
        std::vector<InterfaceRef<BE::IComponent>> components;
        chain->GetComponents(components);
        for (const auto& component : components) {
            // Volume components are never removed: they were either reset above or, with
            // `stripClipVolume`, are not in the file and must go on working. They are told apart
            // by object identity.
            if (component.Get() == volumes[0].Get() || component.Get() == volumes[1].Get()) continue;
            compound.AddAction(editor->CreateRemoveComponentAction(component));
        }
    }
    // Reached only when the effects are in the file. The mark is set at once through the object's
    // own executor and is not part of the compound.
    MarkSkipZnwTranslation(InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
        InterfaceRef<BE::IClipTrackItem>(trackItem)));
}

}  // namespace

// Media made before a failing creation stay in `media`, so a caller has to look at the result
// before using the list. A result that is not negative does not promise an entry either, because
// an empty creation is skipped.
int CreateFileMediaForRenderedFile(const qelcore::UTF16String& path,
                                   const qelmediatypes::FrameRate& audioFrameRate,
                                   std::vector<InterfaceRef<BE::IMedia>>& media) {
    auto factory = Query<ML::IImporterFactory>(ML::ImporterFactory::Create());
    if (!factory) qelcore::config::DoThrowNullPtrException("ML::IImporterFactory");
    InterfaceRef<BE::IMediaInfo> info;
    MF::BinaryData privateData;
    std::map<qelcore::UTF16String, qelcore::UTF16String> metadata;
    // Starts as the requested rate and is handed to the importer, which can replace it; the media
    // are then created with whatever it holds afterwards.
    qelmediatypes::FrameRate reportedRate = audioFrameRate;
    int result = factory->DescribeFile(path, audioFrameRate, qelmediatypes::kPixelAspectRatio_Square, info,
                                       privateData, metadata, reportedRate);
    if (result < 0) return result;
    const size_t clips = info ? info->GetMediaCount() : 0;
    if (clips == 0) return qelcore::codes::kGeneralFailure;
    for (size_t index = 0; index < clips; ++index) {
        InterfaceRef<BE::IMedia> made;
        result = BE::MediaFactory::CreateFileMedia(info, privateData, metadata, reportedRate, false, false,
                                                   -1, index, made);
        if (result < 0) return result;
        if (made) media.push_back(made);
    }
    return result;
}

// A media content is decided by its audio stream alone: without one the list is empty and the
// sequence branch is not tried.
std::vector<uint32_t> GetContentAudioChannels(const InterfaceRef<BE::IContent>& content) {
    if (auto mediaContent = Query<BE::IMediaContent>(content)) {
        auto media = mediaContent->GetMedia();
        auto stream = Query<BE::IAudioStream>(media ? media->GetStream(BE::kMediaType_Audio)
                                                    : InterfaceRef<BE::IMediaStream>());
        return stream ? ChannelsOf(stream->GetChannelLayout()) : std::vector<uint32_t>();
    }
    if (auto sequenceContent = Query<BE::ISequenceContent>(content)) {
        auto sequence = sequenceContent->GetSequence();
        auto group = Query<BE::IAudioTrackGroup>(sequence ? sequence->GetAudioTrackGroup()
                                                          : InterfaceRef<BE::ITrackGroup>());
        return group ? ChannelsOf(group->GetChannelLayout()) : std::vector<uint32_t>();
    }
    return {};
}

qelmediatypes::TimeDisplay GetProjectTimeDisplay(InterfaceRef<BE::IProject> project,
                                                 qelmediatypes::FrameRate frameRate, bool dropFrame) {
    auto settings = project ? project->GetProjectSettings() : InterfaceRef<BE::IProjectSettings>();
    if (settings) {
        const auto display = settings->GetTimeDisplay();
        // A display that does not count hours, minutes, seconds and frames is taken over as it is,
        // so `frameRate` and `dropFrame` matter only past this point.
        if (!qelmediatypes::IsHMSFTimeDisplay(display, false)) return display;
    }
    return qelmediatypes::GetTimeDisplayForFrameRate(frameRate, dropFrame, false,
                                                     kRenderedClipTimeDisplayType, false);
}

// Fills `compound` for the caller to run. An empty path returns at once, and a file that gives no
// media or no master clip is traced and changes nothing.
void ReplaceTrackItemWithRenderedFile(const qelcore::UTF16String& path,
                                      const InterfaceRef<BE::IProject>& project,
                                      const InterfaceRef<BE::ISequence>& sequence,
                                      const InterfaceRef<BE::IMasterClip>& masterClip,
                                      const InterfaceRef<BE::IClipTrackItem>& trackItem,
                                      const RenderSourceOptions& options,
                                      const InterfaceRef<BE::ICompoundAction>& compound) {
    if (path.empty()) return;
    auto& edits = *compound.CheckedGet();
    auto& item = *Query<BE::ITrackItem>(trackItem).CheckedGet();
    const auto itemAudio = ItemAudioClip(trackItem);

    std::vector<InterfaceRef<BE::IMedia>> media;
    const int made =
        CreateFileMediaForRenderedFile(path, RenderedAudioRate(sequence, masterClip, itemAudio), media);
    // Both tests are needed: a failure can leave some media in the list, and a success can leave
    // it empty.
    if (made < 0 || media.empty()) {
        // Nothing was added yet: the item and the project stay as they are.
        qelcore::debug::Trace(1, kTraceCategory,
                              "ReplaceTrackItemWithRenderedFile: " + qelcore::string::UTF16to8(path) +
                                  " gave no media (" + std::to_string(made) + ")");
        return;
    }
    const auto display = GetProjectTimeDisplay(project, qelmediatypes::kTime_Unset, true);
    auto newMasterClip = BE::MasterClipFactory::CreateMasterClip(media, display);
    auto newItem = BE::ProjectItemFactory::CreateClipProjectItem(newMasterClip, false);
    if (!newMasterClip || !newItem) {
        qelcore::debug::Trace(
            1, kTraceCategory,
            "ReplaceTrackItemWithRenderedFile: no master clip of " + qelcore::string::UTF16to8(path));
        return;
    }

    auto selection = Query<BE::IProjectItemSelection>(
        qelcore::classref::CreateClassInstanceRef(BE::ids::kProjectItemSelectionClassID));
    selection.CheckedGet()->Add(newItem, true);
    auto& target = *project.CheckedGet();
    // The add action enters the compound ahead of the edits that rely on the new master clip.
    edits.AddAction(
        target.CreateAddAction(selection, Query<BE::IProjectItemContainer>(target.GetRootItem()), true));

    auto child = trackItem->GetChildClip();
    auto referred = child ? child->GetReferredChildClip() : InterfaceRef<BE::IChildClip>();
    auto oldClip = referred ? referred->GetClip() : InterfaceRef<BE::IClip>();
    // Has to be read before RouteChannels, which retargets the referred clip to the new master
    // clip; afterwards the old offset could no longer be relied on.
    const TickTime oldStartOffset = oldClip ? oldClip->GetStartOffset() : TickTime(0);
    RouteChannels(referred, itemAudio, newMasterClip, edits);

    // The new clip covers the item's extent in the rendered file's time, which starts at the
    // expanded start when the render had handles.
    const TickTime start = item.GetStart();
    const TickTime end = item.GetEnd();
    auto properties = Query<BE::IProperties>(trackItem);
    const bool expanded = properties && properties->Has(constants::kExpandedOffset);
    // Without a stored offset the render began at the item's start, so the in point below becomes
    // 0.
    TickTime expandedStart = start;
    if (expanded)
        ReadOfOwnType(
            [&] { return GetTickTimeProperty(properties, constants::kExpandedOffset, expandedStart); });
    // Used as it stands only when there is no clip to trim; otherwise the new in point is added to
    // it below.
    TickTime shift = TickTime(0) - oldStartOffset;
    // The clip is fetched again because the retargeting may have put another one in place of
    // `oldClip`.
    if (auto clip = referred ? referred->GetClip() : InterfaceRef<BE::IClip>()) {
        // With start 100, end 150 and expanded start 90, the in point is 10 and the out point 60.
        // An old start offset of 30 then gives a shift of 10 - 30 = -20. Without handles the same
        // item gets 0, 50 and -30.
        const TickTime newIn = start - expandedStart;
        edits.AddAction(clip->CreateSetInPointAction(newIn));
        edits.AddAction(clip->CreateSetOutPointAction(end - expandedStart));
        shift = newIn - oldStartOffset;
        // Removed only once the trim that uses it is in the compound, so an earlier failure
        // keeps it for a retry.
        if (expanded) properties->Remove(constants::kExpandedOffset);
    }

    // The names are read from the chain now, and their stamping enters the compound before any
    // removal of components.
    edits.AddAction(CreateComponentDisplayNameAction(Query<BE::IComponentOwner>(trackItem)));
    NeutraliseRenderedTreatment(trackItem, options, shift, edits);
}

}  // namespace tbs::project

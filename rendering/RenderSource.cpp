/*
 * Builds a small sequence holding just one track item's audio, ready to be rendered, together with
 * a name for the resulting asset. The item is duplicated, the duplicate is lengthened by its
 * handles and stripped of components as the options say, and a second copy of it is placed at time
 * zero of a new proxy sequence. The proxy takes its video format and channel layout from the
 * source sequence and its audio rate from the clip. Edits to the proxy run as actions on its
 * executor, under an upgrade lock.
 */
#include "rendering/RenderSource.h"

#include <cstdio>
#include <vector>

#include "be/SequenceEditing.h"
#include "frame/StaticConstants.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Errors.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringTools.h"
#include "rendering/RenderComponents.h"
#include "rendering/RenderHandles.h"
#include "rendering/RenderingUtils.h"
#include "translation/BackendAccess.h"
#include "yrl/PathUtils.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

// Applies to the file part alone; the suffix and the clip number are added after the cut, so a
// finished name can be longer.
constexpr size_t kAssetNameLimit = 200;
constexpr const char* kRenderedAssetSuffix = "$$$/KeldranTembrelInterchange/RenderAudio/RenderedAssetSuffix=@0 Extracted";
constexpr const char* kInputContractViolation =
    "$$$/qelcore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

// The message names the calling function, so that it shows which check failed.
[[noreturn]] void ThrowInputContractViolation(const char* function) {
    qelcore::config::ThrowError(std::string("RenderingUtils ") + function + ": inSequence != 0: " +
                                qelcore::string::UTF16to8(qelcore::config::Localizer::Get(kInputContractViolation)));
}

uint32_t GetPreviewRenderingPresetCodec(InterfaceRef<BE::ISequence> sequence) {
    if (!sequence) ThrowInputContractViolation("GetPreviewRenderingPresetCodec");
    auto properties = Query<BE::IProperties>(sequence);
    unsigned int codec = 0;
    // A property that cannot be read counts as codec 0, the same answer as a stored 0, and callers
    // cannot tell the two apart.
    const bool read = ReadOfOwnType([&] { return GetUIntProperty(properties, constants::kPreviewRenderingPresetCodec, codec); });
    return read ? codec : 0;
}

void SetPreviewRenderingPresetCodec(InterfaceRef<BE::ISequence> sequence, const uint32_t& codec) {
    if (!sequence) ThrowInputContractViolation("SetPreviewRenderingPresetCodec");
    // A read-only key is left alone; the checked write broadcasts the warning instead.
    WriteCheckedProperty(sequence, constants::kPreviewRenderingPresetCodec, BE::SerializeableValue<uint32_t>(codec), 1u);
}

// With the default text, a file part of "Take.wav" and clip number 3 give "Take.wav Extracted 3".
// Number 0 adds nothing.
UTF16String AssetName(const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::IAudioClip>& audioClip) {
    UTF16String part = YRL::PathUtils::GetFilePart(masterClip->GetName());
    if (part.size() > kAssetNameLimit) part = qelcore::string::TruncateStringToNumChars(part, kAssetNameLimit, false);
    UTF16String name = qelcore::config::LocalizeAndReplace(kRenderedAssetSuffix, part);
    if (const uint64_t number = audioClip->GetNumber(); number != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(number));
        name += u' ';
        name += qelcore::string::AsciiToUTF16(text);
    }
    return name;
}

// Answers 0 for a sequence without an audio track group, and that 0 is passed on as it is when the
// proxy is built.
int32_t MasterChannelCount(const InterfaceRef<BE::ISequence>& sequence) {
    auto group = Query<BE::IAudioTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Audio));
    return group ? group->GetMasterChannelCount() : 0;
}

/// Runs an action on the proxy's executor when both exist; the result is not needed.
void Run(const InterfaceRef<BE::IExecutor>& executor, const InterfaceRef<BE::IAction>& action) {
    bool ran = false;
    RunActionOnExecutor(executor, action, &ran);
}

}  // namespace

// Any missing link on the way from item to audio clip gives an empty reference, so a caller needs
// a single check for video items, items without a clip and the like.
InterfaceRef<BE::IAudioClip> GetTrackItemAudioClip(const InterfaceRef<BE::ITrackItem>& item) {
    auto clipItem = Query<BE::IClipTrackItem>(item);
    if (!clipItem) return {};
    auto child = clipItem->GetChildClip();
    if (!child) return {};
    return Query<BE::IAudioClip>(child->GetClip());
}

int32_t SetUInt32Property(const InterfaceRef<BE::IProperties>& properties, const BE::IProperties::Key& key,
                          const uint32_t& value, uint32_t flag) {
    // Empty properties raise an exception here; otherwise the result of the write goes back to the
    // caller.
    return properties.CheckedGet()->Write(key, BE::SerializeableValue<uint32_t>(value), flag);
}

// Answers whether `proxySequence` holds a sequence to render. `assetName` is set before the proxy
// is built, so it can be filled in even when the answer is false.
bool PrepareTrackItemAudioRender(const InterfaceRef<BE::ISequence>& sourceSequence, const InterfaceRef<BE::ITrackItem>& item,
                                 const RenderSourceOptions& options, UTF16String& assetName,
                                 InterfaceRef<BE::ISequence>& proxySequence) {
    if (!sourceSequence || !item) return false;
    auto masterClip = BE::TrackItemUtils::GetMasterClip(item);
    auto audioClip = GetTrackItemAudioClip(item);
    // For an item that is no audio clip, nothing is built and both outputs keep what the caller
    // passed in. The answer is then true if the caller's proxy was already set.
    if (!Query<BE::IClipTrackItem>(item) || !masterClip || !audioClip) return !proxySequence.IsEmpty();
    assetName = AssetName(masterClip, audioClip);

    auto duplicate = item->Duplicate();
    if (auto duplicateClipItem = Query<BE::IClipTrackItem>(duplicate)) {
        // The head's start is stored on the item itself; every other edit lands on the duplicate.
        ExtendTrackItemByHandles(options, item, duplicate, duplicateClipItem);
        // Runs after the lengthening, on the same duplicate; the proxy must be built last, because
        // it copies the duplicate in its finished state.
        ApplyComponentRenderOptions(options, duplicate, duplicateClipItem);
    }
    // One option drives both resets: stripping the clip volume also resets the placed item and
    // sets its clip gain to 1.
    proxySequence = BuildProxySequence(sourceSequence, Query<BE::IAudioClipTrackItem>(duplicate), options.stripClipVolume,
                                       options.stripClipVolume);
    return !proxySequence.IsEmpty();
}

// Empty if the source, the item or its audio clip is missing, or if the builder yields nothing.
// The item's own position in its sequence does not matter, as its copy is moved to zero.
InterfaceRef<BE::ISequence> BuildProxySequence(const InterfaceRef<BE::ISequence>& sourceSequence,
                                               const InterfaceRef<BE::IAudioClipTrackItem>& item, bool resetClipItem,
                                               bool resetClipGain) {
    if (!sourceSequence || !item) return {};
    auto trackItem = Query<BE::ITrackItem>(item);
    auto audioClip = GetTrackItemAudioClip(trackItem);
    if (!audioClip) return {};

    // The audio format comes from the clip, not from the source sequence, so a clip whose rate
    // differs from its sequence is rendered at its own rate.
    const MF::AudioChannelType channelType = audioClip->GetAudioChannelType();
    const qelmediatypes::FrameRate audioRate = audioClip->GetAudioFrameRate();
    const auto frameRect = sourceSequence->GetFrameRect();
    const auto pixelAspect = sourceSequence->GetPixelAspectRatio();
    const qelmediatypes::FrameRate videoRate = sourceSequence->GetVideoFrameRate();
    const int32_t fieldType = sourceSequence->GetFieldType();
    // Read from the source here and written to the proxy once that exists, so both carry the same
    // preview codec.
    const uint32_t codec = GetPreviewRenderingPresetCodec(sourceSequence);
    // Shared by the audio track group and the audio track created further down.
    auto sourceFactory =
        Query<BE::ISourceFactory>(qelcore::classref::CreateClassInstanceRef(constants::kSourceFactoryClassID));

    InterfaceRef<BE::ISequence> proxy;
    {
        BE::SequenceFactory::SequenceBuilder builder(u"Proxy Sequence", false);
        const qelmediatypes::color::ColorManagementSettings colorManagement;
        // The proxy keeps the source's video settings but always works in BT.709.
        const MF::WorkingSpace::Type workingSpace = MF::WorkingSpace::OR709;
        builder.CreateVideoTrackGroup(videoRate, frameRect, pixelAspect, fieldType,
                                      sourceSequence->GetVideoRenderConfiguration(), workingSpace, colorManagement);
        builder.CreateAudioTrackGroup(audioRate, channelType, MasterChannelCount(sourceSequence), sourceFactory);
        builder.CreateDataTrackGroup(videoRate);
        proxy = builder.Build();
    }
    if (!proxy) return {};
    SetPreviewRenderingPresetCodec(proxy, codec);

    auto editor = Query<BE::ISequenceEditor>(proxy);
    auto executor = Query<BE::IExecutor>(proxy);
    auto videoTrack = BE::TrackFactory::CreateVideoClipTrack(videoRate);

    // Held until the function returns, so the track additions, the resets and the placing all run
    // under one lock.
    BE::UpgradeLockGuard lock;
    // The proxy gets one video and one audio track, though only audio is wanted.
    if (editor) Run(executor, editor->CreateAddTrackAction(videoTrack));
    // The channel count is read back from the proxy, so the track matches the group it is added
    // to.
    auto audioTrack = BE::TrackFactory::CreateAudioClipTrack(int32_t(channelType), MasterChannelCount(proxy), audioRate,
                                                             sourceFactory);
    if (editor) Run(executor, editor->CreateAddTrackAction(audioTrack));

    const TickTime duration = trackItem->GetEnd() - trackItem->GetStart();
    // An empty or reversed item is not a failure: the proxy is returned with its tracks but
    // nothing placed on them.
    if (duration <= TickTime{0}) return proxy;

    // A further copy, so that the reset and the move to zero leave the item that was passed in
    // where it is.
    auto duplicate = trackItem->Duplicate();
    if (auto duplicateAudio = Query<BE::IAudioClipTrackItem>(duplicate)) {
        if (resetClipItem) duplicateAudio->Reset();
        if (resetClipGain) {
            // A gain of 1.0 leaves the samples at their own level.
            if (auto clip = GetTrackItemAudioClip(duplicate)) Run(executor, clip->CreateSetGainAction(1.0f));
        }
    }
    auto selection = BE::TrackItemSelectionFactory::CreateSelection();
    selection->Add(duplicate, 0);
    // Moves the copy to the start of the proxy at full length: an item from 10 s to 22 s becomes 0
    // s to 12 s.
    Run(executor, duplicate->CreateSetStartAndEndAction(TickTime{0}, duration));

    // A length on a video frame boundary is placed as video, one in between as audio.
    const int32_t mediaType =
        duration.AlignToFrame(videoRate) == duration ? BE::kMediaType_Video : BE::kMediaType_Audio;
    std::vector<InterfaceRef<BE::ITrackItem>> placed;
    if (editor)
        Run(executor, editor->CreatePlaceSelectionAction(selection, TickTime{0}, 0, 0, false, false, false, mediaType, true,
                                                         placed));
    return proxy;
}

}  // namespace tbs::project

/*
 * Finds the audio track items that cannot be read straight from a media file, and gives each one a
 * rendered file. RenderTrackItemsToFiles drives the work: it derives a path for every item, reuses
 * a file already at that path or renders a new one, and records the file, its in point and its
 * index in the context. Reuse rests on the path containing a content key, so whatever changes the
 * audio has to change that key. A failed render becomes a warning and the next item follows, while
 * an abort ends the run.
 */
#include "translation/TrackItemRendering.h"

#include <cinttypes>
#include <cstdio>

#include <tbs/project/IProgressDescription.h>

#include "be/AudioRenderable.h"
#include "frame/StaticConstants.h"
#include "qelcore/FileQueries.h"
#include "qelcore/HashValueMixer.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"
#include "rendering/AudioMixdown.h"
#include "rendering/RenderClipTimes.h"
#include "rendering/RenderHandles.h"
#include "rendering/SyntheticClipMedia.h"
#include "translation/BackendAccess.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

// Bounds the recursion in HasMissingMedia, which would otherwise not end if sequences contained
// each other. Depths 0 to 32 are examined; at 33 the answer is false.
constexpr int kMaxNesting = 32;

/// Every clip track item of the group, track by track, in order.
template <typename Visit>
bool AnyClipTrackItem(const InterfaceRef<BE::ITrackGroup>& group, Visit&& visit) {
    // The walk ends as soon as visit returns true. A visitor that has to see every item must
    // return false each time, as CollectTrackItemRenderReasons does. Tracks that hold no clips are
    // passed over.
    for (const auto& track : group->GetTracks()) {
        auto clipTrack = Query<BE::IClipTrack>(track);
        if (clipTrack.IsEmpty()) continue;
        for (const auto& item : clipTrack->GetTrackItems())
            if (!Query<BE::IClipTrackItem>(item).IsEmpty() && visit(item)) return true;
    }
    return false;
}

UTF16String Number(int64_t value) {
    // Large enough for any value: the longest, the lowest 64-bit number, takes 20 characters and a
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%lli", static_cast<long long>(value));
    return qelcore::string::AsciiToUTF16(text);
}

// Empty when the item has no content or its content is not a sequence, so callers can use it as a
// test as well.
InterfaceRef<BE::ISequence> NestedSequenceOf(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IContent> content;
    if (!GetTrackItemContent(item, content)) return {};
    auto sequenceContent = Query<BE::ISequenceContent>(content);
    return sequenceContent.IsEmpty() ? InterfaceRef<BE::ISequence>() : sequenceContent->GetSequence();
}

bool HasMissingMedia(const InterfaceRef<BE::ITrackItem>& item, int depth) {
    auto sequence = NestedSequenceOf(item);
    if (sequence.IsEmpty() || depth > kMaxNesting) return false;
    // Only audio tracks are searched; a missing file used just by video does not count.
    auto group = sequence->GetTrackGroup(BE::kMediaType_Audio);
    if (group.IsEmpty()) return false;
    return AnyClipTrackItem(group, [depth](const InterfaceRef<BE::ITrackItem>& inner) {
        // A nested sequence is judged by what it contains, not by a path of its own, so the search
        // goes one level down and returns that answer.
        if (IsNestedSequence(inner)) return HasMissingMedia(inner, depth + 1);
        UTF16String path;
        // An item without a media path is not counted as missing; only a known path with nothing
        // at it is.
        return GetTrackItemMediaPath(inner, path) && !qelcore::utility::FileUtils::FileOrDirExists(path);
    });
}

/// The content key of a nested sequence's audio: the same audio gives the same text.
UTF16String ContentKey(const BE::IAudioRenderable& renderable) {
    qelcore::utility::HashValueMixerState state;
    static constexpr char kSalt[] = "AudioSequenceHash";
    // The salt, hashed without its terminator, differs from the one for track items, which keeps
    // the two kinds of key apart even if the data after it is the same.
    qelcore::utility::UpdateHashState(state, kSalt, sizeof kSalt - 1);
    renderable.HashAudioRender(state, false);
    return qelcore::string::AsciiToUTF16(qelcore::utility::GetHashResult(state).AsString());
}

/// The content key of a clip's or synthetic item's file: what its render applies (the item's
/// audio as the back end hashes a placement, the format, the render options and the handles
/// they give), so that only the same audio finds the same file.
UTF16String ItemContentKey(const InterfaceRef<BE::ITrackItem>& item) {
    using qelcore::utility::UpdateHashState;
    qelcore::utility::HashValueMixerState state;
    static constexpr char kSalt[] = "AudioTrackItemHash";
    // Both the order and the set of values hashed from here on define the key. Changing either
    // gives items new file names, so earlier renders are no longer found. A new setting that
    // alters the rendered audio must be added, or a file with different audio would be reused.
    UpdateHashState(state, kSalt, sizeof kSalt - 1);
    BE::HashTrackItemAudio(item, state);
    // Items whose clip is not an audio clip add no format to the key.
    if (auto audioClip = Query<BE::IAudioClip>(GetClip(item))) {
        UpdateHashState(state, audioClip->GetAudioFrameRate().GetTicks());
        UpdateHashState(state, int64_t(audioClip->GetAudioChannelType()));
    }
    const RenderSourceOptions options = GetClipRenderOptions(item);
    UpdateHashState(state, options.effectsMode);
    UpdateHashState(state, uint8_t(options.stripClipVolume));
    UpdateHashState(state, uint8_t(options.keepTrackEffects));
    UpdateHashState(state, options.handleSeconds);
    // The handles are worked out for this item, not just taken from the requested seconds, so two
    // items with equal options but different handles get different files.
    const auto handles = GetTrackItemMediaHandles(item, RenderHandleTicks(options.handleSeconds));
    UpdateHashState(state, handles.leadingOffset.GetTicks());
    UpdateHashState(state, handles.trailing.GetTicks());
    return qelcore::string::AsciiToUTF16(qelcore::utility::GetHashResult(state).AsString());
}

/// C0, DEL and C1: none of them belongs in a file name.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

constexpr const char* kWarningCreatingFolderFailed =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningCreatingFolderFailed=Failed to create render destination "
    "directory #{quot}@0#{quot}";
constexpr const char* kWarningRenderingFailed =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningRenderingFailed=Failed to render media to #{quot}@0#{quot}.";
constexpr const char* kWarningRenderingUnavailable =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningRenderingUnavailable=Clip @0 needs a render, but the "
    "read's progress cannot show one, so its audio was not carried over.";
constexpr const char* kRenderingAudioProgress =
    "$$$/KdProjNative/translation/ProjectTranslation/RenderingAudioProgress=Rendering @0";

/// Where the session clip starts in a file rendered earlier for unchanged audio: where a fresh
/// render would have it play the file from. The item itself is left as it was.
int ReusedFileInPoint(const InterfaceRef<BE::ITrackItem>& item, qelmediatypes::TickTime& inPoint) {
    return WithDefaultClipInPoint(item, [&] {
        inPoint = GetRenderedClipInPoint(item);
        return 0;
    });
}

}  // namespace

bool DoTrackItemsRequireRendering(const InterfaceRef<BE::ITrackGroup>& trackGroup,
                                  const boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (trackGroup.IsEmpty()) return false;
    return AnyClipTrackItem(trackGroup, [&](const InterfaceRef<BE::ITrackItem>& item) {
        // One item meeting any of these is enough, and the walk stops there. Time remapping forces
        // a render too, but CollectTrackItemRenderReasons has no reason for it.
        return !IsFileBasedClip(item) || !HasUniqueChannelRouting(item, context) || HasTimeRemapping(item);
    });
}

void CollectTrackItemRenderReasons(const InterfaceRef<BE::ITrackGroup>& trackGroup,
                                   const boost::intrusive_ptr<ReadTranslationContext>& context, uint16_t& reasons) {
    if (trackGroup.IsEmpty()) return;
    // Reasons are added to what the caller passes in, so reasons must be initialised before the
    // call. One item can add several, for instance a nested sequence that also shares a source
    // channel.
    AnyClipTrackItem(trackGroup, [&](const InterfaceRef<BE::ITrackItem>& item) {
        if (!HasUniqueChannelRouting(item, context)) reasons |= kRenderReasonSharedSourceChannel;
        if (IsSyntheticClipMedia(item)) reasons |= kRenderReasonSyntheticMedia;
        if (IsNestedSequence(item)) reasons |= kRenderReasonNestedSequence;
        return false;
    });
}

bool NestedSequenceHasMissingMedia(const InterfaceRef<BE::ITrackItem>& item) { return HasMissingMedia(item, 0); }

UTF16String MakeSafeFileNamePart(const UTF16String& text) {
    UTF16String safe;
    // Counts the UTF-8 size of the result, not its UTF-16 length, because kMaxRenderNamePartBytes
    // is a limit in bytes.
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A high surrogate followed by a low one is a single character and is kept whole. Half a
        // pair on its own has no valid encoding and becomes an underscore.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        const bool lone = !pair && c >= 0xD800 && c <= 0xDFFF;
        // A dot is replaced only at the start: ".a/b.c" becomes "_a_b.c".
        if (c == u'/' || c == u'\\' || IsControl(c) || lone || (safe.empty() && c == u'.')) c = u'_';
        // Measured after the replacement, so a replaced character counts as 1 byte. Otherwise "a"
        // takes 1, "é" 2, "€" 3 and a surrogate pair 4.
        const size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Stops before a character that would not fit as a whole, so the result may end a few
        // bytes short of the limit but never in the middle of a character.
        if (bytes + size > kMaxRenderNamePartBytes) break;
        bytes += size;
        safe += c;
        // Also steps over the low half, which the next round would otherwise treat as a lone
        // surrogate.
        if (pair) safe += text[++i];
    }
    return safe;
}

// Answers 1 and leaves path unchanged when no file name can be formed, as for an empty item or a
// nested sequence whose audio cannot be rendered.
int MakeRenderedMediaPath(const UTF16String& directory, const InterfaceRef<BE::ITrackItem>& item, UTF16String& path,
                          UTF16String& name) {
    using qelcore::string::ReplaceInString;
    namespace constants = tbs::constants;
    InterfaceRef<BE::IContent> content;
    GetTrackItemContent(item, content);
    UTF16String fileName;
    if (IsNestedSequence(item)) {
        auto sequence = NestedSequenceOf(item);
        auto renderable = Query<BE::IAudioRenderable>(sequence);
        if (!sequence.IsEmpty() && !renderable.IsEmpty()) {
            name = sequence->GetName();
            fileName = ReplaceInString(constants::kSequenceRenderNameTemplate, MakeSafeFileNamePart(name),
                                       ContentKey(*renderable));
        }
    } else if (!item.IsEmpty() && !content.IsEmpty() && IsSyntheticClipMedia(item)) {
        // The flag decides whether the item's extent on the track or the content's own length goes
        // into the name. An item from tick 10 to tick 25 gives 15 in the first case.
        const qelmediatypes::TickTime length =
            QueryClipContentFlag(item) ? item->GetEnd() - item->GetStart() : content->GetLength();
        name = content->GetName();
        // The two empty arguments keep the content key in the same replacement position as in the
        // clip name below.
        fileName = ReplaceInString(constants::kSyntheticRenderNameTemplate, MakeSafeFileNamePart(name),
                                   Number(length.GetTicks()), {}, {}, ItemContentKey(item));
    } else if (!item.IsEmpty()) {
        name = GetClipName(item);
        auto clip = GetClip(item);
        // Start, end and in point are part of the name, so the same clip placed elsewhere gets its
        // own file. An item without a clip counts as in point 0.
        fileName =
            ReplaceInString(constants::kClipRenderNameTemplate, MakeSafeFileNamePart(name),
                            Number(item->GetStart().GetTicks()), Number(item->GetEnd().GetTicks()),
                            Number(clip.IsEmpty() ? 0 : clip->GetInPoint().GetTicks()), ItemContentKey(item));
    }
    if (fileName.empty()) return 1;
    path = qelcore::utility::FileUtils::BuildPathSpec(directory, fileName);
    return 0;
}

int RenderTrackItemsToFiles(const std::vector<InterfaceRef<BE::ITrackItem>>& items, uint32_t& nextIndex,
                            boost::intrusive_ptr<ReadTranslationContext>& context) {
    using qelcore::config::LocalizeAndReplace;
    namespace files = qelcore::utility::FileUtils;
    auto description = Query<IProgressDescription>(context->progress);
    if (items.empty()) return 0;
    if (description.IsEmpty()) {
        // Nothing is rendered then; the clips that needed it must not vanish without a word.
        for (const auto& item : items)
            context->AddWarning(LocalizeAndReplace(kWarningRenderingUnavailable, GetClipName(item)));
        // Counts as success: the read goes on without this audio, and the warnings name the clips
        // concerned.
        return 0;
    }
    InterfaceRef<BE::IProgress> progress = context->progress;
    if (progress) progress->StartProgress(1, items.size());

    int result = 0;
    const UTF16String directory = context->renderDirectory;
    if (!files::EnsureDirectoryExists(directory)) {
        context->AddWarning(LocalizeAndReplace(kWarningCreatingFolderFailed, directory));
        // The non-zero result makes the loop below pass over every item, so the folder problem is
        // reported once and not again for each clip.
        result = 1;
    }
    for (const auto& item : items) {
        // Reached after a missing folder or an item without a path. The remaining items are
        // skipped without a warning, and 1 is returned at the end.
        if (result != 0) {
            result = 1;
            continue;
        }
        UTF16String path, name;
        result = MakeRenderedMediaPath(directory, item, path, name);
        // Set before the render starts, so the progress shows the item being worked on.
        description->SetDescription(LocalizeAndReplace(kRenderingAudioProgress, name));
        // The read leaves the item's in point as it was; its session clip is told where to
        // start in the file instead.
        qelmediatypes::TickTime inPoint{0};
        if (result == 0) {
            // Only a regular file is taken for an earlier render; anything else in the way is
            // rendered over, and the render says whether that worked.
            result = files::IsRegularFile(path)
                         ? ReusedFileInPoint(item, inPoint)
                         : RenderClipAudioForRead(context->sequence, path, item, context, inPoint);
        }
        if (result == 0) {
            // Both maps are keyed by the item and filled together, so an item with a rendered file
            // also has an in point. An entry already present is kept.
            context->renderedFiles.emplace(item, path);
            context->renderedInPoints.emplace(item, inPoint);
        } else if ((result & kRenderAborted) != 0) {
            // The abort flag may come with other bits; the caller gets the plain abort value.
            // Leaving the loop here still reaches EndProgress.
            result = kRenderAborted;
            break;
        } else {
            context->AddWarning(LocalizeAndReplace(kWarningRenderingFailed, path));
            // Reset so that one failed render does not stop the items after it.
            result = 0;
        }
        // A path is given an index even if its render failed. Items that share a path share the
        // index: starting at 5, two items with one path and a third with another get 5, 5 and 6,
        // and nextIndex ends at 7.
        if (path.empty()) {
            result = 1;
        } else if (!context->mediaFileIndices.count(path)) {
            context->mediaFileIndices.emplace(path, nextIndex++);
        }
    }
    if (progress) progress->EndProgress();
    return result;
}

}  // namespace tbs::project

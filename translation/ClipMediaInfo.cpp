/*
 * Settles which media files a track group brings into the session. It walks the items track by
 * track and either enters an item's media path in the context's index map or queues the item for
 * rendering, which is started once after the walk. The context's render switch decides about clips
 * that cannot be carried over as they are: with it off they cause a warning and their path is
 * still entered. One facts basis is carried across the tracks, so repeated media is not examined
 * again.
 */
#include <tbs/project/ClipMediaInfo.h>

#include <algorithm>
#include <vector>

#include "qelcore/Localizer.h"
#include "rendering/SyntheticClipMedia.h"
#include "translation/ClipQueries.h"
#include "translation/TrackItemRendering.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

constexpr const char* kWarningNestedSequenceNotSupported =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningNestedSequenceNotSupported=Nested Keldran Pro sequences are "
    "not supported.";
constexpr const char* kWarningNonTranslatableClipChannelRouting =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningNonTranslatableClipChannelRouting=Source to Clip Channel "
    "Routing for clip @0 could not be translated.";
constexpr const char* kWarningTimeRemappingKeyframesNotSupported =
    "$$$/KdProjNative/Translation/FileInfoTranslation/WarningTimeRemappingKeyframesNotSupported=Time Remapping  keyframes "
    "for clip @0 could not be translated.";

/// The first index above every one the map holds, so that a new path never takes an index
/// given before (by an earlier group or by the video side).
uint32_t FirstFreeIndex(const std::map<UTF16String, uint32_t>& indices) {
    uint32_t next = 0;
    // A map holding the indices 0, 1 and 4 gives 5; an empty map gives 0.
    for (const auto& [path, index] : indices) next = std::max(next, index + 1);
    return next;
}

}  // namespace

int CollectClipMediaInfo(const InterfaceRef<BE::ITrackGroup>& trackGroup, boost::intrusive_ptr<ReadTranslationContext>& context) {
    using qelcore::config::LocalizeAndReplace;
    if (trackGroup.Get() == nullptr) return 1;
    uint32_t nextIndex = FirstFreeIndex(context->mediaFileIndices);
    std::vector<InterfaceRef<BE::ITrackItem>> renderList;
    // Clips of a track mostly play one file: the path entered last needs no search.
    const UTF16String* entered = nullptr;
    auto enter = [&](const UTF16String& path) {
        if (entered != nullptr && *entered == path) return;
        // A path already in the map keeps its index, and nextIndex moves on only for a new one, so
        // the walk leaves no gaps.
        const auto [at, added] = context->mediaFileIndices.try_emplace(path, nextIndex);
        if (added) ++nextIndex;
        // Points at the map's own key, which stays in place when later paths are inserted.
        entered = &at->first;
    };

    ClipFactsBasis basis = GetClipFactsBasis(context);
    for (const auto& track : trackGroup->GetTracks()) {
        auto clipTrack = Query<BE::IClipTrack>(track);
        for (const auto& item : clipTrack.CheckedGet()->GetTrackItems()) {
            const bool renderSwitch = context->renderTrackItems;
            const ClipMediaFacts facts = GetClipMediaFacts(item, context, basis);
            const UTF16String& path = facts.mediaPath;
            if (facts.hasMediaPath) {
                bool render = false;
                if (!facts.uniqueRouting) {
                    if (renderSwitch) render = true;
                    else context->AddWarning(LocalizeAndReplace(kWarningNonTranslatableClipChannelRouting, ClipNameOf(facts.childClip)));
                }
                if (IsTimeRemapped(facts.clip)) {
                    if (renderSwitch) {
                        renderList.push_back(item);
                        // Leaves before the render check below; otherwise an item with both a
                        // doubled source channel and time remapping would be queued twice.
                        continue;
                    }
                    context->AddWarning(LocalizeAndReplace(kWarningTimeRemappingKeyframesNotSupported, ClipNameOf(facts.childClip)));
                }
                if (render) renderList.push_back(item);
                else enter(path);
            } else if (!renderSwitch) {
                context->AddWarning(qelcore::config::Localizer::Get(kWarningNestedSequenceNotSupported));
                // The facts leave the path empty when there is no media path, so items of this
                // kind share one map entry.
                enter(path);
            } else if ((IsNestedSequence(item) && !NestedSequenceHasMissingMedia(item)) || IsSyntheticClipMedia(item)) {
                renderList.push_back(item);
            } else {
                enter(path);
            }
        }
    }
    return RenderTrackItemsToFiles(renderList, nextIndex, context);
}

}  // namespace tbs::project

/*
 * Removes from a render's copies the effects, volume and pan that should not end up in the
 * rendered audio. One part works on the component chain of a duplicated track item, the other on
 * whole audio tracks, and both are steered by the same render options. Chain edits run as actions
 * on the executor of the item or track, under an upgrade lock. In one effects mode, a search for
 * filters that translation cannot carry over decides whether the item's effects stay.
 */
#include "rendering/RenderComponents.h"

#include <vector>

#include "be/ComponentEditing.h"
#include "ml/QELAudioFilter.h"
#include "qelcore/Errors.h"
#include "rendering/RenderingUtils.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;

bool HasNonTranslatableAudioFilter(const InterfaceRef<BE::IClipTrackItem>& item, const RenderSourceOptions&) {
    auto owner = Query<BE::IComponentOwner>(item);
    if (!owner) return false;
    auto chain = owner->GetComponentChain();
    if (!chain) return false;
    for (size_t i = 0; i < chain->GetComponentCount(); ++i) {
        auto filterComponent = Query<BE::IAudioFilterComponent>(chain->GetComponentAt(i));
        // The cast is checked, so a component of another kind raises an exception here instead of
        // being skipped; a component without a filter is passed over.
        auto filter = filterComponent.CheckedGet()->GetAudioFilter();
        if (!filter) continue;
        if (BE::AudioFilterUtilities::IsIntrinsicVolumeFilter(filter) ||
            BE::AudioFilterUtilities::IsIntrinsicChannelVolumeFilter(filter))
            continue;
        if (Query<ML::IQELAudioFilter>(filter)) continue;
        // One such filter settles the answer, so the rest of the chain is not looked at.
        return true;
    }
    return false;
}

void ApplyComponentRenderOptions(const RenderSourceOptions& options, const InterfaceRef<BE::ITrackItem>& duplicate,
                                 const InterfaceRef<BE::IClipTrackItem>& duplicateClipItem) {
    if (!duplicate || !duplicateClipItem) return;
    auto executor = Query<BE::IExecutor>(duplicate);
    auto owner = Query<BE::IComponentOwner>(duplicate);
    auto chain = owner.CheckedGet()->GetComponentChain();
    auto editor = Query<BE::IComponentChainEditor>(chain);
    if (!chain || !editor) return;

    // Mode 2 keeps the effects, mode 1 keeps them if at least one filter cannot be translated, and
    // any other mode drops them. Mode 1 decides for the chain as a whole: one such filter also
    // keeps the translatable ones beside it.
    bool keepEffects = false;
    if (options.effectsMode == 2) keepEffects = true;
    else if (options.effectsMode == 1) keepEffects = HasNonTranslatableAudioFilter(duplicateClipItem, options);
    // Effects and volume both stay, so there is nothing to edit. The other cases follow below:
    // effects dropped with the volume put back, effects dropped with the volume, or the volume
    // alone removed.
    if (keepEffects && !options.stripClipVolume) return;

    BE::UpgradeLockGuard lock;
    // Fetched before the chain is cleared, so that the same components can be added back
    // afterwards. Either one may be empty, hence the checks in both loops.
    const InterfaceRef<BE::IComponent> volumes[] = {BE::AudioFilterUtilities::GetTrackItemVolumeComponent(duplicate, false),
                                                    BE::AudioFilterUtilities::GetTrackItemVolumeComponent(duplicate, true)};
    if (!keepEffects) {
        RunActionOnExecutor(executor, editor->CreateClearAction(), nullptr);
        // The clip's own volume stays unless it is stripped too.
        if (!options.stripClipVolume)
            for (const auto& volume : volumes)
                if (volume) RunActionOnExecutor(executor, editor->CreateAddComponentAction(volume, 0), nullptr);
        return;
    }
    for (const auto& volume : volumes) {
        if (!volume) continue;
        // Looked up anew for each volume, because removing the first can shift the second. A
        // negative position means the component is not in this chain.
        const int32_t position = editor->GetComponentPosition(volume);
        if (position >= 0) RunActionOnExecutor(executor, editor->CreateRemoveComponentAtPositionAction(position), nullptr);
    }
}

void PrepareAudioTracksForRender(const RenderSourceOptions& options, const std::vector<InterfaceRef<BE::IAudioTrack>>& tracks) {
    for (const auto& track : tracks) {
        auto executor = Query<BE::IExecutor>(track);
        if (!executor) continue;
        // Pan and volume are reset when the clip's volume stays in the render, and left as they
        // are when it is stripped.
        if (!options.stripClipVolume) {
            {
                BE::UpgradeLockGuard lock;
                RunActionOnExecutor(executor, BE::AudioFilterUtilities::CreateResetPannerComponentAction(track->GetPannerComponent()),
                                    nullptr);
            }
            BE::UpgradeLockGuard lock;
            RunActionOnExecutor(executor,
                                BE::AudioFilterUtilities::CreateResetVolumeComponentAction(track->GetVolumeComponent(), true, 1),
                                nullptr);
        }
        BE::UpgradeLockGuard lock;
        auto owner = Query<BE::IComponentOwner>(track);
        // Keeping the effects ends the work on this track: the components get their names and none
        // is removed.
        if (options.keepTrackEffects) {
            RunActionOnExecutor(executor, CreateComponentDisplayNameAction(owner), nullptr);
            continue;
        }
        auto chain = owner ? owner->GetComponentChain() : InterfaceRef<BE::IComponentChain>();
        auto editor = Query<BE::IComponentChainEditor>(chain);
        if (!editor) continue;
        const auto volume = track->GetVolumeComponent();
        const auto intrinsic = track->GetTrackComponent();
        std::vector<InterfaceRef<BE::IComponent>> components;
        // The components are copied into a list first, so that removing them from the chain does
        // not disturb the loop.
        chain->GetComponents(components);
        for (const auto& component : components) {
            // The fader and the track's own component stay. The null checks keep an empty
            // reference from matching a component.
            if ((volume && component == volume) || (intrinsic && component == intrinsic)) continue;
            RunActionOnExecutor(executor, editor->CreateRemoveComponentAction(component), nullptr);
        }
    }
}

}  // namespace tbs::project

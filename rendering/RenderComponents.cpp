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
        auto filter = filterComponent.CheckedGet()->GetAudioFilter();
        if (!filter) continue;
        if (BE::AudioFilterUtilities::IsIntrinsicVolumeFilter(filter) ||
            BE::AudioFilterUtilities::IsIntrinsicChannelVolumeFilter(filter))
            continue;
        if (Query<ML::IQELAudioFilter>(filter)) continue;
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

    bool keepEffects = false;
    if (options.effectsMode == 2) keepEffects = true;
    else if (options.effectsMode == 1) keepEffects = HasNonTranslatableAudioFilter(duplicateClipItem, options);
    if (keepEffects && !options.stripClipVolume) return;

    BE::UpgradeLockGuard lock;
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
        const int32_t position = editor->GetComponentPosition(volume);
        if (position >= 0) RunActionOnExecutor(executor, editor->CreateRemoveComponentAtPositionAction(position), nullptr);
    }
}

}  // namespace tbs::project

/*
 * Finds and classifies the audio components in an owner's chain, and carries parameter values and
 * keyframes between back-end and session components. An owner is resolved to its chain through
 * GetComponentChain, so one without a chain ends in false, zero or no selection. Components are
 * sorted by match name or by an interface they answer, and SelectActiveComponent builds on those
 * tests to turn a chain index into a session rack position. The parameter copies set the static
 * value first and go to the lane afterwards. No state is kept here between calls.
 */
#include "translation/ComponentChains.h"

#include <tbs/project/VolumeTranslation.h>

#include <algorithm>
#include <optional>

#include "be/ComponentEditing.h"
#include "frame/StaticConstants.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

// The match name is compared whole against a fixed list. An empty component belongs to no group,
// so callers can hand in whatever a chain lookup gave them without testing it first.
template <size_t N>
bool InGroup(const InterfaceRef<BE::IComponent>& component,
             const std::array<qelcore::utility::ImmutableString, N>& group) {
    if (component.IsEmpty()) return false;
    const auto name = component->GetMatchName();
    return std::find(group.begin(), group.end(), name) != group.end();
}

// Walks the chain from index 0 and stops at the first match, so with two matching components the
// earlier one wins. `found` is written on a match and otherwise keeps what the caller had in it,
// so the return value must be tested.
bool FindInGroup(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponent>& found, bool channel) {
    InterfaceRef<BE::IComponentChain> chain;
    if (!GetComponentChain(owner, chain)) return false;
    const size_t count = chain->GetComponentCount();
    for (size_t i = 0; i < count; ++i) {
        auto component = chain->GetComponentAt(i);
        if (channel ? IsChannelVolumeComponent(component) : IsVolumeComponent(component)) {
            found = component;
            return true;
        }
    }
    return false;
}

/// The components before `component` in its chain; none when it is empty, first, or its
/// index is not below the count.
std::vector<InterfaceRef<BE::IComponent>> ComponentsBefore(const InterfaceRef<BE::IComponent>& component,
                                                           const InterfaceRef<BE::IComponentChain>& chain) {
    std::vector<InterfaceRef<BE::IComponent>> before;
    if (component.IsEmpty() || chain.IsEmpty()) return before;
    const uint32_t index = chain->GetComponentIndex(component);
    // An index at or past the count means the component is not in this chain. Without this test
    // the loop below would ask for components beyond the end. A component at index 2 of 4 yields
    // components 0 and 1.
    if (index == 0 || index >= chain->GetComponentCount()) return before;
    for (uint32_t i = 0; i < index; ++i) before.push_back(chain->GetComponentAt(i));
    return before;
}

}  // namespace

// `chain` stays untouched when the owner does not answer the interface, but is overwritten,
// possibly with an empty reference, when it does.
bool GetComponentChain(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponentChain>& chain) {
    if (owner.Get().IsEmpty()) return false;
    chain = owner.Get()->GetComponentChain();
    return !chain.IsEmpty();
}

// True tells that a chain was found, not that it holds anything; the number of components is not
// looked at.
bool GetChainComponents(const ComponentOwnerRef& owner,
                        std::vector<InterfaceRef<BE::IComponent>>& components) {
    InterfaceRef<BE::IComponentChain> chain;
    if (!GetComponentChain(owner, chain)) return false;
    chain->GetComponents(components);
    return true;
}

bool FindVolumeComponent(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponent>& component) {
    return FindInGroup(owner, component, false);
}

bool FindChannelVolumeComponent(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponent>& component) {
    return FindInGroup(owner, component, true);
}

InterfaceRef<BE::IComponent> FindVolumeComponentIn(const std::vector<InterfaceRef<BE::IComponent>>& components) {
    for (const auto& component : components)
        if (IsVolumeComponent(component)) return component;
    return {};
}

bool IsVolumeComponent(const InterfaceRef<BE::IComponent>& component) {
    return InGroup(component, tbs::constants::kVolumeComponents);
}

bool IsChannelVolumeComponent(const InterfaceRef<BE::IComponent>& component) {
    return InGroup(component, tbs::constants::kChannelVolumeComponents);
}

uint32_t CountBuiltInVolumeComponents(const ComponentOwnerRef& owner) {
    InterfaceRef<BE::IComponentChain> chain;
    if (!GetComponentChain(owner, chain)) return 0;
    bool volume = false;
    bool channelVolume = false;
    const size_t count = chain->GetComponentCount();
    // The flags stay set once raised, so a second component of the same group adds nothing: two
    // volumes and no channel volume count as 1. The scan ends early once both flags are up.
    for (size_t i = 0; i < count && !(volume && channelVolume); ++i) {
        auto component = chain->GetComponentAt(i);
        volume = volume || IsVolumeComponent(component);
        channelVolume = channelVolume || IsChannelVolumeComponent(component);
    }
    return uint32_t(volume) + uint32_t(channelVolume);
}

bool IsAudioConfigComponent(const InterfaceRef<BE::IComponent>& component) {
    auto config = Query<BE::IAudioComponentConfig>(component);
    return !config.IsEmpty() && config->IsAudioConfiguration();
}

bool NoConfigComponentBefore(const InterfaceRef<BE::IComponent>& component,
                             const InterfaceRef<BE::IComponentChain>& chain) {
    for (const auto& before : ComponentsBefore(component, chain))
        if (IsAudioConfigComponent(before)) return false;
    return true;
}

// An empty component or chain, index 0 or an index past the count gives an empty list and so the
// answer false.
bool IsPrecededByVolumeComponent(const InterfaceRef<BE::IComponent>& component,
                                 const InterfaceRef<BE::IComponentChain>& chain, bool channel) {
    for (const auto& before : ComponentsBefore(component, chain))
        if (channel ? IsChannelVolumeComponent(before) : IsVolumeComponent(before)) return true;
    return false;
}

namespace {

// Whether `test` holds for a parameter of the owner's chain; no answer when the owner has no chain.
template <typename Test>
std::optional<bool> AnyChainParam(const ComponentOwnerRef& owner, Test test) {
    std::vector<InterfaceRef<BE::IComponent>> components;
    if (!GetChainComponents(owner, components)) return std::nullopt;
    for (const auto& component : components) {
        if (component.IsEmpty()) continue;
        std::vector<InterfaceRef<BE::IComponentParam>> params;
        component->GetParams(params);
        for (const auto& param : params)
            if (test(param)) return true;
    }
    return false;
}

}  // namespace

// An owner without a chain counts as not varying, and the scan stops at the first parameter that
// varies.
bool HasTimeVaryingComponentParams(const ComponentOwnerRef& owner) {
    return AnyChainParam(owner, [](const auto& param) { return !param.IsEmpty() && !param->IsConstant(); })
        .value_or(false);
}

bool IsComponentBypassed(const InterfaceRef<BE::IComponent>& component) {
    if (component.IsEmpty()) return false;
    if (component->IsBypassed()) return true;
    // Parameter 0 is asked for only when the component has a parameter at all.
    if (component->GetParamCount() == 0) return false;
    auto bypass = component->GetParamAt(kBypassParamIndex);
    // A switch of another type switches nothing off; reading it as bool would be a fault.
    if (bypass.IsEmpty() || bypass->GetValueType() != MF::kValueType_Bool) return false;
    if (bypass->IsConstant()) {
        MF::Keyframe<bool> value;
        // A static value that cannot be read counts as not bypassed.
        return bypass->GetStaticValue(value) && value.value;
    }
    MF::KeyframeRange<bool, MF::Keyframe<bool>> range;
    if (!bypass->GetKeyframes(kKeyframeWindowStart, kKeyframeWindowEnd, range)) return false;
    // One key that is on is enough: keys off, on, off make the whole component count as bypassed,
    // although it is active for part of the time.
    return std::any_of(range.begin(), range.end(), [](const MF::Keyframe<bool>& key) { return key.value; });
}

bool IsChannelVolumeModified(const InterfaceRef<BE::IComponent>& component) {
    if (IsComponentBypassed(component)) return true;
    auto filterComponent = Query<BE::IAudioFilterComponent>(component);
    if (filterComponent.IsEmpty()) return false;
    auto filter = filterComponent->GetAudioFilter();
    if (filter.IsEmpty()) return false;
    const float unity = GetUnityVolumeLevel();
    const size_t count = component->GetParamCount();
    // Channel numbers trail parameter numbers by one because parameter 0 is the bypass switch:
    // parameter 1 is asked about as channel 0, parameter 2 as channel 1. Starting at 0 would wrap
    // the channel number round to 4294967295.
    for (size_t i = kFirstEffectParamIndex; i < count; ++i) {
        auto param = component->GetParamAt(i);
        if (param.IsEmpty() || !filter->IsChannelEnabled(static_cast<uint32_t>(i - 1))) continue;
        MF::Keyframe<float> level;
        param->GetCurrentValue(level);
        // A varying level counts even if its current value happens to be at unity. The comparison
        // is exact, so the smallest deviation counts as a change too.
        if (!param->IsConstant() || level.value != unity) return true;
    }
    return false;
}

namespace {

/// Special positions of the session's active automation.
constexpr int32_t kSelectVolume = -16;
// These selectors are negative, so they cannot collide with rack positions, which count up from 0.
constexpr int32_t kSelectPanner = -15;
constexpr int32_t kSelectConfigurationGain = -14;
// Stands for a parameter index that the chain does not store; it must stay apart from 0, which is
// the bypass switch.
constexpr uint32_t kNoParamIndex = 0xFFFFFFFFu;
// Exclusive bound: positions 0 to 15 are selected.
constexpr uint32_t kMaxRackPosition = 16;

// Cases are tried in a fixed order: panner, audio configuration, built-in volumes, then rack
// effects. Each early return leaves the session's active automation as it was unless a selection
// was made just before it. Being a template, it serves clips and tracks alike, needing only
// SetActiveAutomation from them.
template <typename Session>
void SelectActiveComponent(const InterfaceRef<BE::IComponent>& panner, const ComponentOwnerRef& owner,
                           Session* session) {
    InterfaceRef<BE::IComponentChain> chain;
    if (!GetComponentChain(owner, chain) || !session) return;
    auto properties = Query<BE::IProperties>(chain);
    if (properties.IsEmpty()) return;
    // A key of another type (a damaged project) reads as absent.
    auto read = [&](const PropertyKey& key, unsigned int fallback) {
        unsigned int value = fallback;
        if (!ReadOfOwnType([&] { return GetUIntProperty(properties, key, value); })) value = fallback;
        return value;
    };
    const unsigned int active = read(tbs::constants::kActiveComponentID, 0);
    // The panner is handed in separately, so it is matched by ID before the chain is searched. Its
    // stored parameter index plays no part.
    if (!panner.IsEmpty() && panner->GetComponentID() == active) {
        session->SetActiveAutomation(kSelectPanner, 0);
        return;
    }
    if (active == 0) return;
    auto component = chain->GetComponentByID(active);
    const unsigned int param = read(tbs::constants::kActiveComponentParamIndex, kNoParamIndex);
    // One configuration component covers two selections, told apart by the parameter: 0 is the
    // volume, 1 the configuration gain. Any other index selects nothing.
    if (IsAudioConfigComponent(component)) {
        if (param == 0) session->SetActiveAutomation(kSelectVolume, 0);
        if (param == 1) session->SetActiveAutomation(kSelectConfigurationGain, 1);
        return;
    }
    if (component.IsEmpty()) return;
    // Whatever parameter is stored, even none, the volume is selected, which is why this stands
    // before the test on `param`.
    if (IsVolumeComponent(component) || IsChannelVolumeComponent(component)) {
        session->SetActiveAutomation(kSelectVolume, 0);
        return;
    }
    // Neither value names an effect parameter. Past this line `param` is at least 1, so the `param
    // - 1` below cannot go negative.
    if (param == kNoParamIndex || param == kBypassParamIndex) return;

    uint32_t position = chain->GetComponentIndex(component);
    // With a configuration component ahead, a flat two places come off and the volume tests are
    // skipped: chain index 3 becomes position 1.
    if (!NoConfigComponentBefore(component, chain)) {
        position -= 2;
    } else {
        // Example: volume at 0, untouched channel volume at 1, effect at 2 gives 2 - 1 - 1 = 0,
        // the first rack place. With the channel volume modified the effect lands at 1.
        if (IsPrecededByVolumeComponent(component, chain, false)) position -= 1;
        InterfaceRef<BE::IComponent> channelVolume;
        // A modified channel volume becomes a rack effect of its own and keeps its place.
        if (IsPrecededByVolumeComponent(component, chain, true) &&
            FindChannelVolumeComponent(owner, channelVolume) && !IsChannelVolumeModified(channelVolume))
            position -= 1;
    }
    // A position that went below zero wraps far past the rack and is dropped.
    if (position < kMaxRackPosition)
        session->SetActiveAutomation(static_cast<int32_t>(position), static_cast<int32_t>(param - 1));
}

}  // namespace

int ReadActiveComponent(const InterfaceRef<BE::IComponent>& panner, const InterfaceRef<BE::ITrackItem>& owner,
                        tbses::IEditAudioClip* sessionClip,
                        const boost::intrusive_ptr<ReadTranslationContext>&) {
    SelectActiveComponent(panner, owner, sessionClip);
    return 0;
}

int ReadActiveComponent(const InterfaceRef<BE::IComponent>& panner, const InterfaceRef<BE::ITrack>& owner,
                        tbses::IEditAudioTrack* sessionTrack,
                        const boost::intrusive_ptr<ReadTranslationContext>&) {
    SelectActiveComponent(panner, owner, sessionTrack);
    return 0;
}

namespace {

// Shared body of the float and bool copies. The caller supplies the value type, a converter for
// the static value, another for the keys, and the function that fills the lane.
template <typename T, typename Converter, typename CopyToLane>
int TranslateParamToLane(const InterfaceRef<BE::IComponentParam>& param, uint32_t index,
                         const boost::intrusive_ptr<ReadTranslationContext>& context,
                         tbses::IEditAudioComponent* component, const Converter& staticConverter,
                         const Converter& keyConverter, CopyToLane copyToLane) {
    if (param.IsEmpty() || !component) return 1;
    MF::Keyframe<T> current;
    param->GetStaticValue(current);
    float value = 0.0f;
    if (staticConverter)
        value = staticConverter(current);
    else if constexpr (std::is_same_v<T, bool>)
        value = current.value ? 1.0f : 0.0f;
    else
        value = current.value;
    // Set before the constant test, so a varying parameter also gets its static value and the keys
    // are added to that.
    component->SetParameter(index, value);
    if (param->IsConstant()) return 0;

    MF::KeyframeRange<T, MF::Keyframe<T>> range;
    param->GetKeyframes(kKeyframeWindowStart, kKeyframeWindowEnd, range);
    tbsdk::InterfacePtr<tbses::IEditLane> lane(component->GetParameterLane(index));
    tbses::IEditLane* lanePointer = lane.Get();
    return copyToLane(range, context, lanePointer, keyConverter);
}

}  // namespace

// The parameter must hold floats; its value type is not tested on this path, unlike in
// WriteParamKeyframes.
int TranslateFloatParamToLane(const InterfaceRef<BE::IComponentParam>& param, uint32_t index,
                              const boost::intrusive_ptr<ReadTranslationContext>& context,
                              tbses::IEditAudioComponent* component, const FloatKeyConverter& staticConverter,
                              const FloatKeyConverter& keyConverter) {
    return TranslateParamToLane<float>(param, index, context, component, staticConverter, keyConverter,
                                       CopyFloatKeyframesToLane);
}

int TranslateBoolParamToLane(const InterfaceRef<BE::IComponentParam>& param, uint32_t index,
                             const boost::intrusive_ptr<ReadTranslationContext>& context,
                             tbses::IEditAudioComponent* component, const BoolKeyConverter& staticConverter,
                             const BoolKeyConverter& keyConverter) {
    return TranslateParamToLane<bool>(param, index, context, component, staticConverter, keyConverter,
                                      CopyBoolKeyframesToLane);
}

int WriteParamKeyframes(tbses::IQueryAudioComponent* component, uint32_t index,
                        const boost::intrusive_ptr<WriteTranslationContext>& context,
                        const InterfaceRef<BE::IComponentParam>& param, const ParamValueFactory& valueFactory,
                        const FloatKeyFactory& keyFactory) {
    auto editor = Query<BE::IComponentParamEditor>(param);
    if (param.IsEmpty() || param->GetValueType() != MF::kValueType_Float || editor.IsEmpty() || !component ||
        !valueFactory)
        return 1;
    float value = 0.0f;
    // When the session gives no value, the back-end parameter keeps its own and the lane is still
    // tried.
    if (component->GetParameter(index, value)) editor->SetValue(valueFactory(value), true);

    tbsdk::InterfacePtr<tbses::IQueryLane> lane(component->GetParameterLane(index));
    // A missing or empty lane is a success: the static value set above is then all there is to
    // write.
    if (!lane || lane->GetKeyCount() == 0) return 0;
    tbses::IQueryLane* lanePointer = lane.Get();
    return BuildFloatKeyframesFromLane(lanePointer, context, param, keyFactory);
}

}  // namespace tbs::project

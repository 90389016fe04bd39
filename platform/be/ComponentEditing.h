#pragma once

#include <cstdint>

#include "ar/AudioFilter.h"
#include "be/Action.h"
#include "be/InterfaceIDs.h"
#include "be/Sequence.h"
#include "mf/AudioChannelType.h"
#include "mf/Keyframe.h"

// Editing component chains, and the audio filters behind components.
namespace BE {

/// Answered by every component chain.
class IComponentChainEditor : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponentChainEditor;
    /// Position of the component in the chain; -1 when it is not in it.
    virtual int32_t GetComponentPosition(const InterfaceRef<IComponent>& component) const = 0;
    /// Appends the component (`flags` reserved, 0); refused when it is already in the chain.
    virtual InterfaceRef<IAction> CreateAddComponentAction(const InterfaceRef<IComponent>& component, int32_t flags) = 0;
    /// Inserts the component before `position` (the end for a position at or past it);
    /// refused when it is already in the chain.
    virtual InterfaceRef<IAction> CreateInsertComponentAction(const InterfaceRef<IComponent>& component,
                                                              uint32_t position) = 0;
    /// Refused (failing when run) for a position past the end.
    virtual InterfaceRef<IAction> CreateRemoveComponentAtPositionAction(int32_t position) = 0;
    virtual InterfaceRef<IAction> CreateRemoveComponentAction(const InterfaceRef<IComponent>& component) = 0;
    virtual InterfaceRef<IAction> CreateClearAction() = 0;
    /// "BE.OffsetChainKeys": every key at or after `start` of every parameter of the chain's
    /// components moves by `offset`.
    virtual InterfaceRef<IAction> CreateTimeOffsetAction(TickTime start, TickTime offset) = 0;
};

/// Answered by every parameter.
class IComponentParamEditor : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIComponentParamEditor;
    /// Adds the key whole, in time order, replacing a key at the same time. Fails when run on
    /// a parameter of the other value type.
    virtual InterfaceRef<IAction> CreateAddKeyframeAction(const MF::Keyframe<float>& key) = 0;
    virtual InterfaceRef<IAction> CreateAddKeyframeAction(const MF::Keyframe<bool>& key) = 0;
    /// Sets the static value at once (no action; the project gets dirty). `flag` is recorded.
    /// Answers 0, or negative for a value of the other type.
    virtual int32_t SetValue(const MF::ParamValueBase& value, bool flag) = 0;
    /// "BE.OffsetKeys": every key of the parameter moves by `offset`.
    virtual InterfaceRef<IAction> CreateTimeOffsetAction(TickTime offset) = 0;
};

/// A component that runs an audio filter.
class IAudioFilterComponent : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAudioFilterComponent;
    /// Empty when the component has no filter (yet).
    virtual InterfaceRef<AR::IAudioFilter> GetAudioFilter() const = 0;
    /// The id of its filter (the filter's match name); empty without a filter.
    virtual qelcore::utility::ImmutableString GetFilterID() const = 0;
};

namespace ComponentFactory {
/// A detached component running the filter: its bypass switch (parameter 0), then the filter's
/// own parameters. Empty for a filter the media layer did not make. The channel type, count
/// and rate are accepted for the filter's configuration.
InterfaceRef<IComponent> CreateAudioFilterComponent(const InterfaceRef<AR::IAudioFilter>& filter, MF::AudioChannelType channelType,
                                                    int32_t channelCount, qelmediatypes::FrameRate frameRate);
}  // namespace ComponentFactory

namespace AudioFilterUtilities {
/// The item's intrinsic volume component (`channelVolume` false) or its channel-volume
/// component (true); empty when it has none.
InterfaceRef<IComponent> GetTrackItemVolumeComponent(const InterfaceRef<ITrackItem>& item, bool channelVolume);
bool IsIntrinsicVolumeFilter(const InterfaceRef<AR::IAudioFilter>& filter);
bool IsIntrinsicChannelVolumeFilter(const InterfaceRef<AR::IAudioFilter>& filter);
/// "BE.ResetPanner": every pan parameter of the panner back to centre (0.5) without keys.
/// Empty for an object that is no panner.
InterfaceRef<IAction> CreateResetPannerComponentAction(const InterfaceRef<UnknownBase>& panner);
/// "BE.ResetVolume": the volume component back to unity without keys and switched on. The
/// built-in volume and channel volume get every level at unity (gain / 10^0.75) and bypass
/// off; a track fader level 1.0 (a linear gain) and its switch on. `flag` and `value` are
/// reserved. Empty for any other component.
InterfaceRef<IAction> CreateResetVolumeComponentAction(const InterfaceRef<IComponent>& component, bool flag, int64_t value);
}  // namespace AudioFilterUtilities

}  // namespace BE

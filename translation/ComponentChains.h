#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "mf/Keyframe.h"
#include "qelcore/InterfaceRef.h"
#include "tbses/Session.h"
#include "translation/KeyframeLanes.h"

// The shared layer under the clip, effect, panner and volume translators: the component chain
// of an owner (a clip track item or an audio track), its built-in volume components, which
// component and parameter is active, bypass, and one parameter's copy between the back end
// and a session component.
namespace tbs::project {

/// Parameter 0 of every audio component is its bypass switch; its own parameters start at 1
/// (session effect parameter n is component parameter n + 1).
inline constexpr uint32_t kBypassParamIndex = 0;
inline constexpr uint32_t kFirstEffectParamIndex = 1;
/// Every keyframe read covers ±360000 s.
inline const qelmediatypes::TickTime kKeyframeWindowStart(-91445760000000000);
inline const qelmediatypes::TickTime kKeyframeWindowEnd(91445760000000000);

/// Any reference that may answer BE::IComponentOwner (a clip track item, an audio track).
class ComponentOwnerRef {
public:
    template <typename I>
    ComponentOwnerRef(const InterfaceRef<I>& ref)
        : owner_(qelcore::classref::Query<BE::IComponentOwner>(ref)) {}
    const InterfaceRef<BE::IComponentOwner>& Get() const { return owner_; }

private:
    InterfaceRef<BE::IComponentOwner> owner_;
};

/// The owner's chain (through BE::IComponentOwner); true when it is not empty.
bool GetComponentChain(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponentChain>& chain);
/// The chain's components in chain order; true when the owner has a chain.
bool GetChainComponents(const ComponentOwnerRef& owner,
                        std::vector<InterfaceRef<BE::IComponent>>& components);
/// The first component of the chain in the volume (channel-volume) group of match names.
bool FindVolumeComponent(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponent>& component);
bool FindChannelVolumeComponent(const ComponentOwnerRef& owner, InterfaceRef<BE::IComponent>& component);
/// FindVolumeComponent over a chain's components read already; empty when none is one.
InterfaceRef<BE::IComponent> FindVolumeComponentIn(const std::vector<InterfaceRef<BE::IComponent>>& components);
bool IsVolumeComponent(const InterfaceRef<BE::IComponent>& component);
bool IsChannelVolumeComponent(const InterfaceRef<BE::IComponent>& component);
/// 0, 1 or 2: the first volume and the first channel-volume component met from index 0.
uint32_t CountBuiltInVolumeComponents(const ComponentOwnerRef& owner);
/// Answers BE::IAudioComponentConfig, and that says yes.
bool IsAudioConfigComponent(const InterfaceRef<BE::IComponent>& component);
/// No audio-configuration component lies before the component (true also for empty inputs,
/// index 0 or an index past the count).
bool NoConfigComponentBefore(const InterfaceRef<BE::IComponent>& component,
                             const InterfaceRef<BE::IComponentChain>& chain);
/// A component of the volume group (`channel` false) or the channel-volume group lies before it.
bool IsPrecededByVolumeComponent(const InterfaceRef<BE::IComponent>& component,
                                 const InterfaceRef<BE::IComponentChain>& chain, bool channel);
/// Some parameter of some component of the owner's chain varies over time.
bool HasTimeVaryingComponentParams(const ComponentOwnerRef& owner);
/// The component's own bypass switch, else its bool parameter 0 (static, or any key true).
bool IsComponentBypassed(const InterfaceRef<BE::IComponent>& component);
/// A built-in channel volume carries something: it is bypassed, or an enabled channel's level
/// varies or is not at unity.
bool IsChannelVolumeModified(const InterfaceRef<BE::IComponent>& component);

/// The chain's active component and parameter ("VX.ComponentChain.ActiveComponentID",
/// "VX.ComponentChain.ActiveComponentParamIndex") onto the session clip's or track's active
/// automation, counting session rack effects only (built-in volumes that do not become rack
/// effects are not counted). Always 0; selects nothing where it cannot.
int ReadActiveComponent(const InterfaceRef<BE::IComponent>& panner, const InterfaceRef<BE::ITrackItem>& owner,
                        tbses::IEditAudioClip* sessionClip,
                        const boost::intrusive_ptr<ReadTranslationContext>& context);
int ReadActiveComponent(const InterfaceRef<BE::IComponent>& panner, const InterfaceRef<BE::ITrack>& owner,
                        tbses::IEditAudioTrack* sessionTrack,
                        const boost::intrusive_ptr<ReadTranslationContext>& context);

/// The parameter's static value (through `staticConverter` when set) onto the session
/// parameter `index`; for a parameter that varies, also its keys onto the parameter's lane.
/// 1 for an empty parameter or component; 0 for a constant parameter; else the lane copy's.
int TranslateFloatParamToLane(const InterfaceRef<BE::IComponentParam>& param, uint32_t index,
                              const boost::intrusive_ptr<ReadTranslationContext>& context,
                              tbses::IEditAudioComponent* component, const FloatKeyConverter& staticConverter,
                              const FloatKeyConverter& keyConverter);
/// The bool twin: the static value is 1.0 or 0.0 unless the converter says otherwise.
int TranslateBoolParamToLane(const InterfaceRef<BE::IComponentParam>& param, uint32_t index,
                             const boost::intrusive_ptr<ReadTranslationContext>& context,
                             tbses::IEditAudioComponent* component, const BoolKeyConverter& staticConverter,
                             const BoolKeyConverter& keyConverter);

using ParamValueFactory = std::function<MF::ParamValue<float>(float)>;
/// The session parameter's static value (through `valueFactory`) and its lane's keys (through
/// `keyFactory`) into a float back-end parameter. 1 when the parameter is not a float one or
/// has no editor, the component is null or the value factory empty; otherwise the lane
/// write's result (0 when the lane has no key).
int WriteParamKeyframes(tbses::IQueryAudioComponent* component, uint32_t index,
                        const boost::intrusive_ptr<WriteTranslationContext>& context,
                        const InterfaceRef<BE::IComponentParam>& param, const ParamValueFactory& valueFactory,
                        const FloatKeyFactory& keyFactory);

}  // namespace tbs::project

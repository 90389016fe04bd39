// Audio filter components made for filters, and the track's insert-audio-filter action.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>

#include "be/AudioMixing.h"
#include "be/ComponentEditing.h"
#include "be/model/Change.h"
#include "be/model/SequenceModel.h"

namespace BE {
namespace model {
namespace {

/// Component ids of made components lie above the ones fixtures and files use.
uint32_t NextComponentID() {
    // One counter serves the whole process and is atomic, so threads making components at the same
    // time get different ids. The first id is 65536.
    static std::atomic<uint32_t> next{0x10000};
    return next++;
}

// A bool parameter starts as false whatever `value` is. The branches stay apart because a
// conditional expression would turn the false into a float.
std::shared_ptr<ComponentParamImpl> Param(bool isBool, float value) {
    auto param = qelcore::classref::MakeObject<ComponentParamImpl>();
    if (isBool)
        param->SetStatic(false);
    else
        param->SetStatic(value);
    return param;
}

/// The chain index of the track's fader; none without one.
std::optional<size_t> FaderIndex(const ComponentChainImpl& chain) {
    // Compares match names, skips empty entries and returns the first match. Callers must handle a
    // chain without a fader.
    const auto fader = qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    for (size_t i = 0; i < chain.components.size(); ++i)
        if (chain.components[i] && chain.components[i]->matchName == fader) return i;
    return std::nullopt;
}

/// The layout's part of the built-in volumes' match names.
std::string VolumeLayoutName(const qelmediatypes::AudioChannelLayout& layout) {
    if (layout == qelmediatypes::CreateMonoChannelLayout()) return "Mono";
    if (layout == qelmediatypes::CreateStereoChannelLayout()) return "Stereo";
    if (layout == qelmediatypes::Create51ChannelLayout()) return "5.1";
    // Any other layout gets this name, whatever its channel count.
    return "16 Channel";
}

// The defaults become the component's parameters, in the same order, once MakeAudioFilterComponent
// uses the filter.
std::shared_ptr<AudioFilterImpl> IntrinsicFilter(const std::string& matchName, int32_t intrinsic,
                                                 std::vector<float> defaults) {
    auto filter = qelcore::classref::MakeObject<AudioFilterImpl>();
    filter->matchName = qelcore::utility::ImmutableString::Create(matchName);
    filter->displayName = qelcore::string::UTF8to16(matchName);
    filter->intrinsic = intrinsic;
    filter->parameterDefaults = std::move(defaults);
    return filter;
}

}  // namespace

std::vector<std::shared_ptr<ComponentImpl>> MakeClipItemVolumeComponents(const qelmediatypes::AudioChannelLayout& layout) {
    // Levels are gains / 10^0.75.
    const float unity = static_cast<float>(1.0 / std::pow(10.0, 0.75));
    const std::string name = VolumeLayoutName(layout);
    // The first component has one level for the whole clip, the second one level per channel, and
    // at least one for an empty layout. With the bypass switch, stereo gives two and three
    // parameters.
    return {MakeAudioFilterComponent(IntrinsicFilter("Internal Volume " + name, AudioFilterImpl::kIntrinsicVolume, {unity})),
            MakeAudioFilterComponent(IntrinsicFilter("Internal Channel Volume " + name,
                                                     AudioFilterImpl::kIntrinsicChannelVolume,
                                                     std::vector<float>(std::max<size_t>(layout.size(), 1), unity)))};
}

// The filter must not be null. It is shared with the component, not copied, while the id and
// parameters are new on each call.
std::shared_ptr<ComponentImpl> MakeAudioFilterComponent(const std::shared_ptr<AudioFilterImpl>& filter) {
    auto component = qelcore::classref::MakeObject<ComponentImpl>();
    component->mediaType = kMediaType_Audio;
    component->filter = filter;
    component->matchName = filter->matchName;
    component->displayName = filter->displayName;
    component->componentId = NextComponentID();
    component->params.push_back(Param(true, 0.0f));  // the bypass switch
    // The bypass switch comes first, so default number i ends up as parameter i + 1.
    for (float value : filter->parameterDefaults) component->params.push_back(Param(false, value));
    return component;
}

// A track that isn't in a group has no rate of its own and returns the unset time.
qelmediatypes::FrameRate TrackImpl::GetFrameRate() const {
    auto g = group.lock();
    return g ? g->frameRate : qelmediatypes::kTime_Unset;
}

// Yields no action without a usable filter or a chain. The component is made when the action runs,
// so each run inserts a new one with its own id.
InterfaceRef<IAction> TrackImpl::CreateInsertAudioFilterAction(uint32_t position,
                                                               const InterfaceRef<AR::IAudioFilter>& filter,
                                                               bool postFader) {
    auto impl = ImplOf<AudioFilterImpl>(filter);
    if (!impl || !chain) return {};
    auto self = std::dynamic_pointer_cast<TrackImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.InsertAudioFilter", GetProjectImpl(),
                                   [self, impl, position, postFader](ChangeSet& changes) -> int32_t {
                                       auto& list = self->chain->components;
                                       // Pre-fader effects follow the track's own component, post-fader ones
                                       // the fader. A pre-fader effect never passes the fader, whatever its
                                       // position.
                                       const auto fader = FaderIndex(*self->chain);
                                       // Take a chain of own component, effect, fader, effect,
                                       // with the fader at 2. Post-fader position 0 gives 2 + 1 +
                                       // 0 = 3, right after the fader; pre-fader position 0 gives
                                       // 1. Without a fader, both kinds count from the start of
                                       // the chain.
                                       size_t index = (postFader && fader ? *fader : 0) + 1 + position;
                                       // In that chain, pre-fader position 5 gives 6 and is cut to
                                       // 2. Inserting there pushes the fader back, so the effect
                                       // stays in front of it.
                                       if (!postFader && fader) index = std::min(index, *fader);
                                       // A position beyond the end appends. The limit also keeps
                                       // the iterator valid for an empty chain.
                                       list.insert(list.begin() + std::min(index, list.size()),
                                                   MakeAudioFilterComponent(impl));
                                       changes.modified = true;
                                       return 0;
                                   }));
}

}  // namespace model

namespace ComponentFactory {

// The component is described entirely by the filter. A filter of another kind gives an empty
// reference.
InterfaceRef<IComponent> CreateAudioFilterComponent(const InterfaceRef<AR::IAudioFilter>& filter,
                                                    MF::AudioChannelType, int32_t, qelmediatypes::FrameRate) {
    auto impl = model::ImplOf<model::AudioFilterImpl>(filter);
    return impl ? model::Ref<IComponent>(model::MakeAudioFilterComponent(impl)) : InterfaceRef<IComponent>();
}

}  // namespace ComponentFactory
}  // namespace BE

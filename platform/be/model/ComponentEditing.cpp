// Component chain edits and the audio filters of components.
#include <algorithm>

#include "be/ComponentEditing.h"
#include "be/model/Change.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

using qelcore::classref::QueryInterfaces;

void* AudioFilterImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ML::IQELAudioFilter::kIID) return carriedOver ? static_cast<ML::IQELAudioFilter*>(this) : nullptr;
    return QueryInterfaces<AR::IAudioFilter>(this, iid);
}

InterfaceRef<AR::IAudioFilter> ComponentImpl::GetAudioFilter() const {
    return filter ? qelcore::classref::RefTo<AR::IAudioFilter>(filter) : InterfaceRef<AR::IAudioFilter>();
}

InterfaceRef<IAction> ComponentImpl::CreateSetPropertyAction(const IProperties::Key& key, const SerializeableValueBase& value,
                                                             bool flag) {
    auto self = std::dynamic_pointer_cast<ComponentImpl>(GetSharedFromThis());
    std::shared_ptr<SerializeableValueBase> copy = value.Clone();
    return Ref<IAction>(MakeAction("BE.SetProperty", GetProjectImpl(), [self, key, copy, flag](ChangeSet& changes) -> int32_t {
        const int32_t result = self->Write(key, *copy, flag);
        if (result >= 0) changes.modified = true;
        return result;
    }));
}

int32_t ComponentChainImpl::GetComponentPosition(const InterfaceRef<IComponent>& component) const {
    auto impl = ImplOf<ComponentImpl>(component);
    auto it = std::find(components.begin(), components.end(), impl);
    return impl && it != components.end() ? static_cast<int32_t>(it - components.begin()) : -1;
}

namespace {

std::shared_ptr<ComponentChainImpl> Self(ComponentChainImpl& chain) {
    return std::dynamic_pointer_cast<ComponentChainImpl>(chain.GetSharedFromThis());
}

}  // namespace

InterfaceRef<IAction> ComponentChainImpl::CreateAddComponentAction(const InterfaceRef<IComponent>& component, int32_t) {
    auto impl = ImplOf<ComponentImpl>(component);
    if (!impl) return {};
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.AddComponent", GetProjectImpl(), [self, impl](ChangeSet& changes) -> int32_t {
        if (std::find(self->components.begin(), self->components.end(), impl) != self->components.end()) return -1;
        self->components.push_back(impl);
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ComponentChainImpl::CreateRemoveComponentAtPositionAction(int32_t position) {
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.RemoveComponent", GetProjectImpl(), [self, position](ChangeSet& changes) -> int32_t {
        if (position < 0 || static_cast<size_t>(position) >= self->components.size()) return -1;
        self->components.erase(self->components.begin() + position);
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ComponentChainImpl::CreateRemoveComponentAction(const InterfaceRef<IComponent>& component) {
    auto impl = ImplOf<ComponentImpl>(component);
    if (!impl) return {};
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.RemoveComponent", GetProjectImpl(), [self, impl](ChangeSet& changes) -> int32_t {
        auto it = std::find(self->components.begin(), self->components.end(), impl);
        if (it == self->components.end()) return -1;
        self->components.erase(it);
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ComponentChainImpl::CreateClearAction() {
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.ClearComponents", GetProjectImpl(), [self](ChangeSet& changes) -> int32_t {
        if (!self->components.empty()) changes.modified = true;
        self->components.clear();
        return 0;
    }));
}

}  // namespace BE::model

namespace BE::AudioFilterUtilities {

InterfaceRef<IComponent> GetTrackItemVolumeComponent(const InterfaceRef<ITrackItem>& item, bool channelVolume) {
    auto impl = model::ImplOf<model::TrackItemImpl>(item);
    if (!impl || !impl->chain) return {};
    const int32_t wanted = channelVolume ? model::AudioFilterImpl::kIntrinsicChannelVolume : model::AudioFilterImpl::kIntrinsicVolume;
    for (const auto& component : impl->chain->components)
        if (component->filter && component->filter->intrinsic == wanted) return model::Ref<IComponent>(component);
    return {};
}

bool IsIntrinsicVolumeFilter(const InterfaceRef<AR::IAudioFilter>& filter) {
    auto impl = model::ImplOf<model::AudioFilterImpl>(filter);
    return impl && impl->intrinsic == model::AudioFilterImpl::kIntrinsicVolume;
}

bool IsIntrinsicChannelVolumeFilter(const InterfaceRef<AR::IAudioFilter>& filter) {
    auto impl = model::ImplOf<model::AudioFilterImpl>(filter);
    return impl && impl->intrinsic == model::AudioFilterImpl::kIntrinsicChannelVolume;
}

}  // namespace BE::AudioFilterUtilities

namespace BE::model {

InterfaceRef<IAction> ComponentParamImpl::CreateAddKeyframeAction(const MF::Keyframe<float>& key) {
    auto self = std::dynamic_pointer_cast<ComponentParamImpl>(GetSharedFromThis());
    const ParamKeyframe added{key.time, static_cast<double>(key.value), key.interpolation};
    return Ref<IAction>(MakeAction("BE.AddKeyframe", GetProjectImpl(), [self, added](ChangeSet& changes) -> int32_t {
        if (self->valueType != kTypeCode_Float) return -1;
        auto& keys = self->keyframes;
        auto at = std::lower_bound(keys.begin(), keys.end(), added.time,
                                   [](const ParamKeyframe& k, qelmediatypes::TickTime t) { return k.time < t; });
        if (at != keys.end() && at->time == added.time)
            *at = added;
        else
            keys.insert(at, added);
        changes.modified = true;
        return 0;
    }));
}

}  // namespace BE::model

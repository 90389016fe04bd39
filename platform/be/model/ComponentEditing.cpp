// Component chain edits and the audio filters of components.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "be/ComponentEditing.h"
#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

using qelcore::classref::QueryInterfaces;

void* AudioFilterImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // The carried-over interface is answered only for filters flagged as such; for others the
    // query ends in null here, without reaching the general lookup.
    if (iid == ML::IQELAudioFilter::kIID) return carriedOver ? static_cast<ML::IQELAudioFilter*>(this) : nullptr;
    return QueryInterfaces<AR::IAudioFilter>(this, iid);
}

MF::BinaryData AudioFilterImpl::GetState() const {
    // The state is guarded by this mutex in both accessors. The return value is built before the
    // lock is released, so a concurrent SetState cannot change it halfway.
    std::lock_guard lock(stateMutex_);
    return state_;
}

void AudioFilterImpl::SetState(const MF::BinaryData& state) {
    std::lock_guard lock(stateMutex_);
    state_ = state;
}

InterfaceRef<AR::IAudioFilter> ComponentImpl::GetAudioFilter() const {
    // A component without a filter gives an empty reference, which callers have to expect.
    return filter ? qelcore::classref::RefTo<AR::IAudioFilter>(filter) : InterfaceRef<AR::IAudioFilter>();
}

InterfaceRef<IAction> ComponentImpl::CreateSetPropertyAction(const IProperties::Key& key, const SerializeableValueBase& value,
                                                             bool flag) {
    return MakeSetPropertyAction(*this, key, value, flag);
}

InterfaceRef<IAction> MakeSetPropertyAction(Node& node, const IProperties::Key& key, const SerializeableValueBase& value,
                                            bool flag) {
    auto self = std::dynamic_pointer_cast<Node>(node.GetSharedFromThis());
    // The action may run long after the caller's value is gone, so it owns a clone of it.
    std::shared_ptr<SerializeableValueBase> copy = value.Clone();
    return Ref<IAction>(MakeAction("BE.SetProperty", node.GetProjectImpl(), [self, key, copy, flag](ChangeSet& changes) -> int32_t {
        // A negative result from Write is passed on as the action's failure and leaves the change
        // set unmarked.
        const int32_t result = self->Write(key, *copy, flag);
        if (result >= 0) changes.modified = true;
        return result;
    }));
}

// Compares by object identity. In a chain of A, B, C, asking for C gives 2; a null, foreign or
// absent component gives -1.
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

// Appends to the end whatever the second argument says. A component may stand in a chain only
// once, and this is tested when the action runs, so running the same action twice in a row fails
// the second time.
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

// The position is applied to the chain as it is when the action runs. With A, B, C and two actions
// made for positions 0 and 1, running both in that order removes A and then C, because B has moved
// to position 0.
InterfaceRef<IAction> ComponentChainImpl::CreateRemoveComponentAtPositionAction(int32_t position) {
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.RemoveComponent", GetProjectImpl(), [self, position](ChangeSet& changes) -> int32_t {
        if (position < 0 || static_cast<size_t>(position) >= self->components.size()) return -1;
        self->components.erase(self->components.begin() + position);
        changes.modified = true;
        return 0;
    }));
}

// Finds the component again at run time, so unlike removal by position it is not affected by
// earlier edits that shift the chain. It fails if the component has already gone.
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
        // Clearing an empty chain succeeds but does not mark the project modified.
        if (!self->components.empty()) changes.modified = true;
        self->components.clear();
        return 0;
    }));
}

}  // namespace BE::model

namespace BE::AudioFilterUtilities {

// Picks the first component in the chain whose filter carries the wanted intrinsic kind.
// Components without a filter are passed over, and an item without a chain gives an empty
// reference.
InterfaceRef<IComponent> GetTrackItemVolumeComponent(const InterfaceRef<ITrackItem>& item, bool channelVolume) {
    auto impl = model::ImplOf<model::TrackItemImpl>(item);
    if (!impl || !impl->chain) return {};
    const int32_t wanted = channelVolume ? model::AudioFilterImpl::kIntrinsicChannelVolume : model::AudioFilterImpl::kIntrinsicVolume;
    for (const auto& component : impl->chain->components)
        if (component->filter && component->filter->intrinsic == wanted) return model::Ref<IComponent>(component);
    return {};
}

// Null and foreign filters answer false, because both have no implementation object to look at.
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

namespace {

// Keeps the keys sorted by time with at most one key per time, which the binary search relies on.
// With keys at 10, 20 and 30, a key at 25 goes in before 30, while a new key at 20 replaces the
// old one.
template <typename T>
void InsertInTimeOrder(std::vector<MF::Keyframe<T>>& keys, const MF::Keyframe<T>& key) {
    auto at = std::lower_bound(keys.begin(), keys.end(), key.time,
                               [](const MF::Keyframe<T>& k, qelmediatypes::TickTime t) { return k.time < t; });
    if (at != keys.end() && at->time == key.time)
        *at = key;
    else
        keys.insert(at, key);
}

// Both ends are included: from 10 to 20 takes the keys at 10 and at 20. Keys are added to whatever
// the range already holds, and the result is true even when none match.
template <typename T>
bool ReadRange(const std::vector<MF::Keyframe<T>>& keys, TickTime start, TickTime end, MF::KeyframeRange<T>& range) {
    for (const auto& key : keys)
        if (start <= key.time && key.time <= end) range.Add(key);
    return true;
}

// One body serves both value types: the member pointer selects the float or the bool list, and the
// lambda applies it to the parameter it holds.
template <typename T>
InterfaceRef<IAction> MakeAddKeyframeAction(ComponentParamImpl& param, const MF::Keyframe<T>& key,
                                            std::vector<MF::Keyframe<T>> ComponentParamImpl::*keys) {
    auto self = std::dynamic_pointer_cast<ComponentParamImpl>(param.GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.AddKeyframe", param.GetProjectImpl(), [self, key, keys](ChangeSet& changes) -> int32_t {
        // Checked at run time, since SetStatic can change the parameter's type after the action
        // was made.
        if (self->valueType != key.GetValueType()) return -1;
        InsertInTimeOrder((*self).*keys, key);
        changes.modified = true;
        return 0;
    }));
}

}  // namespace

bool ComponentParamImpl::GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<float>& range) const {
    // Throws on a type mismatch before the range is touched.
    RequireValueType(kTypeCode_Float);
    return ReadRange(floatKeys, start, end, range);
}

bool ComponentParamImpl::GetKeyframes(TickTime start, TickTime end, MF::KeyframeRange<bool>& range) const {
    RequireValueType(kTypeCode_Bool);
    return ReadRange(boolKeys, start, end, range);
}

// Fills in only the value; the key's other fields stay as the caller set them. Keyframes play no
// part, so this is the static value even for a parameter that has some.
bool ComponentParamImpl::GetStaticValue(MF::Keyframe<float>& key) const {
    RequireValueType(kTypeCode_Float);
    key.value = floatValue;
    return true;
}

bool ComponentParamImpl::GetStaticValue(MF::Keyframe<bool>& key) const {
    RequireValueType(kTypeCode_Bool);
    key.value = boolValue;
    return true;
}

// Reading with the wrong type is treated as a programming error and throws, whereas writes with
// the wrong type return -1.
void ComponentParamImpl::RequireValueType(int32_t wanted) const {
    if (valueType != wanted)
        throw std::logic_error(std::string("BE::IComponentParam: a ") + (wanted == kTypeCode_Bool ? "bool" : "float") +
                               " read of a parameter of the other value type");
}

InterfaceRef<IAction> ComponentParamImpl::CreateAddKeyframeAction(const MF::Keyframe<float>& key) {
    return MakeAddKeyframeAction(*this, key, &ComponentParamImpl::floatKeys);
}

InterfaceRef<IAction> ComponentParamImpl::CreateAddKeyframeAction(const MF::Keyframe<bool>& key) {
    return MakeAddKeyframeAction(*this, key, &ComponentParamImpl::boolKeys);
}

// Takes effect at once instead of through an action, so it has to do its own bookkeeping: it
// records the edit and marks the project dirty, even when the value is the same as before. A
// failed call returns ahead of all that and changes nothing.
int32_t ComponentParamImpl::SetValue(const MF::ParamValueBase& value, bool flag) {
    if (value.GetValueType() != valueType) return -1;
    // The type codes already agree here, but the concrete class still has to match before the
    // value can be taken; any other class is refused.
    if (const auto* f = dynamic_cast<const MF::ParamValue<float>*>(&value))
        floatValue = f->GetValue();
    else if (const auto* b = dynamic_cast<const MF::ParamValue<bool>*>(&value))
        boolValue = b->GetValue();
    else
        return -1;
    setValueFlags.push_back(flag);
    RecordEdit("BE.Param.SetValue");
    // A parameter that belongs to no project still takes the value; there is just nothing to mark.
    if (auto project = GetProjectImpl()) project->SetDirty(true);
    return 0;
}

// Also switches the parameter to this value type, after which reads and writes of the other type
// are refused. No edit is recorded and the project is not marked dirty, unlike SetValue.
void ComponentParamImpl::SetStatic(float value) {
    valueType = kTypeCode_Float;
    floatValue = value;
}

void ComponentParamImpl::SetStatic(bool value) {
    valueType = kTypeCode_Bool;
    boolValue = value;
}

InterfaceRef<IAction> ComponentImpl::CreateBypassAction(bool wanted) {
    auto self = std::dynamic_pointer_cast<ComponentImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetBypass", GetProjectImpl(), [self, wanted](ChangeSet& changes) -> int32_t {
        // Compared before the assignment, so that setting the current state again leaves the
        // project unmodified.
        if (self->bypassed != wanted) changes.modified = true;
        self->bypassed = wanted;
        return 0;
    }));
}

// Refuses a component that is already in the chain, so moving one means removing it first.
InterfaceRef<IAction> ComponentChainImpl::CreateInsertComponentAction(const InterfaceRef<IComponent>& component,
                                                                      uint32_t position) {
    auto impl = ImplOf<ComponentImpl>(component);
    if (!impl) return {};
    auto self = Self(*this);
    return Ref<IAction>(MakeAction("BE.InsertComponent", GetProjectImpl(), [self, impl, position](ChangeSet& changes) -> int32_t {
        auto& list = self->components;
        if (std::find(list.begin(), list.end(), impl) != list.end()) return -1;
        // A position past the end is clamped, so inserting at 9 into a chain of two places the
        // component at index 2, as an append would.
        list.insert(list.begin() + std::min<size_t>(position, list.size()), impl);
        changes.modified = true;
        return 0;
    }));
}

}  // namespace BE::model

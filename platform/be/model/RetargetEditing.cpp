// Pointing clip uses at other media: child clip re-targeting, channel types and sources of
// audio clips, moving keys in time, and the audio contents of a master clip.
#include <algorithm>

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

namespace {

// Prefers the clip's own project and falls back to that of its content. The result may be empty,
// so callers must test what lock() returns.
std::weak_ptr<ProjectImpl> ProjectOf(const ClipImpl& clip) {
    if (auto project = clip.GetProjectImpl()) return project;
    return clip.content ? clip.content->GetProjectImpl() : std::shared_ptr<ProjectImpl>();
}

// Moves the keys at or after the start, then restores time order, since a negative offset can
// carry them past earlier keys. Keys 10, 20, 30 with start 20 and offset -15 become 10, 5, 15 and
// are sorted to 5, 10, 15. The stable sort keeps keys with equal times in their previous order.
template <typename T>
void OffsetFrom(std::vector<MF::Keyframe<T>>& keys, TickTime start, TickTime offset) {
    for (auto& key : keys)
        if (key.time >= start) key.time = key.time + offset;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

}  // namespace

// Applies at once instead of through an action, so it records the edit and marks the project dirty
// itself.
void ClipImpl::SetChannelType(MF::AudioChannelType type) {
    if (channelType == type) return;
    channelType = type;
    RecordEdit("BE.Clip.SetChannelType");
    if (auto project = ProjectOf(*this).lock()) project->SetDirty(true);
}

// Arguments are checked when the action runs, not here: a source without an implementation or a
// channel beyond the clip's count makes it return -1 with nothing changed.
InterfaceRef<IAction> ClipImpl::CreateSetChannelSourceAction(const InterfaceRef<IContent>& source,
                                                             uint32_t sourceChannel, uint32_t clipChannel) {
    auto self = std::dynamic_pointer_cast<ClipImpl>(GetSharedFromThis());
    auto content = ImplOf<ContentImpl>(source);
    return Ref<IAction>(
        MakeAction("BE.SetChannelSource", ProjectOf(*this),
                   [self, content, sourceChannel, clipChannel](ChangeSet& changes) -> int32_t {
                       if (!content || clipChannel >= self->channelCount) return -1;
                       // Channels not routed yet keep taking their own number.
                       for (uint32_t c = uint32_t(self->channelSources.size()); c <= clipChannel; ++c)
                           self->channelSources.push_back({self->content, c});
                       // The slot exists by now. With no routes yet and clipChannel 2, the loop
                       // adds entries 0, 1 and 2 on the clip's own content, and this line then
                       // replaces entry 2.
                       self->channelSources[clipChannel] = {content, sourceChannel};
                       changes.modified = true;
                       return 0;
                   }));
}

// Falls back to this child clip itself when it refers to no other.
InterfaceRef<IChildClip> ChildClipImpl::GetReferredChildClip() const {
    if (referred) return Ref<IChildClip>(referred);
    return Ref<IChildClip>(std::dynamic_pointer_cast<ChildClipImpl>(GetSharedFromThis()));
}

// Takes over the first clip of the same media type in the target. If there is none, it returns -1
// before anything is changed.
int32_t ChildClipImpl::Retarget(const InterfaceRef<IMasterClip>& target,
                                std::map<uint64_t, uint64_t>& replaced) {
    auto master = ImplOf<MasterClipImpl>(target);
    auto source = master && clip ? master->ClipAt(clip->mediaType, 0) : nullptr;
    if (!source) return -1;
    // Has to come before the content is overwritten below. Replacing content node 12 by node 40
    // stores replaced[12] = 40, and entries from earlier calls with the same map remain.
    if (clip->content && source->content) replaced[clip->content->GetNodeID()] = source->content->GetNodeID();
    clip->content = source->content;
    clip->inPoint = source->inPoint;
    clip->outPoint = source->outPoint;
    clip->frameRate = source->frameRate;
    clip->startOffset = source->startOffset;
    // The old routes name the previous content, so they are dropped with it.
    clip->channelSources.clear();
    masterClip = master;
    RecordEdit("BE.ChildClip.Retarget");
    // The clip's content is already the new one here, so the fallback may find the project through
    // that content.
    if (auto project = GetProjectImpl() ? GetProjectImpl() : ProjectOf(*clip).lock()) project->SetDirty(true);
    return 0;
}

void ComponentParamImpl::OffsetKeys(TickTime start, TickTime offset) {
    OffsetFrom(floatKeys, start, offset);
    OffsetFrom(boolKeys, start, offset);
}

InterfaceRef<IAction> ComponentParamImpl::CreateTimeOffsetAction(TickTime offset) {
    auto self = std::dynamic_pointer_cast<ComponentParamImpl>(GetSharedFromThis());
    return Ref<IAction>(
        MakeAction("BE.OffsetKeys", GetProjectImpl(), [self, offset](ChangeSet& changes) -> int32_t {
            if (offset == TickTime(0) || self->IsConstant()) return 0;
            // The lowest possible start time makes the shift cover the parameter's keys without
            // exception.
            self->OffsetKeys(TickTime(std::numeric_limits<int64_t>::min()), offset);
            changes.modified = true;
            return 0;
        }));
}

// Unlike the action for a single parameter, this shifts only keys at or after the start. Empty
// parameter slots are skipped, and a non-zero offset reports a modification even when no key was
// late enough to move.
InterfaceRef<IAction> ComponentChainImpl::CreateTimeOffsetAction(TickTime start, TickTime offset) {
    auto self = std::dynamic_pointer_cast<ComponentChainImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.OffsetChainKeys", GetProjectImpl(),
                                   [self, start, offset](ChangeSet& changes) -> int32_t {
                                       if (offset == TickTime(0)) return 0;
                                       for (const auto& component : self->components)
                                           for (const auto& param : component->params)
                                               if (param) param->OffsetKeys(start, offset);
                                       changes.modified = true;
                                       return 0;
                                   }));
}

// Adds up the float and bool keys over the parameters, passing over empty slots.
int64_t ComponentImpl::GetKeyCount() const {
    int64_t count = 0;
    for (const auto& param : params)
        if (param) count += int64_t(param->floatKeys.size() + param->boolKeys.size());
    return count;
}

}  // namespace BE::model

namespace BE::MasterClipUtils {

// Ordering by node id keeps the order independent of memory addresses. Contents that offer no node
// count as id 0 and so compare as equivalent to each other.
bool ContentOrder::operator()(const InterfaceRef<IContent>& a, const InterfaceRef<IContent>& b) const {
    const auto id = [](const InterfaceRef<IContent>& content) {
        auto node = qelcore::classref::Query<INode>(content);
        return node ? node->GetNodeID() : 0;
    };
    return id(a) < id(b);
}

AudioContentIndexMap CreateAudioContentIndexMap(const InterfaceRef<IMasterClip>& masterClip) {
    AudioContentIndexMap map;
    auto impl = model::ImplOf<model::MasterClipImpl>(masterClip);
    if (!impl) return map;
    const size_t count = impl->GetClipCount(kMediaType_Audio);
    for (size_t i = 0; i < count; ++i) {
        auto clip = impl->ClipAt(kMediaType_Audio, i);
        // emplace keeps an existing entry, so content used by several clips maps to its first
        // index: clips with contents X, Y, X give X 0 and Y 1. Clips without content are left out
        // but still use up an index.
        if (clip && clip->content) map.emplace(model::Ref<IContent>(clip->content), uint32_t(i));
    }
    return map;
}

}  // namespace BE::MasterClipUtils

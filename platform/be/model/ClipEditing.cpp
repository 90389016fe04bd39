// Trimming a clip's source range (used when a render source is lengthened by media handles)
// and setting an audio clip's gain.
#include <cmath>

#include "be/model/Change.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

namespace {

std::weak_ptr<ProjectImpl> ProjectOf(const ClipImpl& clip) {
    if (auto project = clip.GetProjectImpl()) return project;
    // Clips copied for a new use are not bound to a project; their content is.
    return clip.content ? clip.content->GetProjectImpl() : std::shared_ptr<ProjectImpl>();
}

}  // namespace

TickTime ClipImpl::GetMediaEnd() const { return content ? content->GetLength() : TickTime{0}; }

InterfaceRef<IAction> ClipImpl::CreateSetInPointAction(TickTime newIn) {
    auto self = std::dynamic_pointer_cast<ClipImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetInPoint", ProjectOf(*this), [self, newIn](ChangeSet& changes) -> int32_t {
        if (newIn < TickTime{0} || newIn >= self->outPoint) return -1;
        self->inPoint = newIn;
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ClipImpl::CreateSetOutPointAction(TickTime newOut) {
    auto self = std::dynamic_pointer_cast<ClipImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetOutPoint", ProjectOf(*this), [self, newOut](ChangeSet& changes) -> int32_t {
        if (newOut <= self->inPoint || newOut > self->GetMediaEnd()) return -1;
        self->outPoint = newOut;
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ClipImpl::CreateSetGainAction(float newGain) {
    auto self = std::dynamic_pointer_cast<ClipImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetGain", ProjectOf(*this), [self, newGain](ChangeSet& changes) -> int32_t {
        if (!std::isfinite(newGain) || newGain < 0.0f) return -1;
        if (self->gain != newGain) changes.modified = true;
        self->gain = newGain;
        return 0;
    }));
}

}  // namespace BE::model

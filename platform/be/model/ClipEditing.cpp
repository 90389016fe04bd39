// Trimming a clip's source range (used when a render source is lengthened by media handles,
// and on master clips before the write side places a use of them), setting an audio clip's
// gain and renaming a use of a clip.
#include <cmath>

#include "be/model/Change.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

namespace {

// Clips copied for a new use, and master clips made by the factories, are not bound to a
// project; their content is.
template <typename Object>
std::weak_ptr<ProjectImpl> ProjectOf(const Object& object) {
    // The clip's own project wins. The content's project is the fallback, and without content the
    // result is an empty pointer.
    if (auto project = object.GetProjectImpl()) return project;
    return object.content ? object.content->GetProjectImpl() : std::shared_ptr<ProjectImpl>();
}

}  // namespace

// Without content the media end is zero, so the master clip actions below refuse every in and out
// point for such a clip.
TickTime ClipImpl::GetMediaEnd() const { return content ? content->GetLength() : TickTime{0}; }

// The action holds the clip itself and checks the range when it runs, against the out point of
// that moment. With an out point of 100, an in point of 99 is accepted and 100 is refused.
InterfaceRef<IAction> ClipImpl::CreateSetInPointAction(TickTime newIn) {
    auto self = std::dynamic_pointer_cast<ClipImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.SetInPoint", ProjectOf(*this), [self, newIn](ChangeSet& changes) -> int32_t {
        if (newIn < TickTime{0} || newIn >= self->outPoint) return -1;
        self->inPoint = newIn;
        changes.modified = true;
        return 0;
    }));
}

// Because each end is checked against the other, the order matters when moving a range. To go from
// 0..10 to 20..30, set the out point first, since an in point of 20 would be refused while the out
// point is 10; going back, set the in point first.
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
        // The finite test is needed because NaN is not less than zero and would pass the second
        // check.
        if (!std::isfinite(newGain) || newGain < 0.0f) return -1;
        if (self->gain != newGain) changes.modified = true;
        self->gain = newGain;
        return 0;
    }));
}

// The clips are collected when the action is made, and a media type without clips gives an empty
// reference instead of an action.
InterfaceRef<IAction> MasterClipImpl::CreateSetInPointAction(int32_t mediaType, TickTime newIn) {
    auto clips = ClipsOf(mediaType);
    if (clips.empty()) return {};
    return Ref<IAction>(MakeAction("BE.SetMasterClipInPoint", ProjectOf(*this), [clips, newIn](ChangeSet& changes) -> int32_t {
        // Every clip is checked before one is changed, so a refusal leaves them all alone. The
        // limit is the media end, not the out point, so in and out can be set in either order and
        // the caller keeps in before out.
        for (const auto& clip : clips)
            if (newIn < TickTime{0} || newIn >= clip->GetMediaEnd()) return -1;
        for (const auto& clip : clips) clip->inPoint = newIn;
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> MasterClipImpl::CreateSetOutPointAction(int32_t mediaType, TickTime newOut) {
    auto clips = ClipsOf(mediaType);
    if (clips.empty()) return {};
    return Ref<IAction>(MakeAction("BE.SetMasterClipOutPoint", ProjectOf(*this), [clips, newOut](ChangeSet& changes) -> int32_t {
        for (const auto& clip : clips)
            if (newOut <= TickTime{0} || newOut > clip->GetMediaEnd()) return -1;
        for (const auto& clip : clips) clip->outPoint = newOut;
        changes.modified = true;
        return 0;
    }));
}

InterfaceRef<IAction> ChildClipImpl::CreateSetNameAction(const UTF16String& newName) {
    auto self = std::dynamic_pointer_cast<ChildClipImpl>(GetSharedFromThis());
    std::weak_ptr<ProjectImpl> project = GetProjectImpl();
    // A use not bound to a project borrows the project of its clip, so that the rename can still
    // mark one as changed.
    if (project.expired() && clip) project = ProjectOf(*clip);
    return Ref<IAction>(MakeAction("BE.SetChildClipName", project, [self, newName](ChangeSet& changes) -> int32_t {
        // Setting the same name again succeeds without marking the project modified.
        if (self->name != newName) changes.modified = true;
        self->name = newName;
        return 0;
    }));
}

}  // namespace BE::model

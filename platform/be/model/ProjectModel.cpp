/*
 * Holds the project tree and turns edits of it into actions. Items own their children through
 * shared pointers and point back to their parent weakly; the project owns the root and keeps lists
 * of the media, master clips and sequences it meets when a subtree is attached. Add, move, remove
 * and rename each come as a check plus an action whose body repeats the check when it runs,
 * changes the tree and notes the result in a ChangeSet. Items start out detached, get their
 * project when inserted below an attached container, and lose it on removal. Settings report
 * changes through a callback that marks the project dirty.
 */
#include "be/model/ProjectModel.h"

#include <algorithm>
#include <filesystem>

#include "be/model/Change.h"
#include "be/model/SequenceModel.h"
#include "be/Messages.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Messaging.h"

namespace BE::model {

using qelcore::classref::MakeObject;
using qelcore::classref::QueryInterfaces;

// ---- Items ------------------------------------------------------------------------------

ProjectItemImpl::ProjectItemImpl(int32_t type, UTF16String name) : type_(type), name_(std::move(name)) {}

// Taking children off an explicit stack replaces the nested destructor calls a deep tree would
// cause. For A > B > C with no other holders, destroying A puts B on the stack; B then gives up C
// before it dies, so C is destroyed from this loop and not from inside B's destructor.
ProjectItemImpl::~ProjectItemImpl() {
    // Children only this item holds give theirs to the stack before they go, so each one
    // dies without a subtree below it.
    std::vector<std::shared_ptr<ProjectItemImpl>> pending = std::move(children_);
    while (!pending.empty()) {
        auto item = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the local pointer is the last owner. An item that someone else still
        // holds keeps its children, so its subtree stays usable for that holder.
        if (item.use_count() == 1)
            for (auto& child : item->children_) pending.push_back(std::move(child));
    }
}

// The first three views depend on the item's present state, so they return null at once instead of
// falling through to the general lookup. The answer can change: a clip-type item offers the file
// view until SetMasterClip gives it a clip, and the clip view from then on.
void* ProjectItemImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIProjectItemContainer) return IsContainer() ? static_cast<IProjectItemContainer*>(this) : nullptr;
    if (iid == ids::kIFileProjectItem) return IsFileItem() ? static_cast<IFileProjectItem*>(this) : nullptr;
    if (iid == ids::kIClipProjectItem) return masterClip_ ? static_cast<IClipProjectItem*>(this) : nullptr;
    if (void* p = QueryInterfaces<IProjectItem, IProjectItemActions, INotification>(this, iid)) return p;
    return QueryNode(iid);
}

void ProjectItemImpl::SetMasterClip(std::shared_ptr<MasterClipImpl> clip) {
    masterClip_ = std::move(clip);
    if (masterClip_) masterClip_->projectItem = std::dynamic_pointer_cast<ProjectItemImpl>(GetSharedFromThis());
}

InterfaceRef<IProjectItem> ProjectItemImpl::GetParent() const { return Ref<IProjectItem>(parent_.lock()); }

ProjectItemList ProjectItemImpl::GetItems() const {
    ProjectItemList items;
    for (const auto& child : children_) items.push_back(Ref<IProjectItem>(child));
    return items;
}

// Setting the same path again records no edit and leaves the dirty flag alone. An item without a
// project still records the edit but has nothing to mark dirty, which is the case while the
// factory below builds a file item.
void ProjectItemImpl::SetPath(const UTF16String& path) {
    if (path_ == path) return;
    path_ = path;
    RecordEdit("BE.Item.SetPath");
    if (auto project = GetProjectImpl()) project->SetDirty(true);
}

InterfaceRef<IMasterClip> ProjectItemImpl::GetMasterClip() const { return Ref<IMasterClip>(masterClip_); }

// Names must differ among siblings by exact comparison. The item itself is skipped, so its present
// name passes, and a detached item has no siblings to clash with.
bool ProjectItemImpl::CanRename(const UTF16String& name) const {
    if (name.empty() || type_ == kProjectItemType_Root) return false;
    if (auto parent = parent_.lock()) {
        for (const auto& sibling : parent->children_)
            if (sibling.get() != this && sibling->name_ == name) return false;
    }
    return true;
}

// Returns an empty reference when the name is refused now. The action holds the item by shared
// pointer, so the item outlives its removal from the tree for as long as the action exists.
InterfaceRef<IAction> ProjectItemImpl::CreateRenameAction(const UTF16String& name) {
    if (!CanRename(name)) return {};
    auto self = std::dynamic_pointer_cast<ProjectItemImpl>(GetSharedFromThis());
    return Ref<IAction>(MakeAction("BE.Rename", GetProjectImpl(), [self, name](ChangeSet& changes) -> int32_t {
        // Checked again because a sibling may have taken the name, or the item may have moved,
        // since the action was created.
        if (!self->CanRename(name)) return qelcore::codes::kGeneralFailure;
        if (self->name_ == name) return 0;
        self->name_ = name;
        changes.renamed.push_back(Ref<IProjectItem>(self));
        changes.modified = true;
        return 0;
    }));
}

// Climbs the parent links from the other item, so the cost is its depth. An item does not count as
// its own ancestor: with A > B, A is an ancestor of B but not of A, which is why CanMove tests
// that case separately.
bool ProjectItemImpl::IsAncestorOf(const ProjectItemImpl& other) const {
    for (auto p = other.parent_.lock(); p; p = p->parent_.lock())
        if (p.get() == this) return true;
    return false;
}

// Does not take the child out of an earlier parent; the caller must do that first, or two items
// would list the same child. Giving the child this item's project also registers the master clips
// found below it.
void ProjectItemImpl::InsertChild(const std::shared_ptr<ProjectItemImpl>& child, size_t index) {
    child->parent_ = std::dynamic_pointer_cast<ProjectItemImpl>(GetSharedFromThis());
    // With three children, index 7 becomes 3, and the default SIZE_MAX likewise appends.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->SetProjectRecursive(GetProjectImpl());
}

// Matches by address and does nothing when the item is not a direct child. The project pointers
// below it are left for the caller: a move replaces them through InsertChild, a removal clears
// them through SetProjectRecursive. The caller should hold its own shared pointer, since the erase
// may drop the last one in the tree.
void ProjectItemImpl::RemoveChild(const ProjectItemImpl& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    (*it)->parent_.reset();
    children_.erase(it);
}

void ProjectItemImpl::SetProjectRecursive(const std::shared_ptr<ProjectImpl>& project) {
    std::vector<ProjectItemImpl*> pending{this};
    while (!pending.empty()) {
        auto* item = pending.back();
        pending.pop_back();
        item->SetProjectImpl(project);
        // Clips are adopted only when attaching. With an empty project the walk just clears the
        // items' project pointers and leaves the project's clip list as it is.
        if (item->masterClip_ && project) project->AdoptMasterClip(item->masterClip_);
        // Reversed onto the stack: the walk stays in tree order, as is the order clips are adopted.
        for (auto it = item->children_.rbegin(); it != item->children_.rend(); ++it) pending.push_back(it->get());
    }
}

// ---- Settings and selections ------------------------------------------------------------

ProjectSettingsImpl::ProjectSettingsImpl() : video_(MakeObject<VideoSettingsImpl>()) {}

void* ProjectSettingsImpl::QueryMap(const qelcore::utility::Guid& iid) {
    return QueryInterfaces<IProjectSettings>(this, iid);
}

// Fires the hook only on a real change, so writing the current value back does not make a project
// dirty.
void ProjectSettingsImpl::SetTimeDisplay(qelmediatypes::TimeDisplay display) {
    if (display_.value == display.value) return;
    display_ = display;
    if (onChange_) onChange_();
}

// The video settings are a separate object with their own setter, so they need the same callback;
// without it a new frame rate would go unnoticed by the project.
void ProjectSettingsImpl::SetOnChange(std::function<void()> onChange) {
    onChange_ = onChange;
    video_->onChange_ = std::move(onChange);
}

void VideoSettingsImpl::SetFrameRate(qelmediatypes::FrameRate rate) {
    if (rate_ == rate) return;
    rate_ = rate;
    if (onChange_) onChange_();
}

InterfaceRef<IVideoSettings> ProjectSettingsImpl::GetVideoSettings() const { return Ref<IVideoSettings>(video_); }

// The setter used for the frame rate notifies nobody here, because the fresh copy has no hook yet.
// Whoever keeps the copy must install one, as ProjectImpl::Create does.
std::shared_ptr<ProjectSettingsImpl> ProjectSettingsImpl::Copy() const {
    auto copy = MakeObject<ProjectSettingsImpl>();
    copy->display_ = display_;
    copy->video_->SetFrameRate(video_->GetFrameRate());
    return copy;
}

void* VideoSettingsImpl::QueryMap(const qelcore::utility::Guid& iid) { return QueryInterfaces<IVideoSettings>(this, iid); }

void* SelectionImpl::QueryMap(const qelcore::utility::Guid& iid) {
    return QueryInterfaces<IProjectItemSelection>(this, iid);
}

// Empty references and repeats are dropped and the order of first insertion is kept, so the
// actions built from a selection handle an item once. The flag has no effect.
void SelectionImpl::Add(const InterfaceRef<IProjectItem>& item, bool) {
    if (item.IsEmpty()) return;
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
}

namespace {

// These namespace-scope objects are built during static initialization and tie a class ID to a
// factory, which lets callers create the class by ID without knowing its type.
const qelcore::classref::ClassRegistration kSettingsRegistration(ids::kProjectSettingsClassID, [] {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IProjectSettings>(MakeObject<ProjectSettingsImpl>()));
});
const qelcore::classref::ClassRegistration kSelectionRegistration(ids::kProjectItemSelectionClassID, [] {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IProjectItemSelection>(MakeObject<SelectionImpl>()));
});

// Drops the directory and the last extension: "media/shot01.mov" gives "shot01" and "a.tar.gz"
// gives "a.tar".
UTF16String StemOf(const UTF16String& path) {
    return qelcore::string::UTF8to16(std::filesystem::path(qelcore::string::UTF16to8(path)).stem().string());
}

// An item that yields no implementation stays in the list as null, so that the Can... checks
// refuse the whole selection instead of quietly handling part of it. An empty selection reference
// gives an empty list.
std::vector<std::shared_ptr<ProjectItemImpl>> ItemsOf(const InterfaceRef<IProjectItemSelection>& selection) {
    std::vector<std::shared_ptr<ProjectItemImpl>> items;
    if (selection.IsEmpty()) return items;
    for (const auto& item : selection->GetItems()) items.push_back(ImplOf<ProjectItemImpl>(item));
    return items;
}

}  // namespace

// ---- Project ----------------------------------------------------------------------------

ProjectImpl::ProjectImpl() : guid_(qelcore::utility::Guid::Create()), settings_(MakeObject<ProjectSettingsImpl>()) {}

void* ProjectImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IProject>(this, iid)) return p;
    return QueryNode(iid);
}

// Does what the constructor cannot, since these steps need a shared pointer to the project.
// Settings are copied, so later edits to the caller's object do not reach this project.
std::shared_ptr<ProjectImpl> ProjectImpl::Create(const UTF16String& path, const std::shared_ptr<ProjectSettingsImpl>& settings) {
    auto project = MakeObject<ProjectImpl>();
    project->SetProjectImpl(project);
    project->path_ = path;
    if (settings) project->settings_ = settings->Copy();
    // The project owns the settings, which own this callback; a shared pointer captured in it
    // would form a cycle and the project would never be freed. The hook goes in after the copy
    // above has replaced the default settings, or it would sit on the discarded object.
    std::weak_ptr<ProjectImpl> weak = project;
    project->settings_->SetOnChange([weak] {
        if (auto p = weak.lock()) p->SetDirty(true);
    });
    project->SetRoot(MakeObject<ProjectItemImpl>(kProjectItemType_Root, StemOf(path)));
    return project;
}

// The atomic exchange sets the flag and tells whether it changed, so of several calls with the
// same value only the first announces. The flag is stored even when announcing is off. The message
// goes out on the root's station, so a project without a root sends none.
void ProjectImpl::SetDirty(bool dirty, bool announce) {
    if (dirty_.exchange(dirty) == dirty || !announce) return;
    if (auto root = root_)
        qelcore::messaging::BroadcastMessage(root->GetStation(), ProjectDirtyStateChangedMessage(dirty));
}

// The root must not be null. Its whole subtree joins this project, and the master clips in it are
// adopted.
void ProjectImpl::SetRoot(std::shared_ptr<ProjectItemImpl> root) {
    root_ = std::move(root);
    root_->SetProjectRecursive(std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis()));
}

InterfaceRef<IProjectItem> ProjectImpl::GetRootItem() const { return Ref<IProjectItem>(root_); }

// Returns a copy made under the lock, so a reader on another thread cannot see a path that SetPath
// is halfway through replacing.
UTF16String ProjectImpl::GetPath() const {
    std::lock_guard lock(pathMutex_);
    return path_;
}

void ProjectImpl::SetPath(const UTF16String& path) {
    std::lock_guard lock(pathMutex_);
    path_ = path;
}

std::vector<InterfaceRef<IMasterClip>> ProjectImpl::GetMasterClips() const {
    std::vector<InterfaceRef<IMasterClip>> result;
    for (const auto& clip : masterClips_) result.push_back(Ref<IMasterClip>(clip));
    return result;
}

std::vector<InterfaceRef<ISequence>> ProjectImpl::GetSequences() const {
    std::vector<InterfaceRef<ISequence>> result;
    for (const auto& sequence : sequences_) result.push_back(Ref<ISequence>(sequence));
    return result;
}

InterfaceRef<IProjectSettings> ProjectImpl::GetProjectSettings() const { return Ref<IProjectSettings>(settings_); }

// One media object per exact path: a second call with the same path returns the first object.
std::shared_ptr<MediaImpl> ProjectImpl::AddMedia(const UTF16String& path) {
    for (const auto& media : media_)
        if (media->GetPath() == path) return media;
    auto media = MakeObject<MediaImpl>(path);
    AdoptMedia(media);
    return media;
}

// May be called repeatedly; the project pointer is set again but the list gets no second entry.
void ProjectImpl::AdoptMedia(const std::shared_ptr<MediaImpl>& media) {
    media->SetProjectImpl(std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis()));
    if (std::find(media_.begin(), media_.end(), media) == media_.end()) media_.push_back(media);
}

// Attaching a clip pulls in what it depends on, its media and its sequence. Repeated calls are
// harmless to the lists, which matters because an item's clip is adopted again each time the item
// is moved.
void ProjectImpl::AdoptMasterClip(const std::shared_ptr<MasterClipImpl>& clip) {
    auto self = std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis());
    clip->SetProjectImpl(self);
    if (clip->content && clip->content->media) AdoptMedia(clip->content->media);
    // A sequence's master clip brings its (detached) sequence into the project.
    if (auto sequence = clip->content ? clip->content->sequence.lock() : nullptr; sequence && !sequence->GetProjectImpl()) {
        // AdoptSequence only adds to the list, so the project has to be set here. A sequence that
        // already has a project is not touched.
        sequence->SetProjectImpl(self);
        AdoptSequence(sequence);
    }
    if (std::find(masterClips_.begin(), masterClips_.end(), clip) == masterClips_.end()) masterClips_.push_back(clip);
}

void ProjectImpl::AdoptSequence(const std::shared_ptr<SequenceImpl>& sequence) {
    if (std::find(sequences_.begin(), sequences_.end(), sequence) == sequences_.end()) sequences_.push_back(sequence);
}

// Searches the tree as it stands now with an explicit stack, so an item that was removed is not
// found even if something still holds it. Needs a root.
std::shared_ptr<ProjectItemImpl> ProjectImpl::FindItem(uint64_t nodeId) const {
    std::vector<std::shared_ptr<ProjectItemImpl>> stack{root_};
    while (!stack.empty()) {
        auto item = stack.back();
        stack.pop_back();
        if (item->GetNodeID() == nodeId) return item;
        for (const auto& child : item->Children()) stack.push_back(child);
    }
    return nullptr;
}

std::shared_ptr<ProjectItemImpl> ProjectImpl::OwnItem(const InterfaceRef<IProjectItem>& item) const {
    auto impl = ImplOf<ProjectItemImpl>(item);
    if (!impl || impl->GetProjectImpl().get() != this) return nullptr;
    return impl;
}

// Gives null for an empty target, for an item that is neither root nor folder, and for a container
// of another project, so callers need just one test.
std::shared_ptr<ProjectItemImpl> ProjectImpl::ContainerOf(const InterfaceRef<IProjectItemContainer>& target) const {
    auto impl = ImplOf<ProjectItemImpl>(target);
    if (!impl || !impl->IsContainer() || impl->GetProjectImpl().get() != this) return nullptr;
    return impl;
}

bool ProjectImpl::CanAdd(const InterfaceRef<IProjectItemSelection>& selection,
                         const InterfaceRef<IProjectItemContainer>& target, int32_t& reason) const {
    // Set to failure first so that each early return already carries a reason; it becomes 0 only
    // once the whole selection has passed.
    reason = qelcore::codes::kGeneralFailure;
    auto items = ItemsOf(selection);
    if (items.empty() || !ContainerOf(target)) return false;
    for (const auto& item : items) {
        // Only detached items can be added: not the root, not owned by any project or folder.
        if (!item || item->GetType() == kProjectItemType_Root || item->GetParentImpl() || item->GetProjectImpl())
            return false;
    }
    reason = 0;
    return true;
}

InterfaceRef<IAction> ProjectImpl::CreateAddAction(const InterfaceRef<IProjectItemSelection>& selection,
                                                   const InterfaceRef<IProjectItemContainer>& target, bool) {
    auto self = std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis());
    auto items = ItemsOf(selection);
    return Ref<IAction>(MakeAction("BE.AddItems", self, [self, items, selection, target](ChangeSet& changes) -> int32_t {
        if (items.empty()) return 0;
        // The target is looked up when the action runs: an earlier action may have added it.
        auto container = self->ContainerOf(target);
        int32_t reason = 0;
        // The full check comes before the first insertion, so a refusal leaves the tree untouched.
        // Running the action again while its items are in the project fails here, since they are
        // no longer detached.
        if (!container || !self->CanAdd(selection, target, reason)) return qelcore::codes::kGeneralFailure;
        for (const auto& item : items) {
            container->InsertChild(item);
            // Structure entries hold the old parent and then the new one. An added item has no old
            // parent; a removed one, further below, has no new parent.
            changes.structure.added[Ref<IProjectItem>(item)] = {{}, Ref<IProjectItem>(container)};
        }
        changes.modified = true;
        return 0;
    }));
}

// The subtree test prevents cycles. With A > B, moving A into B is refused because A is an
// ancestor of B; otherwise the two would own each other and drop out of the tree. Moving an item
// to its present parent is allowed.
bool ProjectImpl::CanMove(const InterfaceRef<IProjectItemSelection>& selection,
                          const InterfaceRef<IProjectItemContainer>& target, int32_t& reason) const {
    reason = qelcore::codes::kGeneralFailure;
    auto items = ItemsOf(selection);
    auto container = ContainerOf(target);
    if (items.empty() || !container) return false;
    for (const auto& item : items) {
        if (!item || item->GetProjectImpl().get() != this || item->GetType() == kProjectItemType_Root) return false;
        // Never into the item itself or below it.
        if (item == container || item->IsAncestorOf(*container)) return false;
    }
    reason = 0;
    return true;
}

InterfaceRef<IAction> ProjectImpl::CreateMoveAction(const InterfaceRef<IProjectItemSelection>& selection,
                                                    const InterfaceRef<IProjectItemContainer>& target) {
    auto self = std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis());
    auto items = ItemsOf(selection);
    return Ref<IAction>(MakeAction("BE.MoveItems", self, [self, items, selection, target](ChangeSet& changes) -> int32_t {
        if (items.empty()) return 0;
        auto container = self->ContainerOf(target);
        int32_t reason = 0;
        if (!container || !self->CanMove(selection, target, reason)) return qelcore::codes::kGeneralFailure;
        for (const auto& item : items) {
            auto oldParent = item->GetParentImpl();
            // An item already in the target keeps its position and reports nothing, so a move that
            // changes no parent leaves the change set unmodified.
            if (oldParent == container) continue;
            // The old parent must let go first because InsertChild does not detach. The captured
            // list keeps the item alive in between. If folder A and its child B are both selected,
            // B leaves A and ends up beside it in the target.
            if (oldParent) oldParent->RemoveChild(*item);
            container->InsertChild(item);
            changes.structure.moved[Ref<IProjectItem>(item)] = {Ref<IProjectItem>(oldParent), Ref<IProjectItem>(container)};
            changes.modified = true;
        }
        return 0;
    }));
}

bool ProjectImpl::CanRemove(const InterfaceRef<IProjectItemSelection>& selection, int32_t& reason) const {
    reason = qelcore::codes::kGeneralFailure;
    auto items = ItemsOf(selection);
    if (items.empty()) return false;
    for (const auto& item : items)
        if (!item || item->GetProjectImpl().get() != this || item->GetType() == kProjectItemType_Root) return false;
    reason = 0;
    return true;
}

InterfaceRef<IAction> ProjectImpl::CreateRemoveAction(const InterfaceRef<IProjectItemSelection>& selection) {
    auto self = std::dynamic_pointer_cast<ProjectImpl>(GetSharedFromThis());
    auto items = ItemsOf(selection);
    return Ref<IAction>(MakeAction("BE.RemoveItems", self, [self, items, selection](ChangeSet& changes) -> int32_t {
        if (items.empty()) return 0;
        int32_t reason = 0;
        if (!self->CanRemove(selection, reason)) return qelcore::codes::kGeneralFailure;
        for (const auto& item : items) {
            // An item below another removed item leaves with it, its subtree intact.
            const bool inRemovedSubtree = std::any_of(items.begin(), items.end(), [&](const auto& other) {
                return other != item && other->IsAncestorOf(*item);
            });
            // The order of the selection does not matter. With A > B both selected, B is skipped
            // whether it comes before or after A, because removing A clears only A's own parent
            // link and B still finds A above it.
            if (inRemovedSubtree) continue;
            // Read before RemoveChild, which clears the link; the change entry needs it.
            auto parent = item->GetParentImpl();
            if (parent) parent->RemoveChild(*item);
            // Clearing the project as well as the parent makes the item fully detached, which is
            // the state CanAdd asks for, so it can be added again.
            item->SetProjectRecursive(nullptr);
            changes.structure.removed[Ref<IProjectItem>(item)] = {Ref<IProjectItem>(parent), {}};
        }
        changes.modified = true;
        return 0;
    }));
}


}  // namespace BE::model

namespace BE {

namespace ProjectItemFactory {
// The new item has neither parent nor project and joins a tree through an add action.
InterfaceRef<IProjectItem> CreateBinProjectItem(const UTF16String& name) {
    return model::Ref<IProjectItem>(qelcore::classref::MakeObject<model::ProjectItemImpl>(kProjectItemType_Bin, name));
}
InterfaceRef<IProjectItem> CreateFileProjectItem(const UTF16String& name, const UTF16String& path) {
    // A clip-type item without a master clip is what counts as a file item.
    auto item = qelcore::classref::MakeObject<model::ProjectItemImpl>(kProjectItemType_Clip, name);
    item->SetPath(path);
    return model::Ref<IProjectItem>(item);
}
InterfaceRef<IProjectItem> CreateFileProjectItem(const UTF16String& path) {
    return CreateFileProjectItem(model::StemOf(path), path);
}
// Gives an empty reference when the master clip has no implementation of this model behind it.
// Setting the clip is what makes the item answer the clip view.
InterfaceRef<IProjectItem> CreateClipProjectItem(const UTF16String& name, const InterfaceRef<IMasterClip>& masterClip) {
    auto clip = model::ImplOf<model::MasterClipImpl>(masterClip);
    if (!clip) return {};
    auto item = qelcore::classref::MakeObject<model::ProjectItemImpl>(kProjectItemType_Clip, name);
    item->SetMasterClip(clip);
    return model::Ref<IProjectItem>(item);
}
}  // namespace ProjectItemFactory

InterfaceRef<IProjectItemSelection> CreateProjectItemSelection() {
    return qelcore::classref::CreateInstance<IProjectItemSelection>(ids::kProjectItemSelectionClassID);
}

}  // namespace BE

/*
 * Keeps one back-end project together with the application's wrappers for its items. Creating or
 * opening first closes the previous project, then attaches the new one: it subscribes to the
 * root's station, enters a wrapper per item in the message wrapper's map and announces the
 * project. Lookups translate back-end items into wrappers through that map, and edits travel the
 * other way as selections handed to locked actions on the project's executor. The active item is
 * stored in the project's own properties as a node id, and is cleared when that item is removed.
 */
#include <tbs/project/BEProjectWrapper.h>

#include <exception>

#include <tbs/project/ProgressAdapter.h>
#include <tbs/project/ProjectOpener.h>

#include "be/Messages.h"
#include "frame/StaticConstants.h"
#include "project/OpenFailure.h"
#include "project/ProjectItems.h"
#include "project/ProjectMessageWrapper.h"
#include "translation/BackendAccess.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"

namespace tbs::project {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;

namespace {

/// The error code of the failure text when opening threw.
constexpr const char16_t* kOpenThrewCode = u"Exception";

using ItemPtr = BEProjectWrapper::ItemPtr;
using ItemVector = BEProjectWrapper::ItemVector;

// Returns a reference, so the empty fallback has to outlive its callers. It is allocated once and
// never deleted, which keeps it valid even during static destruction.
const ItemRef& RefOf(const ItemPtr& wrapper) {
    static const ItemRef* const empty = new ItemRef;
    if (!wrapper || !wrapper->GetBEProjectItemHandle()) return *empty;
    return wrapper->GetBEProjectItemHandle()->item;
}

// Empty for a null wrapper and for an item that is no container, such as a file; callers test for
// that or pass it on to the back end.
InterfaceRef<BE::IProjectItemContainer> TargetFolder(const ItemPtr& parent) {
    return Query<BE::IProjectItemContainer>(RefOf(parent));
}

InterfaceRef<BE::IProjectItemSelection> NewSelection() {
    return qelcore::classref::CreateInstance<BE::IProjectItemSelection>(BE::ids::kProjectItemSelectionClassID);
}

InterfaceRef<BE::IProjectItemSelection> SelectionOf(const ItemVector& items) {
    auto selection = NewSelection();
    for (const auto& item : items) selection.CheckedGet()->Add(RefOf(item), true);
    return selection;
}

/// The project's station for opened and closed messages; announced on the UI thread.
template <typename Message>
void Announce(const InterfaceRef<BE::IProject>& project) {
    qelcore::messaging::PostMessageToUIThread(BE::kBackendProjectActivationStationID, Message(project), false);
}

InterfaceRef<BE::IProgress> ProgressOf(const BEProjectWrapper::Progress& progress) {
    return progress.empty() ? InterfaceRef<BE::IProgress>() : CreateProgressAdapter(progress);
}

/// The stored active item id; 0 when there is none (node ids start at 1).
int64_t ReadActiveID(const InterfaceRef<BE::IProperties>& store) {
    if (!store) return 0;
    store->Prepare();
    BE::SerializeableValue<int64_t> value(0);
    // Something else stored under the key is no active item of ours.
    if (!ReadOfOwnType([&] { return store->Read(tbs::constants::kActiveProjectItemNodeIDKey, value); })) return 0;
    return value.GetValue();
}

}  // namespace

// Only remembers the path. Until CreateProject or OpenProject succeeds, handle_ exists but its
// project is empty.
BEProjectWrapper::BEProjectWrapper(const UTF16String& path)
    : handle_(std::make_unique<BEProjectHandle>()), messages_(std::make_unique<ProjectMessageWrapper>()), path_(path) {
    // Connected before any application slot, so the active item is cleared before they run.
    removalConnection_ = messages_->itemsRemoved.connect([this](const ChangeMap& removed) { OnProjectItemsRemoved(removed); });
}

// Closing can throw, and an exception leaving a destructor would end the program, so it is logged
// instead. The removal slot captures this and is disconnected before messages_, which owns the
// signal, is destroyed.
BEProjectWrapper::~BEProjectWrapper() {
    try {
        CloseProject();
    } catch (...) {
        qelcore::logging::LogException("tbs::project::BEProjectWrapper::~BEProjectWrapper", std::current_exception());
    }
    root_.reset();
    removalConnection_.disconnect();
    messages_.reset();
    handle_.reset();
}

bool BEProjectWrapper::CreateProject() {
    CloseProject();
    auto settings = qelcore::classref::CreateInstance<BE::IProjectSettings>(BE::ids::kProjectSettingsClassID);
    auto prefs = Query<BE::IProperties>(BE::GetBackend());
    InterfaceRef<qelcore::classref::UnknownBase> stored;
    // Settings stored in the preferences replace the freshly created ones, which serve only when
    // nothing is stored.
    if (prefs.CheckedGet()->ReadObject(BE::kPrefsDefaultProjectSettings, stored))
        settings = Query<BE::IProjectSettings>(stored);
    handle_->project = BE::GetBackend().CheckedGet()->CreateProject(path_, settings, {}, {}, false);
    if (handle_->project) AttachProject();
    openResult_ = !handle_->project.IsEmpty();
    return openResult_;
}

// On failure the project stays empty and error holds the text, either from the opener or, after an
// exception, the one built here. The previously open project is closed in either case.
bool BEProjectWrapper::OpenProject(std::set<UTF16String>& loadMessages, UTF16String& error, const Progress& progress) {
    CloseProject();
    bool opened = false;
    try {
        opened = ProjectOpener::OpenProject(path_, ProgressOf(progress), handle_->project, loadMessages, error);
    } catch (...) {
        // A back end that throws while loading is a failed open for the application, not a crash.
        qelcore::logging::LogException("tbs::project::BEProjectWrapper::OpenProject", std::current_exception());
        error = ProjectOpener::FailedToOpenText(kOpenThrewCode);
    }
    // A failed open may leave a half-loaded project behind: it is not ours.
    if (!opened) handle_->project.Reset();
    // Success needs both a true result and an actual project, so AttachProject can rely on the
    // project being there.
    openResult_ = opened && !handle_->project.IsEmpty();
    if (openResult_) AttachProject();
    return openResult_;
}

// Needs a project in handle_. The announcement comes last, when the subscription and the wrapper
// map are already in place for whoever reacts to it.
void BEProjectWrapper::AttachProject() {
    auto root = handle_->project->GetRootItem();
    messages_->Subscribe(Query<BE::INotification>(root).CheckedGet()->GetStation());
    InitProjectItemWrapper();
    Announce<BE::ProjectOpenedMessage>(handle_->project);
}

// Does nothing when no project is open, so it can be called repeatedly. The closed message is
// built first because it carries the project, which is released at the end. The signals in
// messages_ survive, so application slots stay connected for the next project.
void BEProjectWrapper::CloseProject() {
    if (!handle_->project) return;
    Announce<BE::ProjectClosedMessage>(handle_->project);
    root_.reset();
    messages_->Unsubscribe();
    messages_->itemWrappers.clear();
    handle_->project.Reset();
}

// Root and collected items are gathered before wrappers are made. The root gets its wrapper
// separately and is kept in root_ as the default target for adding and moving.
void BEProjectWrapper::InitProjectItemWrapper() {
    auto rootItem = handle_->project.CheckedGet()->GetRootItem();
    ItemRefVector items;
    CollectProjectItems(Query<BE::IProjectItemContainer>(rootItem), items, {});
    root_ = MakeProjectItemWrapper(Query<BE::IProjectItem>(rootItem));
    messages_->Enter(RefOf(root_), root_);
    for (const auto& item : items) messages_->Enter(item, MakeProjectItemWrapper(item));
}

qelcore::utility::Guid BEProjectWrapper::GetProjectGuid() const { return handle_->project.CheckedGet()->GetGUID(); }

bool BEProjectWrapper::GetIsProjectDirty() const { return handle_->project.CheckedGet()->IsDirty(); }

// The root is in the map as well, so it is part of the result; the order is that of the map, not
// of the project tree.
ItemVector BEProjectWrapper::GetProjectItemWrapperVector() const {
    ItemVector result;
    result.reserve(messages_->itemWrappers.size());
    for (const auto& entry : messages_->itemWrappers) result.push_back(entry.second);
    return result;
}

// Follows the container's own order. A child without an entered wrapper is left out, so the result
// can be shorter than the folder's content.
ItemVector BEProjectWrapper::GetProjectWrapperChildren(const ItemPtr& folder) const {
    ItemVector result;
    auto container = TargetFolder(folder);
    if (!container) return result;
    for (const auto& child : container->GetItems())
        if (auto wrapper = messages_->Find(child)) result.push_back(wrapper);
    return result;
}

ItemPtr BEProjectWrapper::GetProjectWrapperParent(const ItemPtr& item) const {
    return messages_->Find(RefOf(item).CheckedGet()->GetParent());
}

// Something that is no container, including a null folder, counts as empty.
bool BEProjectWrapper::FolderIsEmpty(const ItemPtr& folder) const {
    auto container = TargetFolder(folder);
    return !container || container->IsEmpty();
}

// A null parent means the root. The back end makes the final decision, and its reason code is not
// passed on to the caller.
bool BEProjectWrapper::CanAddProjectItem(const ItemPtr& item, const ItemPtr& parent) {
    if (!item) return false;
    if (messages_->Find(RefOf(item))) return false;  // ours already
    if (!parent && !root_) return false;
    auto selection = NewSelection();
    selection.CheckedGet()->Add(RefOf(item), true);
    int32_t reason = 0;
    return handle_->project.CheckedGet()->CanAdd(selection, TargetFolder(parent ? parent : root_), reason);
}

void BEProjectWrapper::AddProjectItems(const ItemVector& items, const ItemPtr& parentOrRoot) {
    const ItemPtr parent = parentOrRoot ? parentOrRoot : root_;
    auto selection = NewSelection();
    // The application's own wrappers are entered before the back end acts, so that its
    // structure change reports these very objects.
    ItemVector entered;
    for (const auto& item : items) {
        // Testing and entering alternate, which also catches duplicates: for the list A, A the
        // first A is entered, and the second is then found in the map and skipped.
        if (!CanAddProjectItem(item, parent)) continue;
        selection.CheckedGet()->Add(RefOf(item), true);
        messages_->Enter(RefOf(item), item);
        entered.push_back(item);
    }
    auto executor = Query<BE::IExecutor>(handle_->project);
    if (selection && parent && executor) {
        auto project = handle_->project;
        auto target = TargetFolder(parent);
        RunLockedAction(executor, [&] { return project->CreateAddAction(selection, target, true); });
    }
    // Whatever did not end up in the project (a failed action, no executor) is not ours.
    for (const auto& item : entered) {
        // Membership is read from the node itself rather than from the action's result, so a
        // partly successful action keeps exactly the items that arrived.
        auto node = Query<BE::INode>(RefOf(item));
        if (!node || node->GetProject() != handle_->project) messages_->Erase(RefOf(item));
    }
}

// Asks about the items as one group, so a single verdict covers them all; MoveProjectItems asks
// item by item instead.
bool BEProjectWrapper::CanMoveProjectItems(const ItemVector& items, const ItemPtr& parent) {
    if (items.empty() || !parent) return false;
    auto selection = SelectionOf(items);
    int32_t reason = 0;
    return handle_->project.CheckedGet()->CanMove(selection, TargetFolder(parent), reason);
}

bool BEProjectWrapper::CanMoveProjectItem(const ItemPtr& item, const ItemPtr& parent) {
    return CanMoveProjectItems(ItemVector{item}, parent);
}

void BEProjectWrapper::MoveProjectItems(const ItemVector& items, const ItemPtr& parentOrRoot) {
    // Each item is tested against the folder it will really go to, the root for a null parent.
    const ItemPtr parent = parentOrRoot ? parentOrRoot : root_;
    auto selection = NewSelection();
    // Items that cannot move are dropped and the others still go. With A movable and B not, only A
    // enters the selection.
    for (const auto& item : items)
        if (CanMoveProjectItem(item, parent)) selection.CheckedGet()->Add(RefOf(item), true);
    auto executor = Query<BE::IExecutor>(handle_->project);
    if (!selection || !parent || !executor) return;
    auto project = handle_->project;
    auto target = TargetFolder(parent);
    RunLockedAction(executor, [&] { return project->CreateMoveAction(selection, target); });
}

bool BEProjectWrapper::CanRemoveProjectItems(const ItemVector& items) {
    auto selection = SelectionOf(items);
    int32_t reason = 0;
    return handle_->project.CheckedGet()->CanRemove(selection, reason);
}

// All or nothing, unlike moving: if the back end refuses the group, not even the removable items
// are taken out.
void BEProjectWrapper::RemoveProjectItems(const ItemVector& items) {
    if (items.empty() || !CanRemoveProjectItems(items)) return;
    auto selection = SelectionOf(items);
    auto executor = Query<BE::IExecutor>(handle_->project);
    if (!executor || !selection) return;
    auto project = handle_->project;
    RunLockedAction(executor, [&] { return project->CreateRemoveAction(selection); });
}

namespace {

/// Marks the calling thread as saving through the wrapper for a scope.
class SavingScope {
public:
    explicit SavingScope(ProjectMessageWrapper& messages) : messages_(messages) {
        messages_.savingThread.store(std::this_thread::get_id());
    }
    // A default thread id matches no running thread, so the mark is gone on normal exit and on an
    // exception. It is cleared rather than restored, so scopes on the same wrapper must not be
    // nested.
    ~SavingScope() { messages_.savingThread.store(std::thread::id()); }
    SavingScope(const SavingScope&) = delete;
    SavingScope& operator=(const SavingScope&) = delete;

private:
    ProjectMessageWrapper& messages_;
};

}  // namespace

bool BEProjectWrapper::SaveProject(const Progress& progress) {
    if (!handle_->project) return false;
    // The lambda ends the saving scope before dirtyState is raised, so slots run with the thread
    // no longer marked as saving. The signal is raised after a failed save too, then reporting the
    // project as dirty. A negative result of Save means failure.
    const bool saved = [&] {
        SavingScope saving(*messages_);
        return handle_->project->Save(path_, true, ProgressOf(progress), 1, 0) >= 0;
    }();
    messages_->dirtyState(!saved);
    return saved;
}

bool BEProjectWrapper::SaveAsProject(const UTF16String& path, bool copy, const Progress& progress) {
    if (!handle_->project) return false;
    const bool saved = [&] {
        SavingScope saving(*messages_);
        return handle_->project->Save(path, !copy, ProgressOf(progress), 1, 0) >= 0;
    }();
    // Only a successful save that is no copy makes the new path the project's own. A copy or a
    // failed save leaves path_ alone and raises no signal here, so a later SaveProject still
    // writes to the old file.
    if (saved && !copy) {
        path_ = path;
        messages_->dirtyState(false);
    }
    return saved;
}

// Finds the item by comparing the stored id with the node ids in the project tree, so a stale id
// gives null.
ItemPtr BEProjectWrapper::GetActiveProjectItem() const {
    auto store = Query<BE::IProperties>(handle_->project);
    if (!store || !store->Has(tbs::constants::kActiveProjectItemNodeIDKey)) return nullptr;
    const int64_t id = ReadActiveID(store);
    if (id == 0) return nullptr;
    ItemRefVector matches;
    CollectProjectItems(Query<BE::IProjectItemContainer>(handle_->project.CheckedGet()->GetRootItem()), matches,
                        [id](const ItemRef& item) {
                            auto node = Query<BE::INode>(item);
                            return node && static_cast<int64_t>(node->GetNodeID()) == id;
                        });
    // Exactly one match is required: if no item, or more than one, has the stored id, there is no
    // active item.
    return matches.size() == 1 ? messages_->Find(matches.front()) : nullptr;
}

// Null clears the active item by removing the key. An item that is no node changes nothing, so the
// earlier active item stays stored.
void BEProjectWrapper::SetActiveProjectItem(const ItemPtr& item) {
    auto store = Query<BE::IProperties>(handle_->project);
    if (!store) return;
    const auto& key = tbs::constants::kActiveProjectItemNodeIDKey;
    int64_t id = 0;
    if (item) {
        auto node = Query<BE::INode>(RefOf(item));
        if (!node) return;
        id = static_cast<int64_t>(node->GetNodeID());
    }
    // Removing is a write like any other: a read-only key stays as it is.
    if (store->IsReadOnly(key)) {
        WarnReadOnlyProperty(store);
        return;
    }
    if (item) store->Write(key, BE::SerializeableValue<int64_t>(id), true);
    else store->Remove(key);
}

// Reads the stored id once and compares it with each removed node. With 12 active and nodes 9 and
// 12 removed, 9 is passed over and 12 clears the key. Without a stored id nothing is written.
void BEProjectWrapper::OnProjectItemsRemoved(const ChangeMap& removed) {
    if (removed.empty()) return;
    const int64_t active = ReadActiveID(Query<BE::IProperties>(handle_->project));
    if (active == 0) return;
    for (const auto& entry : removed) {
        auto node = Query<BE::INode>(RefOf(entry.first));
        if (node && static_cast<int64_t>(node->GetNodeID()) == active) SetActiveProjectItem(nullptr);
    }
}

// The returned connection does not disconnect when it goes out of scope, so a slot whose target
// dies before this wrapper must be disconnected by the caller.
boost::signals2::connection BEProjectWrapper::ConnectProjectDirtyStateChanged(const DirtySlot& slot) {
    return messages_->dirtyState.connect(slot);
}

boost::signals2::connection BEProjectWrapper::ConnectProjectItemsAdded(const ChangeSlot& slot) {
    return messages_->itemsAdded.connect(slot);
}

// Slots connected here run after the constructor's own, so within them GetActiveProjectItem no
// longer finds a removed item, unless the key is read-only.
boost::signals2::connection BEProjectWrapper::ConnectProjectItemsRemoved(const ChangeSlot& slot) {
    return messages_->itemsRemoved.connect(slot);
}

boost::signals2::connection BEProjectWrapper::ConnectProjectItemsMoved(const ChangeSlot& slot) {
    return messages_->itemsMoved.connect(slot);
}

}  // namespace tbs::project

#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>
#include <tbs/Export.h>
#include <tbs/project/BEProjectItemWrapper.h>

#include "be/Project.h"
#include "qelcore/Guid.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

struct ProjectMessageWrapper;

/// The back-end project a wrapper has open; empty while none is.
struct TBS_API BEProjectHandle {
    qelcore::classref::InterfaceRef<BE::IProject> project;
};

/// The wrappers of the two parents of one change, in the back end's order (before, after);
/// either may be null. An item removed with its folder has the folder it was in first.
struct TBS_API ProjectItemParentInfo {
    boost::intrusive_ptr<BEProjectItemWrapper> firstParent;
    boost::intrusive_ptr<BEProjectItemWrapper> secondParent;
};

/// The application's handle on one back-end project, made from the path of its file.
/// Keeps one item wrapper per back-end item it knows and hands out the same wrapper every
/// time; edits go to the back end as actions, and the wrappers and signals follow the back
/// end's structure-change and rename messages.
class TBS_API BEProjectWrapper : public qelcore::utility::RefCountedObject {
public:
    using ItemPtr = boost::intrusive_ptr<BEProjectItemWrapper>;
    using ItemVector = std::vector<ItemPtr>;
    using ChangeMap = std::map<ItemPtr, ProjectItemParentInfo>;
    /// Fraction done and description; answering true asks the back end to stop.
    using Progress = boost::function<bool(float, const qelcore::UTF16String&)>;
    using ChangeSlot = boost::signals2::slot<void(const ChangeMap&), boost::function<void(const ChangeMap&)>>;
    using DirtySlot = boost::signals2::slot<void(bool), boost::function<void(bool)>>;

    /// Stores the path; the back end is not asked anything.
    explicit BEProjectWrapper(const qelcore::UTF16String& path);
    BEProjectWrapper(const BEProjectWrapper&) = delete;
    BEProjectWrapper& operator=(const BEProjectWrapper&) = delete;
    /// Closes the project; never throws.
    ~BEProjectWrapper() override;

    /// Creates a new back-end project at the path (an open one is closed first); answers
    /// whether there is one. Throws NullPtrException when the back end is not running.
    bool CreateProject();
    /// Opens the file at the path with progress through the project opener (an open
    /// project is closed first). False, and no project, when the open failed or gave none;
    /// `loadMessages` and `error` are as the opener left them (when the back end threw,
    /// `error` is the failure text with error code "Exception").
    bool OpenProject(std::set<qelcore::UTF16String>& loadMessages, qelcore::UTF16String& error, const Progress& progress);
    /// Closes the project without saving; its item wrappers leave the wrapper (they stay
    /// valid for whoever holds them). Does nothing without a project.
    void CloseProject();

    /// Saves to the path; false without a project or when the save fails. The dirty-state
    /// signal fires with the outcome (false when saved). An empty progress saves without.
    bool SaveProject(const Progress& progress);
    /// Saves under `path`. Not a copy: the path becomes `path` and the dirty-state signal
    /// fires with false. A copy changes neither the path nor the dirty state.
    bool SaveAsProject(const qelcore::UTF16String& path, bool copy, const Progress& progress);

    const BEProjectHandle* GetProjectHandle() const { return handle_.get(); }
    qelcore::UTF16String GetProjectPath() const { return path_; }
    /// Throw NullPtrException naming BE::IProject without a project.
    qelcore::utility::Guid GetProjectGuid() const;
    bool GetIsProjectDirty() const;

    ItemPtr GetRootProjectItemWrapper() const { return root_; }
    /// Every wrapper the project wrapper holds, the root included, by back-end object.
    ItemVector GetProjectItemWrapperVector() const;
    /// The wrappers of the folder's children, in the back end's order (children without a
    /// wrapper left out); empty for an item that is no folder.
    ItemVector GetProjectWrapperChildren(const ItemPtr& folder) const;
    /// The wrapper of the item's parent; null when it has none or the parent no wrapper.
    ItemPtr GetProjectWrapperParent(const ItemPtr& item) const;
    /// True for a folder without children and for an item that is no folder.
    bool FolderIsEmpty(const ItemPtr& folder) const;

    // A null parent stands for the root, except in CanMoveProjectItems.
    bool CanAddProjectItem(const ItemPtr& item, const ItemPtr& parent);
    /// Adds the items the back end accepts under the parent, as one action. The items'
    /// own wrappers become the project's wrappers of the added items.
    void AddProjectItems(const ItemVector& items, const ItemPtr& parent);
    bool CanMoveProjectItem(const ItemPtr& item, const ItemPtr& parent);
    /// False for an empty list or a null parent.
    bool CanMoveProjectItems(const ItemVector& items, const ItemPtr& parent);
    /// Moves the items the back end lets move under the parent, as one action.
    void MoveProjectItems(const ItemVector& items, const ItemPtr& parent);
    bool CanRemoveProjectItems(const ItemVector& items);
    /// Removes the items as one action when the back end allows it; nothing for an empty list.
    void RemoveProjectItems(const ItemVector& items);

    /// The item whose node id the project keeps as "TbProjectProperty.ActiveProjectItemNodeID";
    /// null when there is none, it has no wrapper, or more than one item carries the id.
    ItemPtr GetActiveProjectItem() const;
    /// Stores the item's node id (a null item removes the property). A read-only property
    /// is left as it is and warned about with BE::OverrideReadOnlyPropertyWarningMessage.
    void SetActiveProjectItem(const ItemPtr& item);

    /// Slots run on the thread that delivers the back end's message, in connection order.
    /// The item signals fire once per structure change (added, removed, moved); the removed
    /// items' wrappers are still held while they run. Dirty state fires true after every
    /// structure change and rename, and with the outcome of every save.
    boost::signals2::connection ConnectProjectDirtyStateChanged(const DirtySlot& slot);
    boost::signals2::connection ConnectProjectItemsAdded(const ChangeSlot& slot);
    boost::signals2::connection ConnectProjectItemsRemoved(const ChangeSlot& slot);
    boost::signals2::connection ConnectProjectItemsMoved(const ChangeSlot& slot);

private:
    /// Builds the root wrapper and one wrapper per item of the open project.
    void InitProjectItemWrapper();
    /// Listens to the new project and announces it.
    void AttachProject();
    /// Clears the active item when it was removed (the first items-removed slot).
    void OnProjectItemsRemoved(const ChangeMap& removed);

    bool openResult_ = false;
    std::unique_ptr<BEProjectHandle> handle_;
    std::unique_ptr<ProjectMessageWrapper> messages_;
    qelcore::UTF16String path_;
    boost::signals2::connection removalConnection_;
    ItemPtr root_;
};

}  // namespace tbs::project

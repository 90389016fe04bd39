#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "be/Project.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/Message.h"

// Messages of the back end. Structure changes and renames of a project go to the station of
// its root item (INotification), synchronously, from inside Execute under the upgrade lock
// (dirty-state changes too, from wherever the flag changed);
// project activation messages go to kBackendProjectActivationStationID.
namespace BE {

using ProjectItemRef = InterfaceRef<IProjectItem>;
/// Item → (parent before, parent after); either parent may be empty. Ordered by object.
using ProjectItemChangeMap = std::map<ProjectItemRef, std::pair<ProjectItemRef, ProjectItemRef>>;

/// One change of a project's structure.
struct ProjectStructureChange {
    ProjectItemChangeMap added;
    ProjectItemChangeMap removed;
    ProjectItemChangeMap moved;
    bool IsEmpty() const { return added.empty() && removed.empty() && moved.empty(); }
};

/// Items were added, removed or moved. A removed folder is listed alone; its subtree stays
/// below it.
class ProjectStructureChangedMessage : public qelcore::messaging::MessageT<ProjectStructureChangedMessage> {
public:
    explicit ProjectStructureChangedMessage(std::shared_ptr<const ProjectStructureChange> change)
        : change_(std::move(change)) {}
    const ProjectStructureChange& GetChange() const { return *change_; }
    const std::shared_ptr<const ProjectStructureChange>& GetChangePtr() const { return change_; }

private:
    std::shared_ptr<const ProjectStructureChange> change_;
};

/// Items got new names.
class ProjectItemsRenamedMessage : public qelcore::messaging::MessageT<ProjectItemsRenamedMessage> {
public:
    explicit ProjectItemsRenamedMessage(ProjectItemList items) : items_(std::move(items)) {}
    const ProjectItemList& GetItems() const { return items_; }

private:
    ProjectItemList items_;
};

/// The project's dirty flag changed, by an edit that sends neither of the messages above (a
/// property, a file item's path, a setting, a parameter value, a save). Sent on the root
/// item's station, synchronously on the thread that changed the flag; a structure change or
/// a rename carries its own flag change and sends only its own message.
class ProjectDirtyStateChangedMessage : public qelcore::messaging::MessageT<ProjectDirtyStateChangedMessage> {
public:
    explicit ProjectDirtyStateChangedMessage(bool dirty) : dirty_(dirty) {}
    bool IsDirty() const { return dirty_; }

private:
    bool dirty_;
};

/// A project was opened, closed or made the active one (carries the project).
template <typename Derived>
class ProjectMessage : public qelcore::messaging::MessageT<Derived> {
public:
    explicit ProjectMessage(InterfaceRef<IProject> project) : project_(std::move(project)) {}
    const InterfaceRef<IProject>& GetProject() const { return project_; }

private:
    InterfaceRef<IProject> project_;
};
class ProjectOpenedMessage : public ProjectMessage<ProjectOpenedMessage> {
public:
    using ProjectMessage::ProjectMessage;
};
class ProjectClosedMessage : public ProjectMessage<ProjectClosedMessage> {
public:
    using ProjectMessage::ProjectMessage;
};
class ProjectActivatedMessage : public ProjectMessage<ProjectActivatedMessage> {
public:
    using ProjectMessage::ProjectMessage;
};

/// A write to a read-only property was refused (broadcast by the writer on the store's station).
class OverrideReadOnlyPropertyWarningMessage : public qelcore::messaging::MessageT<OverrideReadOnlyPropertyWarningMessage> {};

/// Station of the project opened, closed and activated messages.
extern const qelcore::utility::ImmutableString kBackendProjectActivationStationID;

}  // namespace BE

#pragma once

#include <memory>
#include <vector>

#include "be/Messages.h"
#include "be/model/Node.h"

namespace BE::model {

/// What one Execute changed: the structure and rename records of its project.
struct ChangeSet {
    std::shared_ptr<ProjectImpl> project;
    ProjectStructureChange structure;
    std::vector<InterfaceRef<IProjectItem>> renamed;
    /// Something changed (items, names, properties, sequences): the project gets dirty.
    bool modified = false;
};

/// Base of the stand-in's actions. Apply checks first and changes nothing when it fails.
class ActionBase : public IAction {
public:
    ActionBase(const char* kind, std::weak_ptr<ProjectImpl> project);
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelcore::utility::ImmutableString GetActionKind() const override { return kind_; }

    /// Applies the edit, recording it; negative (and nothing changed) on failure.
    virtual int32_t Apply(ChangeSet& changes) = 0;
    std::shared_ptr<ProjectImpl> GetProjectImpl() const { return project_.lock(); }

private:
    qelcore::utility::ImmutableString kind_;
    std::weak_ptr<ProjectImpl> project_;
};

/// An action from a function (the edit and its check in one place).
std::shared_ptr<ActionBase> MakeAction(const char* kind, std::weak_ptr<ProjectImpl> project,
                                       std::function<int32_t(ChangeSet&)> apply);

/// The set-property action of a node's own store (kind "BE.SetProperty"): writes a copy of
/// `value` with `flag` when run; fails for a read-only key.
InterfaceRef<IAction> MakeSetPropertyAction(Node& node, const IProperties::Key& key, const SerializeableValueBase& value,
                                            bool flag);

/// Adds an edit to the edit record (BE::testing::GetEditRecord) with the calling thread and
/// its lock hold (`hold`; the current one when not given).
void RecordEdit(const char* kind, uint64_t hold);
void RecordEdit(const char* kind);

/// Runs an action: the one path of every executor.
int32_t ExecuteAction(const InterfaceRef<IAction>& action);

/// Sends the messages of a change set and marks its project dirty.
void PublishChanges(ChangeSet& changes);

}  // namespace BE::model

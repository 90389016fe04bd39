#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "be/Project.h"
#include "qelcore/InterfaceRef.h"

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

}  // namespace BE

/*
 * Finds open projects by GUID and their items by node id. Each search starts from what
 * GetOpenProjects answers at that moment, so nothing is found while no provider is registered.
 */
#include "be/ProjectUtils.h"

#include "be/ProjectProviders.h"

namespace BE {

qelcore::utility::Guid ProjectUtils::GetProjectGUID(const InterfaceRef<IProject>& project) {
    return project ? project->GetGUID() : qelcore::utility::Guid();
}

InterfaceRef<IProject> GetProjectFromOpenProjects(const qelcore::utility::Guid& guid) {
    // GetProjectGUID answers the null GUID for an empty reference, so that value must not match a
    // project.
    if (guid.IsNull()) return {};
    for (const auto& project : GetOpenProjects())
        if (project && project->GetGUID() == guid) return project;
    return {};
}

namespace {

// Depth-first, parent before children; the first match ends the search. An item that is no INode
// is still searched below.
InterfaceRef<IProjectItem> FindItem(const InterfaceRef<IProjectItem>& item, int64_t itemID) {
    if (!item) return {};
    auto node = Query<INode>(item);
    if (node && static_cast<int64_t>(node->GetNodeID()) == itemID) return item;
    if (auto container = Query<IProjectItemContainer>(item))
        for (const auto& child : container->GetItems())
            if (auto found = FindItem(child, itemID)) return found;
    return {};
}

}  // namespace

InterfaceRef<IProjectItem> GetProjectItemFromOpenProjects(const qelcore::utility::Guid& guid, int64_t itemID) {
    if (itemID < 0) return {};
    auto project = GetProjectFromOpenProjects(guid);
    return project ? FindItem(project->GetRootItem(), itemID) : InterfaceRef<IProjectItem>();
}

}  // namespace BE

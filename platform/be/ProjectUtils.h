#pragma once

#include <cstdint>

#include "be/Project.h"
#include "qelcore/Guid.h"

namespace BE {

namespace ProjectUtils {
/// The project's GUID; the null GUID for an empty reference.
qelcore::utility::Guid GetProjectGUID(const InterfaceRef<IProject>& project);
}  // namespace ProjectUtils

/// The open project (as the registered open-project provider lists them) with `guid`; empty
/// when none is open under it.
InterfaceRef<IProject> GetProjectFromOpenProjects(const qelcore::utility::Guid& guid);
/// The item with node id `itemID` in the open project `guid`; empty when there is none.
InterfaceRef<IProjectItem> GetProjectItemFromOpenProjects(const qelcore::utility::Guid& guid, int64_t itemID);

}  // namespace BE

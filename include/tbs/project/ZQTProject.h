#pragma once

#include <tbs/Export.h>

#include "be/Project.h"
#include "qelcore/InterfaceRef.h"

namespace tbs::project {

/// True when the project's bool property "ExportTembrelMultitrack.UseKdProjNativeImporter"
/// exists and holds true; false when the key holds a value of another type.
TBS_API bool IsZQTProject(const qelcore::classref::InterfaceRef<BE::IProject>& project);

}  // namespace tbs::project

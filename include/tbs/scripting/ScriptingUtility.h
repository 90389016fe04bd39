#pragma once

#include <boost/intrusive_ptr.hpp>

#include <tbs/Export.h>
#include <tbs/project/BEProjectWrapper.h>

#include "qelcore/Guid.h"
#include "qelscripting/Scripting.h"

namespace tbs::scripting::utility {

/// The script object of open project `projectGuid` in the script context `contextHandle`;
/// null for the invalid handle, the null GUID, or when no object could be made. A GUID that
/// names no open project gives an object bound to no project. Never throws.
TBS_API boost::intrusive_ptr<qelscripting::ScriptObject> CreateProjectObject(int contextHandle,
                                                                          const qelcore::utility::Guid& projectGuid);

/// Tells the back end, asynchronously on the UI thread, that `project` is now the active
/// project. Does nothing while project translation support is unavailable or for a null
/// pointer. Never throws.
TBS_API void NotifyActiveProjectChanged(const boost::intrusive_ptr<tbs::project::BEProjectWrapper>& project);

}  // namespace tbs::scripting::utility

#pragma once

#include "be/Action.h"

namespace tbs::project {

/// Runs the action at once on the calling thread. 0xA00F0001 when either reference is
/// empty, else the executor's own result; `succeeded` (may be null) tells whether it ran.
int RunActionOnExecutor(const qelcore::classref::InterfaceRef<BE::IExecutor>& executor,
                        const qelcore::classref::InterfaceRef<BE::IAction>& action, bool* succeeded);

}  // namespace tbs::project

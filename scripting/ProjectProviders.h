#pragma once

#include <list>

#include "be/ProjectProviders.h"

namespace tbs::scripting {

/// The active project as the application's project manager reports it; empty when none.
BE::ProjectRef ProvideActiveProject();
/// The open projects as the application's project manager reports them, in its order.
std::list<BE::ProjectRef> ProvideOpenProjectList();

/// Hands both providers to the back end; answers true.
bool RegisterProjectProviders();

}  // namespace tbs::scripting

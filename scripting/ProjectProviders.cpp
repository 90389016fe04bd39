#include "scripting/ProjectProviders.h"

namespace tbs::scripting {

// The application's project manager handler is not attached in this build, so there is no
// project to report.
BE::ProjectRef ProvideActiveProject() { return {}; }
std::list<BE::ProjectRef> ProvideOpenProjectList() { return {}; }

bool RegisterProjectProviders() {
    BE::RegisterGetOpenProjectListFunction(ProvideOpenProjectList);
    BE::RegisterGetActiveProjectFunction(ProvideActiveProject);
    return true;
}

}  // namespace tbs::scripting

#pragma once

#include <functional>
#include <list>

#include "qelcore/InterfaceRef.h"

namespace BE {

class IProject;

using ProjectRef = qelcore::classref::InterfaceRef<IProject>;
using GetActiveProjectFunction = std::function<ProjectRef()>;
using GetOpenProjectListFunction = std::function<std::list<ProjectRef>()>;

/// The application's answers to "which project is active" and "which projects are open",
/// which the back end's scripting asks. Registering again replaces the function. Logged.
void RegisterGetActiveProjectFunction(GetActiveProjectFunction function);
void RegisterGetOpenProjectListFunction(GetOpenProjectListFunction function);

/// What the registered functions answer now; empty without a function.
ProjectRef GetActiveProject();
std::list<ProjectRef> GetOpenProjects();

namespace testing {
bool HasActiveProjectFunction();
bool HasOpenProjectListFunction();
void ResetProjectProviders();
}  // namespace testing

}  // namespace BE

#include "scripting/ProjectProviders.h"

#include "scripting/ScriptExtensions.h"

namespace tbs::scripting {
namespace {

std::shared_ptr<ProjectManagerHandlerInterface>& StoredManagerHandler() {
    static std::shared_ptr<ProjectManagerHandlerInterface> handler;
    return handler;
}

BE::ProjectRef ProjectOf(const boost::intrusive_ptr<tbs::project::BEProjectWrapper>& wrapper) {
    const auto* handle = wrapper ? wrapper->GetProjectHandle() : nullptr;
    return handle ? handle->project : BE::ProjectRef();
}

}  // namespace

void SetProjectManagerHandlerInterface(const std::shared_ptr<ProjectManagerHandlerInterface>& handler) {
    detail::ReplaceHandler(StoredManagerHandler(), handler);
}

const std::shared_ptr<ProjectManagerHandlerInterface>& GetProjectManagerHandlerInterface() { return StoredManagerHandler(); }

// Each provider holds its own count of the handler, so a replacement while it runs on
// another thread cannot free the handler under it.
BE::ProjectRef ProvideActiveProject() {
    const auto handler = StoredManagerHandler();
    return handler ? ProjectOf(handler->GetActiveProject()) : BE::ProjectRef();
}

std::list<BE::ProjectRef> ProvideOpenProjectList() {
    std::list<BE::ProjectRef> projects;
    if (const auto handler = StoredManagerHandler())
        for (const auto& wrapper : handler->GetOpenProjects()) projects.push_back(ProjectOf(wrapper));
    return projects;
}

bool RegisterProjectProviders() {
    BE::RegisterGetOpenProjectListFunction(ProvideOpenProjectList);
    BE::RegisterGetActiveProjectFunction(ProvideActiveProject);
    return true;
}

}  // namespace tbs::scripting

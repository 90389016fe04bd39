#include "scripting/ProjectProviders.h"

#include <mutex>
#include <utility>

#include "scripting/ScriptExtensions.h"

namespace tbs::scripting {
namespace {

std::shared_ptr<ProjectManagerHandlerInterface>& StoredManagerHandler() {
    static std::shared_ptr<ProjectManagerHandlerInterface> handler;
    return handler;
}

// The back end calls the providers on any thread while the application may set the handler:
// the slot is written and copied under this lock.
std::mutex& ManagerHandlerMutex() {
    static auto* mutex = new std::mutex;  // leaked: providers may run during static destruction
    return *mutex;
}

std::shared_ptr<ProjectManagerHandlerInterface> CopyManagerHandler() {
    std::lock_guard lock(ManagerHandlerMutex());
    return StoredManagerHandler();
}

BE::ProjectRef ProjectOf(const boost::intrusive_ptr<tbs::project::BEProjectWrapper>& wrapper) {
    const auto* handle = wrapper ? wrapper->GetProjectHandle() : nullptr;
    return handle ? handle->project : BE::ProjectRef();
}

}  // namespace

void SetProjectManagerHandlerInterface(const std::shared_ptr<ProjectManagerHandlerInterface>& handler) {
    std::shared_ptr<ProjectManagerHandlerInterface> previous;
    {
        std::lock_guard lock(ManagerHandlerMutex());
        previous = std::exchange(StoredManagerHandler(), handler);
    }
    // Released outside the lock: the handler's destructor is the application's code.
}

const std::shared_ptr<ProjectManagerHandlerInterface>& GetProjectManagerHandlerInterface() { return StoredManagerHandler(); }

// Each provider holds its own count of the handler, so a replacement while it runs on
// another thread cannot free the handler under it.
BE::ProjectRef ProvideActiveProject() {
    const auto handler = CopyManagerHandler();
    return handler ? ProjectOf(handler->GetActiveProject()) : BE::ProjectRef();
}

std::list<BE::ProjectRef> ProvideOpenProjectList() {
    std::list<BE::ProjectRef> projects;
    if (const auto handler = CopyManagerHandler())
        for (const auto& wrapper : handler->GetOpenProjects()) projects.push_back(ProjectOf(wrapper));
    return projects;
}

bool RegisterProjectProviders() {
    BE::RegisterGetOpenProjectListFunction(ProvideOpenProjectList);
    BE::RegisterGetActiveProjectFunction(ProvideActiveProject);
    return true;
}

}  // namespace tbs::scripting

#include <tbs/scripting/ScriptingUtility.h>

#include "be/Messages.h"
#include "be/ProjectUtils.h"
#include "be/Scripting.h"
#include "qelcore/Messaging.h"
#include "tbcore/Utility.h"

namespace tbs::scripting::utility {

boost::intrusive_ptr<qelscripting::ScriptObject> CreateProjectObject(int contextHandle, const qelcore::utility::Guid& projectGuid) {
    if (contextHandle == qelscripting::kScriptContextHandle_Invalid || projectGuid.IsNull()) return nullptr;
    try {
        auto object = qelscripting::utils::CreateScriptObject(
            contextHandle, BE::Scripting::ProjectObject::GetClassname(), [&](qelscripting::ScriptObject* created) {
                // Bound even when the GUID names no open project: the object then shows none.
                if (auto* project = dynamic_cast<BE::Scripting::ProjectObject*>(created))
                    project->Initialize(BE::GetProjectFromOpenProjects(projectGuid));
            });
        if (dynamic_cast<BE::Scripting::ProjectObject*>(object.get())) return object;
    } catch (...) {
        // The open-project list comes from the application; its failure leaves no object.
    }
    return nullptr;
}

void NotifyActiveProjectChanged(const boost::intrusive_ptr<tbs::project::BEProjectWrapper>& project) {
    if (!project || !tbcore::utility::IsKeldranProjectTranslationSupportAvailable()) return;
    const auto* handle = project->GetProjectHandle();
    try {
        qelcore::messaging::PostMessageToUIThread(BE::kBackendProjectActivationStationID,
                                                  BE::ProjectActivatedMessage(handle ? handle->project : BE::InterfaceRef<BE::IProject>()),
                                                  false);
    } catch (...) {
        // Nothing to undo: the message was not queued.
    }
}

}  // namespace tbs::scripting::utility

/*
 * Adds script members to project objects. A static object registers the component at load, and the
 * engine later runs the member definitions. Each script call fetches the stored handler, reads the
 * project GUID from the host object and forwards both the script context and the GUID, so the
 * project work itself is done by the application's handler. That handler must be set before the
 * first call, or the call throws.
 */
#include "be/Scripting.h"
#include "scripting/ScriptExtensions.h"

namespace tbs::scripting {

const char* const kObjectClassname_ProjectCloseParameterObject = "ProjectCloseParameter";
const char* const kObjectClassname_ProjectSaveAsParameterObject = "ProjectSaveAsParameter";
const char* const kObjectClassname_ProjectExportParameterObject = "ProjectExportParameter";

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
std::shared_ptr<ProjectObjectExtHandlerInterface>& StoredProjectHandler() {
    static std::shared_ptr<ProjectObjectExtHandlerInterface> handler;
    return handler;
}

}  // namespace

// Passing null empties the slot, after which every member of the component throws until another
// handler is set.
void SetProjectObjectExtHandlerInterface(const std::shared_ptr<ProjectObjectExtHandlerInterface>& handler) {
    detail::ReplaceHandler(StoredProjectHandler(), handler);
}

const std::shared_ptr<ProjectObjectExtHandlerInterface>& GetProjectObjectExtHandlerInterface() {
    return detail::RequireHandler(StoredProjectHandler(), "ProjectObjectExtHandlerInterface missing.");
}

namespace dom {

ProjectObjectExt::~ProjectObjectExt() = default;

bool ProjectObjectExt::GetIsBusy() {
    const auto& handler = GetProjectObjectExtHandlerInterface();
    // The host's GUID is read anew on each call; the component keeps no copy of it.
    return handler->GetIsBusy(GetContext(), GetProjectGuidForScriptObject(this));
}

bool ProjectObjectExt::Activate() {
    const auto& handler = GetProjectObjectExtHandlerInterface();
    // The script receives true whenever this call returns, so a failure shows up there only as an
    // exception.
    handler->Activate(GetContext(), GetProjectGuidForScriptObject(this));
    return true;
}

AnonObjectPtr ProjectObjectExt::Close(const ScriptObjectPtr& closeParameter) {
    const auto& handler = GetProjectObjectExtHandlerInterface();
    // `closeParameter` is forwarded unchecked, so the handler must cope with a null one.
    return handler->Close(GetContext(), GetProjectGuidForScriptObject(this), closeParameter);
}

AnonObjectPtr ProjectObjectExt::Save() {
    const auto& handler = GetProjectObjectExtHandlerInterface();
    return handler->Save(GetContext(), GetProjectGuidForScriptObject(this));
}

AnonObjectPtr ProjectObjectExt::SaveAs(const qelcore::UTF16String& path) {
    const auto& handler = GetProjectObjectExtHandlerInterface();
    // The path goes to the handler as the script gave it, with no check or normalising here.
    return handler->SaveAs(GetContext(), GetProjectGuidForScriptObject(this), path);
}

void RegisterProjectObjectExt(const std::function<void()>& define) {
    // Ties the members to the project host class, which is why the GUID lookup can take the host's
    // own GUID without going through a node.
    detail::RegisterComponent<ProjectObjectExt, BE::Scripting::ProjectObject>(define);
}

}  // namespace dom

void DefineProjectObjectExtMembers() {
    using C = dom::ProjectObjectExt;
    detail::AddProperty("isBusy", &C::GetIsBusy, "If the project is currently busy then this value is true.");
    detail::AddMethod("activate", &C::Activate, "Activate the project which make it the current project.");
    // Besides the parameter's name, this type carries a script class name and an empty object
    // pointer, unlike the plain `path` parameter below.
    detail::AddMethod("close", &C::Close, "Close the project with optional closeParamater.",
                      std::make_shared<qelscripting::ParameterType<ScriptObjectPtr>>(
                          kObjectClassname_ProjectCloseParameterObject, "closeParameter", ScriptObjectPtr()));
    detail::AddMethod("save", &C::Save, "Save the project with optional saveParameter.");
    detail::AddMethod("saveAs", &C::SaveAs, "Save the project at the given path with optional saveAsParameter.",
                      std::make_shared<qelscripting::ParameterType<qelcore::UTF16String>>("path"));
}

namespace {

// The type given here must stay the class that the registration function registers, because
// unloading unregisters by that type.
const ScriptClassRegistration kProjectObjectExt(typeid(dom::ProjectObjectExt), dom::RegisterProjectObjectExt,
                                                DefineProjectObjectExtMembers);

}  // namespace
}  // namespace tbs::scripting

/*
 * Adds script members to clip and folder project items. At load, two static objects register the
 * component classes with the engine together with a function that adds their members when the
 * engine builds the definition. A script call then reaches a component method, which works out the
 * project GUID and item ID from the component's host object and passes them to the one stored
 * handler. The application must set that handler before a member needs it, because fetching an
 * empty slot throws.
 */
#include "be/ProjectUtils.h"
#include "be/Scripting.h"
#include "scripting/ScriptExtensions.h"

namespace tbs::scripting {
namespace {

using ParameterObject = qelscripting::ParameterType<ScriptObjectPtr>;

// The function-local static is built on first use, so the slot is ready even when a handler is set
// during static initialisation. Setter and getter share it through the returned reference.
std::shared_ptr<ProjectItemObjectExtHandlerInterface>& StoredItemHandler() {
    static std::shared_ptr<ProjectItemObjectExtHandlerInterface> handler;
    return handler;
}

// A null object and an object of another class both answer null, so callers need one test for
// both. The result is borrowed from `object` and adds no reference.
const BE::Scripting::ProjectItemObject* AsItemObject(const ScriptObjectPtr& object) {
    return dynamic_cast<const BE::Scripting::ProjectItemObject*>(object.get());
}

}  // namespace

// The new handler is in the slot before the old one is released, so a destructor that asks for the
// handler already finds the new one. Storing null makes later fetches throw.
void SetProjectItemObjectExtHandlerInterface(const std::shared_ptr<ProjectItemObjectExtHandlerInterface>& handler) {
    detail::ReplaceHandler(StoredItemHandler(), handler);
}

// Answers a reference to the slot itself, not a copy, so callers add no count of their own to the
// handler.
const std::shared_ptr<ProjectItemObjectExtHandlerInterface>& GetProjectItemObjectExtHandlerInterface() {
    return detail::RequireHandler(StoredItemHandler(), "ProjectItemObjectExtHandlerInterface missing.");
}

qelcore::utility::Guid GetProjectGuidForScriptObject(const qelscripting::ScriptComponent* component) {
    if (!component) return {};
    const auto* host = component->GetHostObjectPtr();
    // A project host answers directly. An item host has to go through its node to reach the
    // project, and a null host fails both casts and ends at the null GUID.
    if (const auto* project = dynamic_cast<const BE::Scripting::ProjectObject*>(host)) return project->GetProjectGUID();
    if (const auto* item = dynamic_cast<const BE::Scripting::ProjectItemObject*>(host)) {
        auto node = qelcore::classref::Query<BE::INode>(item->GetSafeRef());
        // CheckedGet throws when the item does not offer INode, so GetProject is not called
        // through a null pointer.
        return BE::ProjectUtils::GetProjectGUID(node.CheckedGet()->GetProject());
    }
    return {};
}

int64_t GetProjectItemIdForScriptObject(const qelscripting::ScriptComponent* component) {
    if (!component) return 0;
    const auto* item = dynamic_cast<const BE::Scripting::ProjectItemObject*>(component->GetHostObjectPtr());
    return item ? item->GetItemID() : 0;
}

ScriptClassRegistration::ScriptClassRegistration(std::type_index type, void (*registration)(const std::function<void()>&),
                                                 const std::function<void()>& define)
    : type_(type) {
    // `type` must be the class that `registration` registers, since the destructor unregisters by
    // `type_` alone. `define` is handed on here and runs later, when the engine asks for the
    // definition.
    registration(define);
}

ScriptClassRegistration::~ScriptClassRegistration() {
    // A terminating application tears the engine down itself.
    if (!qelscripting::WillAppTerminate()) qelscripting::factory::ScriptObjectFactory::GetInstance().Unregister(type_);
}

namespace dom {

ClipProjectItemObjectExt::~ClipProjectItemObjectExt() = default;

bool ClipProjectItemObjectExt::GetIsOffline() {
    // Fetched first, so a missing handler throws before the host object is examined.
    const auto& handler = GetProjectItemObjectExtHandlerInterface();
    const int64_t itemID = GetProjectItemIdForScriptObject(this);
    const auto project = GetProjectGuidForScriptObject(this);
    return handler->GetIsOffline(GetContext(), project, itemID);
}

ScriptObjectPtr ClipProjectItemObjectExt::GetDocument() {
    const auto& handler = GetProjectItemObjectExtHandlerInterface();
    const int64_t itemID = GetProjectItemIdForScriptObject(this);
    const auto project = GetProjectGuidForScriptObject(this);
    return handler->GetDocument(GetContext(), project, itemID);
}

FolderItemObjectExt::~FolderItemObjectExt() = default;

ScriptObjectPtr FolderItemObjectExt::Create(const ScriptObjectPtr& parameter) {
    const auto project = GetProjectGuidForScriptObject(this);
    const int64_t folderID = GetProjectItemIdForScriptObject(this);
    const auto& handler = GetProjectItemObjectExtHandlerInterface();
    // `wrapper` stays in a local for the whole method because `handle` is a raw pointer obtained
    // from it.
    const auto wrapper = handler->CreateItem(GetContext(), project, folderID, parameter);
    const auto* handle = wrapper ? wrapper->GetBEProjectItemHandle() : nullptr;
    // No wrapper, no handle and an empty item all give the script a null object.
    if (!handle || !handle->item) return nullptr;
    const BE::InterfaceRef<BE::IProjectItem> created = handle->item;
    const int64_t itemID = wrapper->GetItemID();
    // The item's type picks the script class name, so the object made matches the kind of item the
    // handler created. The callback captures locals by reference and is therefore valid only while
    // this method runs.
    return qelscripting::utils::CreateScriptObject(
        GetContextHdl(), BE::Scripting::GetScriptProjectItemName(static_cast<unsigned int>(created->GetType())),
        [&](qelscripting::ScriptObject* object) {
            auto* item = dynamic_cast<BE::Scripting::ProjectItemObject*>(object);
            if (!item) return;
            // The open projects know the new item once the application lists its project;
            // until then the wrapper's own reference is the same item.
            auto found = BE::GetProjectItemFromOpenProjects(project, itemID);
            item->Initialize(found ? found : created);
        });
}

bool FolderItemObjectExt::Remove(const ScriptObjectPtr& item) {
    const auto project = GetProjectGuidForScriptObject(this);
    const auto* object = AsItemObject(item);
    // A null object, a non-item or a negative ID answers false before the handler is fetched, so
    // these cases do not throw for a missing handler. For example, ID -1 stops here while ID 0
    // goes on.
    if (!object || object->GetItemID() < 0) return false;
    const int64_t itemID = object->GetItemID();
    return GetProjectItemObjectExtHandlerInterface()->RemoveItem(GetContext(), project, itemID);
}

bool FolderItemObjectExt::Move(const ScriptObjectPtr& item, const ScriptObjectPtr& newParent) {
    const auto project = GetProjectGuidForScriptObject(this);
    const auto* object = AsItemObject(item);
    const auto* parent = AsItemObject(newParent);
    // Both objects must pass before either ID is used. The project GUID comes from the host
    // folder, not from the moved item or its new parent.
    if (!object || !parent || object->GetItemID() < 0 || parent->GetItemID() < 0) return false;
    const int64_t itemID = object->GetItemID();
    const int64_t parentID = parent->GetItemID();
    return GetProjectItemObjectExtHandlerInterface()->MoveItem(GetContext(), project, itemID, parentID);
}

void RegisterClipProjectItemObjectExt(const std::function<void()>& define) {
    // The first type supplies the members and the second is the host class whose script objects
    // receive them.
    detail::RegisterComponent<ClipProjectItemObjectExt, BE::Scripting::ClipProjectItemObject>(define);
}

void RegisterFolderItemObjectExt(const std::function<void()>& define) {
    detail::RegisterComponent<FolderItemObjectExt, BE::Scripting::FolderProjectItemObject>(define);
}

}  // namespace dom

void DefineClipProjectItemObjectExtMembers() {
    using C = dom::ClipProjectItemObjectExt;
    // The property's script type is deduced from the getter's return type, so changing that return
    // type changes what scripts receive.
    detail::AddProperty("isOffline", &C::GetIsOffline, "true if the media is offline.");
    detail::AddProperty("document", &C::GetDocument, "The document connected to this project item.");
}

void DefineFolderItemObjectExtMembers() {
    using C = dom::FolderItemObjectExt;
    detail::AddMethod("create", &C::Create, "Create a new project item in this folder.",
                      std::make_shared<ParameterObject>("parameter"));
    detail::AddMethod("remove", &C::Remove, "Remove the given item from this folder.", std::make_shared<ParameterObject>("item"));
    // Parameter types are matched to the method's parameters by position: `item` is read from
    // argument 0 and `newParent` from argument 1. A differing count fails to compile.
    detail::AddMethod("move", &C::Move, "Move the given item to the provided folder item newParent.",
                      std::make_shared<ParameterObject>("item"), std::make_shared<ParameterObject>("newParent"));
}

namespace {

// These constants exist for their constructors and destructors. Within this file they are built in
// order and destroyed in reverse, so the folder component is unregistered before the clip
// component.
const ScriptClassRegistration kClipProjectItemObjectExt(typeid(dom::ClipProjectItemObjectExt),
                                                        dom::RegisterClipProjectItemObjectExt,
                                                        DefineClipProjectItemObjectExtMembers);
const ScriptClassRegistration kFolderItemObjectExt(typeid(dom::FolderItemObjectExt), dom::RegisterFolderItemObjectExt,
                                                   DefineFolderItemObjectExtMembers);

}  // namespace
}  // namespace tbs::scripting

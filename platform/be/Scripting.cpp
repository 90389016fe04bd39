/*
 * Registers the back end's script classes during static initialisation and maps project item types
 * to their class names. The registered factories make unbound objects; a caller binds one with
 * Initialize, and until then its getters answer the null GUID or -1.
 */
#include "be/Scripting.h"

namespace BE::Scripting {
namespace {

// Registration and GetScriptProjectItemName share these names, so a name picked for an item type
// is one that has a factory. As constants they are ready before the registration below runs.
constexpr const char* kProjectClass = "Project";
constexpr const char* kClipItemClass = "ClipProjectItem";
constexpr const char* kFolderItemClass = "FolderProjectItem";
constexpr const char* kItemClass = "ProjectItem";

// The back end's script classes exist from load on.
[[maybe_unused]] const bool kClassesRegistered = [] {
    using qelscripting::utils::RegisterScriptClass;
    RegisterScriptClass(kProjectClass, [] { return boost::intrusive_ptr<qelscripting::ScriptObject>(new ProjectObject); });
    RegisterScriptClass(kClipItemClass, [] { return boost::intrusive_ptr<qelscripting::ScriptObject>(new ClipProjectItemObject); });
    RegisterScriptClass(kFolderItemClass,
                        [] { return boost::intrusive_ptr<qelscripting::ScriptObject>(new FolderProjectItemObject); });
    RegisterScriptClass(kItemClass, [] { return boost::intrusive_ptr<qelscripting::ScriptObject>(new ProjectItemObject(kItemClass)); });
    return true;
}();

}  // namespace

const char* ProjectObject::GetClassname() { return kProjectClass; }

qelcore::utility::Guid ProjectObject::GetProjectGUID() const {
    return GetSafeRef() ? GetSafeRef()->GetGUID() : qelcore::utility::Guid();
}

int64_t ProjectItemObject::GetItemID() const {
    auto node = Query<INode>(GetSafeRef());
    // An item that does not answer INode gives -1 as well. GetProjectItemFromOpenProjects refuses
    // negative ids, so this value finds no item there.
    return node ? static_cast<int64_t>(node->GetNodeID()) : -1;
}

ClipProjectItemObject::ClipProjectItemObject() : ProjectItemObject(kClipItemClass) {}
FolderProjectItemObject::FolderProjectItemObject() : ProjectItemObject(kFolderItemClass) {}

const char* GetScriptProjectItemName(unsigned int type) {
    switch (type) {
        case kProjectItemType_Clip: return kClipItemClass;
        case kProjectItemType_Bin:
        case kProjectItemType_Root: return kFolderItemClass;
        default: return kItemClass;
    }
}

}  // namespace BE::Scripting

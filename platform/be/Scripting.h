#pragma once

#include <cstdint>
#include <string>

#include "be/Project.h"
#include "qelscripting/Scripting.h"

// The back end's script objects: a project and its items, each bound to the back-end object
// it shows to scripts.
namespace BE::Scripting {

/// A script object bound to one back-end reference (empty until initialised).
template <typename Ref>
class ScriptObjectWrapper : public qelscripting::ScriptObject {
public:
    using ScriptObject::ScriptObject;
    void Initialize(const Ref& ref) { ref_ = ref; }
    const Ref& GetSafeRef() const { return ref_; }

private:
    Ref ref_;
};

class ProjectObject : public ScriptObjectWrapper<InterfaceRef<IProject>> {
public:
    ProjectObject() : ScriptObjectWrapper(GetClassname()) {}
    static const char* GetClassname();
    /// The null GUID while bound to no project.
    qelcore::utility::Guid GetProjectGUID() const;
};

class ProjectItemObject : public ScriptObjectWrapper<InterfaceRef<IProjectItem>> {
public:
    using ScriptObjectWrapper::ScriptObjectWrapper;
    /// The item's node id; -1 while bound to no item.
    int64_t GetItemID() const;
};

class ClipProjectItemObject : public ProjectItemObject {
public:
    ClipProjectItemObject();
};

class FolderProjectItemObject : public ProjectItemObject {
public:
    FolderProjectItemObject();
};

/// The script class name of back-end items of `type` (ProjectItemType): clips and folders
/// have their own classes, the root is a folder, anything else a plain item.
const char* GetScriptProjectItemName(unsigned int type);

}  // namespace BE::Scripting

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <tbs/Export.h>
#include <tbs/project/BEProjectItemWrapper.h>
#include <tbs/project/BEProjectWrapper.h>

#include "qelcore/Guid.h"
#include "qelcore/StringConversion.h"
#include "qelscripting/Scripting.h"

// What scripts may do with the application's projects and project items. The library adds
// the members to the back end's script objects; the application implements the meaning.
namespace tbs::scripting {

using ScriptContextPtr = boost::intrusive_ptr<qelscripting::ScriptContext>;
using ScriptObjectPtr = boost::intrusive_ptr<qelscripting::ScriptObject>;
using AnonObjectPtr = boost::intrusive_ptr<qelscripting::AnonObject>;

/// Script class names of the application's own parameter objects.
TBS_API extern const char* const kObjectClassname_ProjectCloseParameterObject;   // "ProjectCloseParameter"
TBS_API extern const char* const kObjectClassname_ProjectSaveAsParameterObject;  // "ProjectSaveAsParameter"
TBS_API extern const char* const kObjectClassname_ProjectExportParameterObject;  // "ProjectExportParameter"

/// Members of clip and folder items ("isOffline", "document", "create", "remove", "move").
class TBS_API ProjectItemObjectExtHandlerInterface {
public:
    virtual ~ProjectItemObjectExtHandlerInterface() = default;
    /// A new item in folder `folderID` as the script's parameter object describes it; null
    /// when nothing was created.
    virtual boost::intrusive_ptr<tbs::project::BEProjectItemWrapper> CreateItem(const ScriptContextPtr& context,
                                                                               const qelcore::utility::Guid& project,
                                                                               const int64_t& folderID,
                                                                               const ScriptObjectPtr& parameter) = 0;
    virtual bool GetIsOffline(const ScriptContextPtr& context, const qelcore::utility::Guid& project, const int64_t& itemID) = 0;
    virtual ScriptObjectPtr GetDocument(const ScriptContextPtr& context, const qelcore::utility::Guid& project,
                                        const int64_t& itemID) = 0;
    virtual bool RemoveItem(const ScriptContextPtr& context, const qelcore::utility::Guid& project, const int64_t& itemID) = 0;
    virtual bool MoveItem(const ScriptContextPtr& context, const qelcore::utility::Guid& project, const int64_t& itemID,
                          const int64_t& newParentID) = 0;
};

/// Members of projects ("isBusy", "activate", "close", "save", "saveAs").
class TBS_API ProjectObjectExtHandlerInterface {
public:
    virtual ~ProjectObjectExtHandlerInterface() = default;
    virtual bool GetIsBusy(const ScriptContextPtr& context, const qelcore::utility::Guid& project) = 0;
    /// Not called by the library; free for the application's own use.
    virtual AnonObjectPtr GetProjectInfo(const ScriptContextPtr& context, const qelcore::utility::Guid& project) = 0;
    /// The answer is not used.
    virtual bool Activate(const ScriptContextPtr& context, const qelcore::utility::Guid& project) = 0;
    virtual AnonObjectPtr Close(const ScriptContextPtr& context, const qelcore::utility::Guid& project,
                                const ScriptObjectPtr& closeParameter) = 0;
    virtual AnonObjectPtr Save(const ScriptContextPtr& context, const qelcore::utility::Guid& project) = 0;
    virtual AnonObjectPtr SaveAs(const ScriptContextPtr& context, const qelcore::utility::Guid& project,
                                 const qelcore::UTF16String& path) = 0;
};

/// The application's projects, as the back end's script support asks for them.
class TBS_API ProjectManagerHandlerInterface {
public:
    virtual ~ProjectManagerHandlerInterface() = default;
    /// Null when no project is active.
    virtual boost::intrusive_ptr<tbs::project::BEProjectWrapper> GetActiveProject() = 0;
    /// The open projects, none of them null.
    virtual std::vector<boost::intrusive_ptr<tbs::project::BEProjectWrapper>> GetOpenProjects() = 0;
};

/// Store a copy of the handler (empty clears it); the previous one is released afterwards.
/// Members read the handler at each call; set it before scripts run (no lock).
TBS_API void SetProjectItemObjectExtHandlerInterface(const std::shared_ptr<ProjectItemObjectExtHandlerInterface>& handler);
TBS_API void SetProjectObjectExtHandlerInterface(const std::shared_ptr<ProjectObjectExtHandlerInterface>& handler);
TBS_API void SetProjectManagerHandlerInterface(const std::shared_ptr<ProjectManagerHandlerInterface>& handler);

/// The stored handler; qelscripting::InternalErrorException when none is set.
TBS_API const std::shared_ptr<ProjectItemObjectExtHandlerInterface>& GetProjectItemObjectExtHandlerInterface();
TBS_API const std::shared_ptr<ProjectObjectExtHandlerInterface>& GetProjectObjectExtHandlerInterface();
/// The stored handler, possibly empty; never throws. The slot itself is answered: read it on
/// the thread that sets it (the project providers, called by the back end on any thread,
/// copy it under a lock instead).
TBS_API const std::shared_ptr<ProjectManagerHandlerInterface>& GetProjectManagerHandlerInterface();

}  // namespace tbs::scripting

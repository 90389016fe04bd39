#pragma once

#include <cstdint>
#include <vector>

#include "be/Action.h"
#include "be/InterfaceIDs.h"
#include "be/Progress.h"
#include "be/Properties.h"
#include "qelcore/Guid.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"

namespace ML {
class IProjectLoadSupport;
}

namespace BE {

class IProject;
class IProjectItem;
class IMasterClip;
class ISequence;
class IFileCache;
class IPreferences;

using qelcore::UTF16String;
using ProjectItemList = std::vector<InterfaceRef<IProjectItem>>;

/// Kinds of project items.
enum ProjectItemType : int32_t {
    kProjectItemType_Clip = 1,  // a file or clip item
    kProjectItemType_Bin = 2,   // a folder
    kProjectItemType_Root = 3,  // the project's root folder only
    kProjectItemType_Other = 4,
};

/// Every object of the graph: a process-unique id and the project it belongs to.
class INode : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kINode;
    virtual uint64_t GetNodeID() const = 0;
    /// Empty for detached objects.
    virtual InterfaceRef<IProject> GetProject() const = 0;
};

/// The message station of an object (the root item's station carries the project's
/// structure-change and rename messages).
class INotification : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kINotification;
    virtual qelcore::utility::ImmutableString GetStation() const = 0;
};

class IProjectItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectItem;
    virtual int32_t GetType() const = 0;
    virtual UTF16String GetName() const = 0;
    /// Empty for the root and for detached items.
    virtual InterfaceRef<IProjectItem> GetParent() const = 0;
};

/// A folder (bin) or the root: ordered children.
class IProjectItemContainer : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectItemContainer;
    virtual ProjectItemList GetItems() const = 0;
    virtual size_t GetItemCount() const = 0;
    virtual bool IsEmpty() const = 0;
};

/// A file item (kind 1 with a media path).
class IFileProjectItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIFileProjectItem;
    virtual UTF16String GetPath() const = 0;
    /// Points the item at other media; an item of a project makes the project dirty.
    virtual void SetPath(const UTF16String& path) = 0;
};

/// A clip item: a master clip (of media or a sequence) in the project's tree.
class IClipProjectItem : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIClipProjectItem;
    virtual InterfaceRef<IMasterClip> GetMasterClip() const = 0;
};

class IProjectItemActions : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectItemActions;
    /// False for an empty name, the root, or a name a sibling already has.
    virtual bool CanRename(const UTF16String& name) const = 0;
    /// Empty when CanRename answers false.
    virtual InterfaceRef<IAction> CreateRenameAction(const UTF16String& name) = 0;
};

/// Items gathered for one add, move or remove.
class IProjectItemSelection : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectItemSelection;
    /// Adds an item once; `flag` is recorded.
    virtual void Add(const InterfaceRef<IProjectItem>& item, bool flag) = 0;
    virtual ProjectItemList GetItems() const = 0;
    virtual bool IsEmpty() const = 0;
};

class IVideoSettings : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIVideoSettings;
    /// The duration of one frame; unset when the project has no video rate.
    virtual qelmediatypes::FrameRate GetFrameRate() const = 0;
    virtual void SetFrameRate(qelmediatypes::FrameRate rate) = 0;
};

/// Settings of a project (the `kProjectSettingsClassID` class, detached until a project is made with it).
class IProjectSettings : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectSettings;
    virtual qelmediatypes::TimeDisplay GetTimeDisplay() const = 0;
    virtual void SetTimeDisplay(qelmediatypes::TimeDisplay display) = 0;
    virtual InterfaceRef<IVideoSettings> GetVideoSettings() const = 0;
};

/// A project: the root folder and its items, master clips, sequences and settings. Also
/// answers IProperties, IExecutor and INode.
class IProject : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProject;

    virtual InterfaceRef<IProjectItem> GetRootItem() const = 0;
    virtual qelcore::utility::Guid GetGUID() const = 0;
    virtual bool IsDirty() const = 0;
    virtual UTF16String GetPath() const = 0;
    virtual std::vector<InterfaceRef<IMasterClip>> GetMasterClips() const = 0;
    virtual std::vector<InterfaceRef<ISequence>> GetSequences() const = 0;
    virtual InterfaceRef<IProjectSettings> GetProjectSettings() const = 0;

    /// Add test: detached items under a container of this project. `reason` gets a code.
    virtual bool CanAdd(const InterfaceRef<IProjectItemSelection>& items, const InterfaceRef<IProjectItemContainer>& target,
                        int32_t& reason) const = 0;
    /// The add-items action; empty selections give an action that adds nothing.
    virtual InterfaceRef<IAction> CreateAddAction(const InterfaceRef<IProjectItemSelection>& items,
                                                  const InterfaceRef<IProjectItemContainer>& target, bool flag) = 0;
    /// Move test: items of this project to a container of it, never into themselves.
    virtual bool CanMove(const InterfaceRef<IProjectItemSelection>& items, const InterfaceRef<IProjectItemContainer>& target,
                         int32_t& reason) const = 0;
    virtual InterfaceRef<IAction> CreateMoveAction(const InterfaceRef<IProjectItemSelection>& items,
                                                   const InterfaceRef<IProjectItemContainer>& target) = 0;
    /// Remove test: items of this project, never the root.
    virtual bool CanRemove(const InterfaceRef<IProjectItemSelection>& items, int32_t& reason) const = 0;
    virtual InterfaceRef<IAction> CreateRemoveAction(const InterfaceRef<IProjectItemSelection>& items) = 0;

    /// Writes the project file. `clearDirty` true: a save in place or save-as (the path and
    /// dirty flag follow); false: a copy. Negative on failure or abort (the old file stays).
    virtual int32_t Save(const UTF16String& path, bool clearDirty, const InterfaceRef<IProgress>& progress, int32_t mode,
                         int32_t reserved) = 0;

    /// Steps of the work that follows a load, and that work.
    virtual int32_t GetPostLoadStepCount() const = 0;
    virtual void PostLoad(const InterfaceRef<ML::IProjectLoadSupport>& loadSupport, const InterfaceRef<IProgress>& progress) = 0;
};

/// The back end (also answers IProperties, its preferences).
class IBackend : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIBackend;
    /// A new empty project for `path` (nothing is written); settings may be empty.
    virtual InterfaceRef<IProject> CreateProject(const UTF16String& path, const InterfaceRef<IProjectSettings>& settings,
                                                 const InterfaceRef<UnknownBase>& reserved1,
                                                 const InterfaceRef<UnknownBase>& reserved2, bool flag) = 0;
    /// Reads a project file. Negative on failure; the reference may stay empty on success.
    virtual int32_t OpenProject(const UTF16String& path, const InterfaceRef<IProgress>& progress,
                                InterfaceRef<IProject>& project) = 0;

    // Preferences, file cache and closing (be/Preferences.h, be/FileCache.h). The back end
    // object also answers IProperties: the preference properties.
    /// May be empty.
    virtual InterfaceRef<IFileCache> GetFileCache() = 0;
    /// May be empty.
    virtual InterfaceRef<IPreferences> GetPreferences() = 0;
    /// The file that LoadPreferences reads and SavePreferences writes.
    virtual void SetPreferencesFile(const UTF16String& path) = 0;
    /// Reads the preferences file; negative when it is missing or bad (nothing changes then).
    virtual int32_t LoadPreferences() = 0;
    /// Writes the preferences file; negative on failure (the old file stays).
    virtual int32_t SavePreferences() = 0;
    /// Ends the back end's work at shut-down. Logged.
    virtual int32_t Close() = 0;
};

/// Preference (back-end property) holding the settings object new projects start from.
extern const qelcore::utility::ImmutableString kPrefsDefaultProjectSettings;

/// The back end; empty while switched off (BE::testing::SetBackendMissing). It also answers
/// IProperties: the preferences.
InterfaceRef<IBackend> GetBackend();

/// Detached items for the add action.
namespace ProjectItemFactory {
InterfaceRef<IProjectItem> CreateBinProjectItem(const UTF16String& name);
InterfaceRef<IProjectItem> CreateFileProjectItem(const UTF16String& name, const UTF16String& path);
/// A file item named after the file's stem.
InterfaceRef<IProjectItem> CreateFileProjectItem(const UTF16String& path);
InterfaceRef<IProjectItem> CreateClipProjectItem(const UTF16String& name, const InterfaceRef<IMasterClip>& masterClip);
}  // namespace ProjectItemFactory

/// A new empty selection (the `kProjectItemSelectionClassID` class).
InterfaceRef<IProjectItemSelection> CreateProjectItemSelection();

namespace testing {
void SetBackendMissing(bool missing);
/// Clears every back-end control (backend, executor, open and save controls).
void ResetBackend();
}  // namespace testing

}  // namespace BE

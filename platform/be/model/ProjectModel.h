#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "be/ProjectLoad.h"
#include "be/Sequence.h"
#include "be/model/Node.h"

namespace BE::model {

class MasterClipImpl;
class MediaImpl;
class SequenceImpl;
class ProjectImpl;

/// A project item: the root, a folder, a file item or a clip item. It answers the
/// container view only as root or folder, the file view only as a file item and the clip
/// view only as a clip item.
class ProjectItemImpl :
                        public Node,
                        public IProjectItem,
                        public IProjectItemContainer,
                        public IFileProjectItem,
                        public IClipProjectItem,
                        public IProjectItemActions,
                        public INotification {
public:
    ProjectItemImpl(int32_t type, UTF16String name);
    /// Lets go of the subtree level by level, so no depth of folders runs out of stack.
    ~ProjectItemImpl() override;
    void* QueryMap(const qelcore::utility::Guid& iid) override;

    int32_t GetType() const override { return type_; }
    UTF16String GetName() const override { return name_; }
    InterfaceRef<IProjectItem> GetParent() const override;

    ProjectItemList GetItems() const override;
    size_t GetItemCount() const override { return children_.size(); }
    bool IsEmpty() const override { return children_.empty(); }

    UTF16String GetPath() const override { return path_; }
    void SetPath(const UTF16String& path) override;
    InterfaceRef<IMasterClip> GetMasterClip() const override;

    bool CanRename(const UTF16String& name) const override;
    InterfaceRef<IAction> CreateRenameAction(const UTF16String& name) override;

    qelcore::utility::ImmutableString GetStation() const override { return Node::GetStation(); }

    bool IsContainer() const { return type_ == kProjectItemType_Bin || type_ == kProjectItemType_Root; }
    bool IsFileItem() const { return type_ == kProjectItemType_Clip && !masterClip_; }
    std::shared_ptr<ProjectItemImpl> GetParentImpl() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ProjectItemImpl>>& Children() const { return children_; }
    std::shared_ptr<MasterClipImpl> GetMasterClipImpl() const { return masterClip_; }
    bool IsAncestorOf(const ProjectItemImpl& other) const;

    // Edits (actions and loading only).
    void SetName(UTF16String name) { name_ = std::move(name); }
    /// Also makes this item the clip's project item.
    void SetMasterClip(std::shared_ptr<MasterClipImpl> clip);
    /// Inserts at `index` (end when past it) and sets the child's parent and project.
    void InsertChild(const std::shared_ptr<ProjectItemImpl>& child, size_t index = SIZE_MAX);
    /// Detaches the child; the subtree below it stays as it is.
    void RemoveChild(const ProjectItemImpl& child);
    /// Gives the subtree its project (empty to detach); walks it without recursion.
    void SetProjectRecursive(const std::shared_ptr<ProjectImpl>& project);

private:
    int32_t type_;
    UTF16String name_;
    UTF16String path_;
    std::shared_ptr<MasterClipImpl> masterClip_;
    std::weak_ptr<ProjectItemImpl> parent_;
    std::vector<std::shared_ptr<ProjectItemImpl>> children_;
};

class VideoSettingsImpl;

/// Project settings (the `kProjectSettingsClassID` class).
class ProjectSettingsImpl : public IProjectSettings {
public:
    ProjectSettingsImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelmediatypes::TimeDisplay GetTimeDisplay() const override { return display_; }
    void SetTimeDisplay(qelmediatypes::TimeDisplay display) override;
    InterfaceRef<IVideoSettings> GetVideoSettings() const override;
    std::shared_ptr<VideoSettingsImpl> GetVideoSettingsImpl() const { return video_; }
    /// A copy (projects keep their own), without the change hook.
    std::shared_ptr<ProjectSettingsImpl> Copy() const;
    /// Called after each change of a setting (its project gets dirty).
    void SetOnChange(std::function<void()> onChange);

private:
    qelmediatypes::TimeDisplay display_{qelmediatypes::kTimeDisplay_25Timecode};
    std::shared_ptr<VideoSettingsImpl> video_;
    std::function<void()> onChange_;
};

class VideoSettingsImpl : public IVideoSettings {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelmediatypes::FrameRate GetFrameRate() const override { return rate_; }
    void SetFrameRate(qelmediatypes::FrameRate rate) override;

private:
    friend class ProjectSettingsImpl;
    qelmediatypes::FrameRate rate_{qelmediatypes::TickTime::kTicksPerSecond / 25};
    std::function<void()> onChange_;
};

class SelectionImpl : public IProjectItemSelection {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    void Add(const InterfaceRef<IProjectItem>& item, bool flag) override;
    ProjectItemList GetItems() const override { return items_; }
    bool IsEmpty() const override { return items_.empty(); }

private:
    ProjectItemList items_;
};

/// A project: root, master clips, media, sequences, settings, load log; dirty while changed
/// since the last save.
class ProjectImpl : public Node, public IProject {
public:
    ProjectImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;

    /// A new project with its root item; `settings` may be null.
    static std::shared_ptr<ProjectImpl> Create(const UTF16String& path, const std::shared_ptr<ProjectSettingsImpl>& settings);

    InterfaceRef<IProjectItem> GetRootItem() const override;
    qelcore::utility::Guid GetGUID() const override { return guid_; }
    bool IsDirty() const override { return dirty_.load(); }
    UTF16String GetPath() const override;
    std::vector<InterfaceRef<IMasterClip>> GetMasterClips() const override;
    std::vector<InterfaceRef<ISequence>> GetSequences() const override;
    InterfaceRef<IProjectSettings> GetProjectSettings() const override;

    bool CanAdd(const InterfaceRef<IProjectItemSelection>& items, const InterfaceRef<IProjectItemContainer>& target,
                int32_t& reason) const override;
    InterfaceRef<IAction> CreateAddAction(const InterfaceRef<IProjectItemSelection>& items,
                                          const InterfaceRef<IProjectItemContainer>& target, bool flag) override;
    bool CanMove(const InterfaceRef<IProjectItemSelection>& items, const InterfaceRef<IProjectItemContainer>& target,
                 int32_t& reason) const override;
    InterfaceRef<IAction> CreateMoveAction(const InterfaceRef<IProjectItemSelection>& items,
                                           const InterfaceRef<IProjectItemContainer>& target) override;
    bool CanRemove(const InterfaceRef<IProjectItemSelection>& items, int32_t& reason) const override;
    InterfaceRef<IAction> CreateRemoveAction(const InterfaceRef<IProjectItemSelection>& items) override;

    int32_t Save(const UTF16String& path, bool clearDirty, const InterfaceRef<IProgress>& progress, int32_t mode,
                 int32_t reserved) override;

    int32_t GetPostLoadStepCount() const override { return postLoadSteps_; }
    void PostLoad(const InterfaceRef<ML::IProjectLoadSupport>& loadSupport, const InterfaceRef<IProgress>& progress) override;

    // Model access.
    std::shared_ptr<ProjectItemImpl> GetRoot() const { return root_; }
    std::shared_ptr<ProjectSettingsImpl> GetSettingsImpl() const { return settings_; }
    /// Sets the flag; a change of it is announced (ProjectDirtyStateChangedMessage) unless
    /// the caller sends a message that tells of it.
    void SetDirty(bool dirty, bool announce = true);
    void SetPath(const UTF16String& path);
    void SetGUID(const qelcore::utility::Guid& guid) { guid_ = guid; }
    void SetPostLoadStepCount(int32_t count) { postLoadSteps_ = count; }
    void SetRoot(std::shared_ptr<ProjectItemImpl> root);

    std::shared_ptr<MediaImpl> AddMedia(const UTF16String& path);
    void AdoptMedia(const std::shared_ptr<MediaImpl>& media);
    void AdoptMasterClip(const std::shared_ptr<MasterClipImpl>& clip);
    void AdoptSequence(const std::shared_ptr<SequenceImpl>& sequence);
    const std::vector<std::shared_ptr<MediaImpl>>& Media() const { return media_; }
    const std::vector<std::shared_ptr<MasterClipImpl>>& MasterClips() const { return masterClips_; }
    const std::vector<std::shared_ptr<SequenceImpl>>& Sequences() const { return sequences_; }
    /// The load log read with the project (kept across save and open).
    std::vector<ProjectLog>& LoadLog() { return loadLog_; }
    const std::vector<ProjectLog>& LoadLog() const { return loadLog_; }

    /// Finds an item of this project by node id (null when none).
    std::shared_ptr<ProjectItemImpl> FindItem(uint64_t nodeId) const;
    /// The item behind a reference when it belongs to this project.
    std::shared_ptr<ProjectItemImpl> OwnItem(const InterfaceRef<IProjectItem>& item) const;

private:
    std::shared_ptr<ProjectItemImpl> ContainerOf(const InterfaceRef<IProjectItemContainer>& target) const;

    qelcore::utility::Guid guid_;
    mutable std::mutex pathMutex_;
    UTF16String path_;
    std::atomic<bool> dirty_{false};
    int32_t postLoadSteps_ = 0;
    std::shared_ptr<ProjectItemImpl> root_;
    std::shared_ptr<ProjectSettingsImpl> settings_;
    std::vector<std::shared_ptr<MediaImpl>> media_;
    std::vector<std::shared_ptr<MasterClipImpl>> masterClips_;
    std::vector<std::shared_ptr<SequenceImpl>> sequences_;
    std::vector<ProjectLog> loadLog_;
};

}  // namespace BE::model

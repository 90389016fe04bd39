#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "be/Action.h"
#include "be/Project.h"
#include "be/Properties.h"

// Internals of the stand-in back end: the object graph that the BE interfaces are views of.
// Fixtures (tests/support) build graphs through these classes directly; library code only
// sees the interfaces.
namespace BE::model {

class ProjectImpl;

class Node;

/// Largest node id a project file may hold: the counter stays far from wrapping however many
/// nodes a process makes after opening it.
inline constexpr uint64_t kMaxNodeID = (uint64_t(1) << 53) - 1;

/// Process-unique node ids: no two live nodes share one, and the counter never answers an
/// id it answered before.
uint64_t NextNodeID();
/// Gives each node the id its file saved, all or none: when one of the ids belongs to a live
/// node (the file is open already), nothing changes and every node keeps its fresh id.
/// Raises the counter above the ids given. True when the saved ids were taken.
bool ClaimNodeIDs(const std::vector<std::pair<Node*, uint64_t>>& ids);

/// The typed property store of one object.
class PropertyStore {
public:
    using Key = IProperties::Key;
    using OnChange = std::function<void()>;

    bool Read(const Key& key, SerializeableValueBase& value) const;
    bool Has(const Key& key) const;
    int32_t Write(const Key& key, const SerializeableValueBase& value, uint32_t flag);
    bool Remove(const Key& key);
    bool IsReadOnly(const Key& key) const;
    void SetReadOnly(const Key& key, bool readOnly);
    uint32_t GetLastWriteFlag(const Key& key) const;
    bool ReadObject(const Key& key, InterfaceRef<UnknownBase>& object) const;
    int32_t WriteObject(const Key& key, const InterfaceRef<UnknownBase>& object);
    void SetOnChange(OnChange onChange) { onChange_ = std::move(onChange); }
    /// Drops every value, object, read-only mark and flag.
    void Clear();

    /// Key text → (type code, text form), ordered by key text (the project file's order).
    std::map<std::string, std::pair<uint32_t, std::string>> Snapshot() const;
    /// Stores a value without the read-only test (loading); false (nothing stored) for an
    /// unknown type code or a text that is no value of the type.
    bool Load(const std::string& key, uint32_t typeCode, const std::string& text);

private:
    mutable std::mutex mutex_;
    std::map<Key, std::unique_ptr<SerializeableValueBase>> values_;
    std::set<Key> readOnly_;
    std::map<Key, uint32_t> lastFlags_;
    std::map<Key, InterfaceRef<UnknownBase>> objects_;
    OnChange onChange_;
};

/// Base of every graph object: node id, owning project, property store, station, and the
/// executor view. Derived classes list their own interfaces in QueryMap and pass the rest
/// to QueryNode.
class Node : public INode, public IProperties, public IExecutor {
public:
    Node();
    ~Node() override;

    uint64_t GetNodeID() const override { return nodeId_; }
    InterfaceRef<IProject> GetProject() const override;

    bool Prepare() override { return true; }
    bool Read(const Key& key, SerializeableValueBase& value) const override { return store_.Read(key, value); }
    bool Has(const Key& key) const override { return store_.Has(key); }
    int32_t Write(const Key& key, const SerializeableValueBase& value, uint32_t flag) override {
        return store_.Write(key, value, flag);
    }
    bool Remove(const Key& key) override { return store_.Remove(key); }
    bool IsReadOnly(const Key& key) const override { return store_.IsReadOnly(key); }
    /// Made when asked for: interned names are kept for good, and most nodes are never asked.
    qelcore::utility::ImmutableString GetStation() const override;
    bool ReadObject(const Key& key, InterfaceRef<UnknownBase>& object) const override { return store_.ReadObject(key, object); }
    int32_t WriteObject(const Key& key, const InterfaceRef<UnknownBase>& object) override {
        return store_.WriteObject(key, object);
    }

    int32_t Execute(const InterfaceRef<IAction>& action, InterfaceRef<UnknownBase>& out) override;

    std::shared_ptr<ProjectImpl> GetProjectImpl() const { return project_.lock(); }
    void SetProjectImpl(const std::shared_ptr<ProjectImpl>& project);
    /// Takes another id (tests that build damaged graphs; files go through ClaimNodeIDs).
    void SetNodeID(uint64_t id);
    PropertyStore& Properties() { return store_; }
    const PropertyStore& Properties() const { return store_; }

protected:
    void* QueryNode(const qelcore::utility::Guid& iid);

private:
    friend bool ClaimNodeIDs(const std::vector<std::pair<Node*, uint64_t>>& ids);
    /// The id (and so its station), with the live-id bookkeeping left to the caller.
    void TakeID(uint64_t id);

    uint64_t nodeId_;
    std::weak_ptr<ProjectImpl> project_;
    PropertyStore store_;
};

/// A reference to interface I of a live node (empty for null).
template <typename I, typename T>
InterfaceRef<I> Ref(const std::shared_ptr<T>& object) {
    return qelcore::classref::RefTo<I>(object);
}

/// The implementation behind a reference, or null when it is not one of ours.
template <typename T, typename I>
std::shared_ptr<T> ImplOf(const InterfaceRef<I>& ref) {
    if (ref.IsEmpty()) return nullptr;
    return std::dynamic_pointer_cast<T>(ref.GetShared());
}

}  // namespace BE::model

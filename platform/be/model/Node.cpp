/*
 * Gives graph nodes their ids, keeps count of the ids in use and stores each node's typed
 * properties. A node draws an id from a process-wide counter and registers it for as long as it
 * lives; loading may swap it for a saved id, which also pushes the counter up. LiveIDs has one
 * mutex that its callers take, while each PropertyStore locks its own. Property edits are recorded
 * and then reported through a callback, which Node uses to mark its project dirty.
 */
#include "be/model/Node.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"

namespace BE::model {
namespace {

std::atomic<uint64_t>& NodeCounter() {
    // A local static is set up on first use, so nodes made during static initialisation elsewhere
    // find it ready.
    static std::atomic<uint64_t> counter{0};
    return counter;
}

void RaiseNodeIDAbove(uint64_t id) {
    auto& counter = NodeCounter();
    uint64_t current = counter.load();
    // A failed exchange reloads `current`, so the loop ends once this or another thread has
    // brought the counter to `id` or beyond. It never lowers the counter.
    while (current < id && !counter.compare_exchange_weak(current, id)) {
    }
}

/// The ids of the live nodes (a count each: a test may give two nodes one id). New nodes take
/// consecutive ids, so the counts sit in pages of neighbouring ids: a page is made when its
/// first id comes to life and dropped with its last, and a node costs no entry of its own.
struct LiveIDs {
    // A page spans 4096 ids: id 10000 falls in page 2 at slot 1808.
    static constexpr unsigned kPageBits = 12;
    static constexpr uint64_t kPageMask = (uint64_t(1) << kPageBits) - 1;
    struct Page {
        // Sum of all counts in the page, overflow included; the page is erased when it reaches
        // zero.
        uint32_t live = 0;
        std::array<uint8_t, size_t(1) << kPageBits> counts{};
    };

    // None of the methods below lock it; the caller must hold it around each call.
    std::mutex mutex;
    std::unordered_map<uint64_t, std::unique_ptr<Page>> pages;
    /// What a count holds past 255.
    std::unordered_map<uint64_t, uint32_t> overflow;

    bool Contains(uint64_t id) const {
        const auto it = pages.find(id >> kPageBits);
        return it != pages.end() && it->second->counts[id & kPageMask] != 0;
    }
    void Add(uint64_t id) {
        auto& page = pages[id >> kPageBits];
        if (!page) page = std::make_unique<Page>();
        auto& count = page->counts[id & kPageMask];
        // A byte stops at 255 and the rest goes to `overflow`: 257 nodes with one id give a count
        // of 255, an overflow of 2 and 257 in `live`.
        if (count == 255)
            ++overflow[id];
        else
            ++count;
        ++page->live;
    }
    void Drop(uint64_t id) {
        const auto it = pages.find(id >> kPageBits);
        if (it == pages.end()) return;
        auto& count = it->second->counts[id & kPageMask];
        if (count == 0) return;
        // The overflow is used up before the byte, so an overflow entry exists only while the byte
        // stands at 255.
        if (auto extra = overflow.find(id); extra != overflow.end()) {
            if (--extra->second == 0) overflow.erase(extra);
        } else {
            --count;
        }
        if (--it->second->live == 0) pages.erase(it);
    }
};

LiveIDs& Live() {
    static auto* live = new LiveIDs;  // leaked: nodes may die during static destruction
    return *live;
}

}  // namespace

// Increments first, so the first id is 1 and 0 is never handed out.
uint64_t NextNodeID() { return ++NodeCounter(); }

bool ClaimNodeIDs(const std::vector<std::pair<Node*, uint64_t>>& ids) {
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    // Every id is tested before the first is assigned, which is what makes the claim all or none.
    for (const auto& [node, id] : ids)
        if (live.Contains(id)) return false;
    for (const auto& [node, id] : ids) {
        // The old id must be dropped before TakeID overwrites it. SetNodeID cannot be used here:
        // it locks the same mutex, which is not recursive.
        live.Drop(node->nodeId_);
        live.Add(id);
        node->TakeID(id);
    }
    return true;
}

// ---- PropertyStore ----------------------------------------------------------------------

bool PropertyStore::Read(const Key& key, SerializeableValueBase& value) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    value.Assign(*it->second);
    return true;
}

bool PropertyStore::Has(const Key& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

int32_t PropertyStore::Write(const Key& key, const SerializeableValueBase& value, uint32_t flag) {
    {
        // The lock ends with this block, before the callback runs, so a callback may use the store
        // without deadlocking.
        std::lock_guard lock(mutex_);
        if (readOnly_.count(key)) return qelcore::codes::kGeneralFailure;
        values_[key] = value.Clone();
        lastFlags_[key] = flag;
    }
    RecordEdit("BE.Property.Write");
    if (onChange_) onChange_();
    return 0;
}

bool PropertyStore::Remove(const Key& key) {
    {
        std::lock_guard lock(mutex_);
        // The last write flag stays behind, so GetLastWriteFlag still answers for a removed key.
        if (readOnly_.count(key) || values_.erase(key) == 0) return false;
    }
    RecordEdit("BE.Property.Remove");
    if (onChange_) onChange_();
    return true;
}

bool PropertyStore::IsReadOnly(const Key& key) const {
    std::lock_guard lock(mutex_);
    return readOnly_.count(key) != 0;
}

void PropertyStore::SetReadOnly(const Key& key, bool readOnly) {
    std::lock_guard lock(mutex_);
    if (readOnly) readOnly_.insert(key);
    else readOnly_.erase(key);
}

uint32_t PropertyStore::GetLastWriteFlag(const Key& key) const {
    std::lock_guard lock(mutex_);
    auto it = lastFlags_.find(key);
    // 0 stands both for a key never written and for one written with flag 0.
    return it == lastFlags_.end() ? 0 : it->second;
}

void PropertyStore::Clear() {
    std::lock_guard lock(mutex_);
    // Neither records an edit nor calls the callback, which itself stays in place.
    values_.clear();
    objects_.clear();
    readOnly_.clear();
    lastFlags_.clear();
}

bool PropertyStore::ReadObject(const Key& key, InterfaceRef<UnknownBase>& object) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(key);
    if (it == objects_.end()) return false;
    object = it->second;
    return true;
}

int32_t PropertyStore::WriteObject(const Key& key, const InterfaceRef<UnknownBase>& object) {
    {
        std::lock_guard lock(mutex_);
        if (readOnly_.count(key)) return qelcore::codes::kGeneralFailure;
        // Objects have a map apart from the values: Has and Snapshot do not see them, and one key
        // may hold both.
        objects_[key] = object;
    }
    RecordEdit("BE.Property.WriteObject");
    if (onChange_) onChange_();
    return 0;
}

std::map<std::string, std::pair<uint32_t, std::string>> PropertyStore::Snapshot() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::pair<uint32_t, std::string>> result;
    for (const auto& [key, value] : values_) result[key.ToString()] = {value->GetTypeCode(), value->ToString()};
    return result;
}

bool PropertyStore::Load(const std::string& key, uint32_t typeCode, const std::string& text) {
    // Parsed before the lock is taken, so bad text leaves the old value alone. The callback is not
    // called, so loading does not mark the project dirty.
    auto value = CreateSerializeableValue(typeCode, text);
    if (!value) return false;
    std::lock_guard lock(mutex_);
    values_[Key(key)] = std::move(value);
    return true;
}

// ---- Node -------------------------------------------------------------------------------

Node::Node() : nodeId_(NextNodeID()) {
    std::lock_guard lock(Live().mutex);
    Live().Add(nodeId_);
}

Node::~Node() {
    std::lock_guard lock(Live().mutex);
    Live().Drop(nodeId_);
}

qelcore::utility::ImmutableString Node::GetStation() const {
    return qelcore::utility::ImmutableString("BE.Node." + std::to_string(nodeId_));
}

void Node::TakeID(uint64_t id) {
    nodeId_ = id;
    // Keeps NextNodeID from handing out this id later: after taking 500, the next one is at least
    // 501.
    RaiseNodeIDAbove(id);
}

void Node::SetNodeID(uint64_t id) {
    std::lock_guard lock(Live().mutex);
    // Ids are counted, so sharing one with another live node is allowed here, unlike in
    // ClaimNodeIDs.
    Live().Drop(nodeId_);
    Live().Add(id);
    TakeID(id);
}

InterfaceRef<IProject> Node::GetProject() const {
    return Ref<IProject>(project_.lock());
}

void Node::SetProjectImpl(const std::shared_ptr<ProjectImpl>& project) {
    project_ = project;
    if (project) {
        // The callback holds the project weakly, so a node's store does not keep it alive, and
        // edits after the project has gone do nothing here.
        std::weak_ptr<ProjectImpl> weak = project;
        store_.SetOnChange([weak] {
            if (auto p = weak.lock()) p->SetDirty(true);
        });
    } else {
        store_.SetOnChange(nullptr);
    }
}

int32_t Node::Execute(const InterfaceRef<IAction>& action, InterfaceRef<UnknownBase>& out) {
    // Only the action is passed on: the node asked makes no difference, and `out` is left as it
    // came.
    return ExecuteAction(action);
}

void* Node::QueryNode(const qelcore::utility::Guid& iid) {
    // Lets tests act as if nodes had no executor; the other interfaces still answer.
    if (iid == ids::kIExecutor && testing::IsExecutorMissing()) return nullptr;
    return qelcore::classref::QueryInterfaces<INode, IProperties, IExecutor>(this, iid);
}

}  // namespace BE::model

/*
 * Runs edit actions on the project model one at a time and publishes what they changed.
 * ExecuteAction takes the upgrade lock, records the edit, lets a forced test result step in, then
 * has the action fill a ChangeSet. An action is either a FunctionAction around a callback or a
 * CompoundAction that runs a list into the same change set. The forced results, counters and edit
 * records sit in one process-wide ExecutorControls with its own mutex, apart from the upgrade
 * lock.
 */
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Threads.h"

namespace BE {

// ---- Upgrade lock -----------------------------------------------------------------------

void UpgradeMutex::Acquired() {
    // Runs with mutex_ already held, so only the holding thread writes these fields.
    owner_.store(std::this_thread::get_id());
    // Only the outermost level takes a new hold number. Nested locks keep it, so edits made under
    // one outer lock share a number.
    if (depth_.fetch_add(1) == 0) hold_.store(++holds_);
    count_.fetch_add(1);
}

void UpgradeMutex::Lock(const char*) {
    mutex_.lock();
    Acquired();
}

bool UpgradeMutex::TryLock() {
    if (!mutex_.try_lock()) return false;
    Acquired();
    return true;
}

void UpgradeMutex::Unlock() {
    // fetch_sub returns the old depth, so 1 marks the outermost release. The hold and owner are
    // cleared before mutex_ is released, because the next holder writes its own values right
    // after.
    if (depth_.fetch_sub(1) == 1) {
        hold_.store(0);
        owner_.store(std::thread::id());
    }
    mutex_.unlock();
}

// 0 means that the calling thread does not hold the lock, even when another thread does.
uint64_t UpgradeMutex::GetHoldNumber() const { return IsHeldByCurrentThread() ? hold_.load() : 0; }

int UpgradeMutex::GetDepth() const { return depth_.load(); }
bool UpgradeMutex::IsHeldByCurrentThread() const { return depth_.load() > 0 && owner_.load() == std::this_thread::get_id(); }
// Counts every successful lock, nested ones included, and does not go down on Unlock.
uint64_t UpgradeMutex::GetLockCount() const { return count_.load(); }

UpgradeMutex& GetBackendUpgradeLock() {
    static UpgradeMutex* mutex = new UpgradeMutex;  // leaked: used until the process ends
    return *mutex;
}

// ---- Failure controls -------------------------------------------------------------------

namespace {

// The mutex guards every field but missing, which is atomic and is read without it.
struct ExecutorControls {
    std::mutex mutex;
    std::map<std::string, int32_t> resultByKind;
    int failAt = 0;  // 1-based count of executed actions at which to fail
    int32_t failResult = 0;
    int executed = 0;
    std::atomic<bool> missing{false};
    std::deque<testing::EditRecord> edits;
};

constexpr size_t kMaxEditRecords = 10000;

ExecutorControls& Controls() {
    static ExecutorControls* controls = new ExecutorControls;
    return *controls;
}

/// The forced answer of the action about to run, if any.
bool ForcedResult(const std::string& kind, int32_t& result) {
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    // Counted before the checks, so an action that is forced to fail counts too.
    ++c.executed;
    // This one-shot failure wins over a result set by kind and clears itself, while a result set
    // by kind stays until it is replaced or reset.
    if (c.failAt != 0 && c.executed == c.failAt) {
        result = c.failResult;
        c.failAt = 0;
        return true;
    }
    auto it = c.resultByKind.find(kind);
    if (it == c.resultByKind.end()) return false;
    result = it->second;
    return true;
}

}  // namespace

namespace testing {
void SetActionResult(const char* kind, int32_t result) {
    std::lock_guard lock(Controls().mutex);
    Controls().resultByKind[kind] = result;
}
void FailNthAction(int n, int32_t result) {
    std::lock_guard lock(Controls().mutex);
    // Stored as an absolute position: after 3 executed actions, n = 2 gives 5, so the second
    // action from now fails.
    Controls().failAt = Controls().executed + n;
    Controls().failResult = result;
}
void SetExecutorMissing(bool missing) { Controls().missing.store(missing); }
bool IsExecutorMissing() { return Controls().missing.load(); }
int GetExecutedActionCount() {
    std::lock_guard lock(Controls().mutex);
    return Controls().executed;
}
std::vector<EditRecord> GetEditRecord() {
    std::lock_guard lock(Controls().mutex);
    return {Controls().edits.begin(), Controls().edits.end()};
}
void ResetExecutorControls() {
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    c.edits.clear();
    c.resultByKind.clear();
    c.failAt = 0;
    c.failResult = 0;
    // Goes back to 0 together with failAt, which is a position in this count.
    c.executed = 0;
    c.missing.store(false);
}
}  // namespace testing

namespace model {

// The hold is passed in so that ExecuteAction can report the one its caller had, not the one it
// takes itself.
void RecordEdit(const char* kind, uint64_t hold) {
    testing::EditRecord record{kind, std::this_thread::get_id(), qelcore::threads::CurrentThreadIsMainThread(), hold};
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    if (c.edits.size() == kMaxEditRecords) c.edits.pop_front();
    c.edits.push_back(std::move(record));
}

void RecordEdit(const char* kind) { RecordEdit(kind, GetBackendUpgradeLock().GetHoldNumber()); }

// ---- Actions ----------------------------------------------------------------------------

ActionBase::ActionBase(const char* kind, std::weak_ptr<ProjectImpl> project)
    : kind_(kind), project_(std::move(project)) {}

void* ActionBase::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<IAction>(this, iid);
}

namespace {

class FunctionAction : public ActionBase {
public:
    FunctionAction(const char* kind, std::weak_ptr<ProjectImpl> project, std::function<int32_t(ChangeSet&)> apply)
        : ActionBase(kind, std::move(project)), apply_(std::move(apply)) {}
    int32_t Apply(ChangeSet& changes) override {
        if (done_) return qelcore::codes::kGeneralFailure;  // an action runs once
        const int32_t result = apply_(changes);
        // A failure leaves done_ unset, so the action may be applied again; any result of 0 or
        // more uses it up.
        if (result >= 0) done_ = true;
        return result;
    }

private:
    std::function<int32_t(ChangeSet&)> apply_;
    bool done_ = false;
};

/// Runs its actions in order into one change set; stops at the first failure.
class CompoundAction : public ActionBase, public ICompoundAction {
public:
    CompoundAction() : ActionBase("BE.Compound", {}) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IAction, ICompoundAction>(this, iid);
    }
    void AddAction(const InterfaceRef<IAction>& action) override {
        if (auto impl = ImplOf<ActionBase>(action)) actions_.push_back(impl);
    }
    size_t GetActionCount() const override { return actions_.size(); }
    int32_t Apply(ChangeSet& changes) override {
        // An empty compound succeeds with 0; otherwise the result is that of the last action run.
        int32_t result = 0;
        for (const auto& action : actions_) {
            // A compound is made without a project, so the change set takes the first one its
            // actions can give.
            if (!changes.project) changes.project = action->GetProjectImpl();
            result = action->Apply(changes);
            if (result < 0) break;
        }
        return result;
    }
    std::vector<std::string> GetKinds() const {
        std::vector<std::string> kinds;
        for (const auto& action : actions_) kinds.push_back(action->GetActionKind().ToString());
        return kinds;
    }

private:
    std::vector<std::shared_ptr<ActionBase>> actions_;
};

// CreateCompoundAction reaches CompoundAction through this class ID, so both must use the same
// one.
const qelcore::classref::ClassRegistration kCompoundRegistration(ids::kCompoundActionClassID, [] {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IAction>(qelcore::classref::MakeObject<CompoundAction>()));
});

}  // namespace

std::shared_ptr<ActionBase> MakeAction(const char* kind, std::weak_ptr<ProjectImpl> project,
                                       std::function<int32_t(ChangeSet&)> apply) {
    return qelcore::classref::MakeObject<FunctionAction>(kind, std::move(project), std::move(apply));
}

int32_t ExecuteAction(const InterfaceRef<IAction>& action) {
    auto impl = ImplOf<ActionBase>(action);
    if (!impl) return qelcore::codes::kGeneralFailure;
    // Must be read before the guard below, which would make the number nonzero for every caller.
    const uint64_t callerHold = GetBackendUpgradeLock().GetHoldNumber();
    UpgradeLockGuard lock("BE::IExecutor::Execute");
    const std::string kind = impl->GetActionKind().ToString();
    RecordEdit(kind.c_str(), callerHold);
    int32_t forced = 0;
    const bool isForced = ForcedResult(kind, forced);
    // Only a negative forced result skips the action. With a forced 1 the action still runs, and 1
    // is returned if Apply succeeds; if Apply fails, its own error is returned.
    if (isForced && forced < 0) return forced;
    ChangeSet changes;
    changes.project = impl->GetProjectImpl();
    const int32_t result = impl->Apply(changes);
    // Comes before the failure check: when the second of three compound actions fails, what the
    // first one changed is still published, with the lock still held.
    if (changes.modified) PublishChanges(changes);
    if (result < 0) return result;
    return isForced ? forced : result;
}

}  // namespace model

InterfaceRef<ICompoundAction> CreateCompoundAction() {
    return qelcore::classref::CreateInstance<ICompoundAction>(ids::kCompoundActionClassID);
}

namespace testing {
std::vector<std::string> GetCompoundActionKinds(const InterfaceRef<ICompoundAction>& compound) {
    // Compounds are only made in this file, so the action is ours or no compound.
    auto* impl = dynamic_cast<model::CompoundAction*>(compound.Get());
    return impl ? impl->GetKinds() : std::vector<std::string>();
}
}  // namespace testing

}  // namespace BE

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "be/InterfaceIDs.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"

namespace BE {

using qelcore::classref::InterfaceRef;
using qelcore::classref::UnknownBase;

/// An edit of the back-end model, made by a factory operation and applied only when an
/// executor runs it. Each action runs once.
class IAction : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIAction;
    /// The kind of edit ("BE.AddItems", "BE.Rename", ...), used by the failure controls.
    virtual qelcore::utility::ImmutableString GetActionKind() const = 0;
};

/// A list of actions applied in order as one edit; it stops at the first failure.
class ICompoundAction : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kICompoundAction;
    virtual void AddAction(const InterfaceRef<IAction>& action) = 0;
    virtual size_t GetActionCount() const = 0;
};

/// Runs actions. Every object that can be edited answers it; all of one project share the
/// project's change bookkeeping (dirty flag, structure-change and rename messages).
class IExecutor : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIExecutor;
    /// Applies the action at once on the calling thread under the upgrade lock. Answers 0 or
    /// positive on success; negative on failure, in which case nothing changed (a compound
    /// keeps what its actions before the failing one did). `out` is reserved for the action's
    /// product and left empty by the edits made so far.
    virtual int32_t Execute(const InterfaceRef<IAction>& action, InterfaceRef<UnknownBase>& out) = 0;
};

/// The back end's one upgrade lock: recursive (structure-message listeners edit again
/// inside Execute), without a timeout.
class UpgradeMutex {
public:
    /// `name` says who locks; only recorded for diagnostics.
    void Lock(const char* name = nullptr);
    void Unlock();
    bool TryLock();

    /// Depth of the current owner's nesting (0 when free); the owner; total locks taken.
    int GetDepth() const;
    bool IsHeldByCurrentThread() const;
    uint64_t GetLockCount() const;
    /// Number of the current thread's outermost hold (one per lock from free, counting from
    /// 1); 0 when the current thread holds no lock. Nested locks share their hold's number.
    uint64_t GetHoldNumber() const;

private:
    void Acquired();

    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<int> depth_{0};
    std::atomic<uint64_t> count_{0};
    std::atomic<uint64_t> hold_{0};
    uint64_t holds_ = 0;  // changed by the owner only
};

UpgradeMutex& GetBackendUpgradeLock();

/// Holds the upgrade lock for a scope.
class UpgradeLockGuard {
public:
    explicit UpgradeLockGuard(const char* name = nullptr) : mutex_(GetBackendUpgradeLock()) { mutex_.Lock(name); }
    ~UpgradeLockGuard() { mutex_.Unlock(); }
    UpgradeLockGuard(const UpgradeLockGuard&) = delete;
    UpgradeLockGuard& operator=(const UpgradeLockGuard&) = delete;

private:
    UpgradeMutex& mutex_;
};

/// A new empty compound action (the `kCompoundActionClassID` class).
InterfaceRef<ICompoundAction> CreateCompoundAction();

namespace testing {

/// Makes every action of `kind` answer `result` (a negative result fails it and changes
/// nothing). Cleared by ResetExecutorControls.
void SetActionResult(const char* kind, int32_t result);
/// Makes the n-th executed action from now (1-based, counted over all executors) fail with `result`.
void FailNthAction(int n, int32_t result);
/// Objects stop answering IExecutor while set.
void SetExecutorMissing(bool missing);
bool IsExecutorMissing();
/// Actions executed (successfully or not) since the last reset.
int GetExecutedActionCount();
void ResetExecutorControls();

/// One edit the back end made: an action it ran, or an immediate edit ("BE.Property.Write",
/// "BE.Property.Remove", "BE.Property.WriteObject", "BE.Item.SetPath", "BE.Param.SetValue",
/// "BE.Clip.SetChannelType", "BE.ChildClip.Retarget").
/// Nothing is enforced: the record only shows where and how each edit ran.
struct EditRecord {
    std::string kind;  ///< the action's kind for actions
    std::thread::id thread;
    bool mainThread = false;
    /// The upgrade lock hold (UpgradeMutex::GetHoldNumber) its caller had when the edit began:
    /// 0 when the caller held no lock; edits made under one hold share the number.
    uint64_t hold = 0;
};
/// The edits since the last reset, oldest first (at most the last 10000).
std::vector<EditRecord> GetEditRecord();
/// The kinds of a compound's actions in the order they were added (empty for another action).
std::vector<std::string> GetCompoundActionKinds(const InterfaceRef<ICompoundAction>& compound);

}  // namespace testing
}  // namespace BE

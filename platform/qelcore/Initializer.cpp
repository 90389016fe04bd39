/*
 * Runs registered start-up steps in dependency order and ends them in reverse. Registrars add
 * entries to one process-wide registry; RunInitialization plans the steps not yet tried, runs each
 * one's configuration and initialize function, records its state and then settles the actions
 * waiting for it. RunTermination takes the started list, runs it backwards and clears the states,
 * so that a later pass can start the steps again. The registry's mutex guards the shared lists and
 * maps but is released around step functions, actions, error functions and observers.
 */
#include "qelcore/Initializer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace qelcore::config {
namespace {

// Shared by the registration list, the started list and a running plan, so a pass can hold an
// entry without the lock while the lists change.
struct Entry {
    uint64_t id = 0;
    StepInfo info;
    std::function<bool()> initialize;
    std::function<void()> terminate;
    std::function<void()> prepareTerminate;
};

using ErrorFn = std::function<void(const std::exception_ptr&, int)>;

struct PendingAction {
    std::function<void()> action;
    ErrorFn errorFn;
};

// A name with no state has not been tried since the last termination. Failed also covers steps
// that were blocked and never ran.
enum class State { Idle, Completed, Failed };

// Process-wide state of the configuration system. Step functions run without the lock held,
// so that they may store configurations and completion actions themselves.
struct Registry {
    std::mutex mutex;
    uint64_t nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;  // registration order
    std::map<std::string, std::function<void()>> configurations;
    std::map<std::string, std::vector<PendingAction>> pending;
    std::map<std::string, State> states;
    std::vector<std::shared_ptr<Entry>> started;  // start-up order
    bool passRunning = false;
};

Registry& TheRegistry() {
    static auto* registry = new Registry;  // leaked: registrars in other libraries unregister at unload
    return *registry;
}

std::vector<std::string> CollectPrerequisites(const DependencyNames& dependencies) {
    std::vector<std::string> names;
    for (const auto& packet : dependencies)
        if (packet.flag != 0 && packet.name != nullptr) names.emplace_back(packet.name);
    return names;
}

uint64_t Register(StepInfo info, std::function<bool()> initialize, std::function<void()> terminate,
                  std::function<void()> prepareTerminate) {
    auto entry = std::make_shared<Entry>();
    entry->info = std::move(info);
    entry->info.hasInitialize = static_cast<bool>(initialize);
    entry->info.hasTerminate = static_cast<bool>(terminate);
    entry->info.hasPrepareTerminate = static_cast<bool>(prepareTerminate);
    entry->initialize = std::move(initialize);
    entry->terminate = std::move(terminate);
    entry->prepareTerminate = std::move(prepareTerminate);
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    entry->id = registry.nextId++;
    registry.entries.push_back(entry);
    return entry->id;
}

// Removes by id, not by name, so another step registered under the same name is left alone. The
// name's recorded state stays until termination clears it.
void Unregister(uint64_t id) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The component is going away: its functions must not be called later, not even to terminate.
    std::erase_if(registry.entries, [id](const auto& e) { return e->id == id; });
    std::erase_if(registry.started, [id](const auto& e) { return e->id == id; });
}

std::string ExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// The error is null when a step answered false or never ran, so an error function has to go by
// `kind` first.
void CallError(const ErrorFn& errorFn, const std::exception_ptr& error, int kind) {
    if (!errorFn) return;
    try {
        errorFn(error, kind);
    } catch (...) {
        // An error function that throws has nowhere further to report to.
    }
}

// Runs an action; its failure goes to its own error function and never stops the pass.
void RunAction(const PendingAction& pending) {
    try {
        pending.action();
    } catch (...) {
        CallError(pending.errorFn, std::current_exception(), kInitializationError_ActionThrew);
    }
}

// Orders the steps not yet started so that each comes after its prerequisites; ties keep the
// registration order. Steps behind a missing prerequisite or inside a cycle are blocked.
struct Plan {
    std::vector<std::shared_ptr<Entry>> order;
    std::vector<StepResult> blocked;
    // Names the root causes found while planning, missing prerequisites and cycles; steps merely
    // behind one appear in `blocked` alone.
    std::vector<std::string> problems;
};

Plan MakePlan(const std::vector<std::shared_ptr<Entry>>& entries, const std::map<std::string, State>& states) {
    Plan plan;
    std::map<std::string, std::shared_ptr<Entry>> byName;
    for (const auto& e : entries) byName.emplace(e->info.name, e);

    std::vector<std::shared_ptr<Entry>> waiting;
    // A step with a state, Completed or Failed, is left out, so a repeated pass does not start it
    // again.
    for (const auto& e : entries)
        if (!states.contains(e->info.name)) waiting.push_back(e);

    std::set<std::string> placed;
    // Steps completed in an earlier pass satisfy their dependents in this one, even if they have
    // been unregistered since.
    for (const auto& [name, state] : states)
        if (state == State::Completed) placed.insert(name);
    std::map<std::string, std::string> blockedWhy;

    auto ready = [&](const Entry& e) {
        return std::all_of(e.info.prerequisites.begin(), e.info.prerequisites.end(),
                           [&](const std::string& p) { return placed.contains(p); });
    };

    bool progress = true;
    // Each round removes one step, blocked or placed, and starts again from the front, which keeps
    // ties in registration order. With C (needs A), B and A registered in that order, the rounds
    // place B, then A, then C. A full scan that removes nothing ends the loop and leaves only
    // cycles and what waits on them.
    while (progress && !waiting.empty()) {
        progress = false;
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            const Entry& e = **it;
            std::string why;
            // Checked before readiness, so one bad prerequisite blocks a step at once, even if
            // others are still waiting. Blocking spreads by rounds: if A needs an unregistered X
            // and B needs A, A goes first and B follows once A is in blockedWhy.
            for (const auto& p : e.info.prerequisites) {
                if (!byName.contains(p) && !placed.contains(p)) {
                    why = "missing prerequisite \"" + p + "\"";
                    plan.problems.push_back("\"" + e.info.name + "\": " + why);
                } else if (auto found = states.find(p); found != states.end() && found->second == State::Failed) {
                    why = "prerequisite \"" + p + "\" failed";
                } else if (auto b = blockedWhy.find(p); b != blockedWhy.end()) {
                    why = "prerequisite \"" + p + "\" blocked";
                }
                if (!why.empty()) break;
            }
            if (!why.empty()) {
                blockedWhy[e.info.name] = why;
                plan.blocked.push_back({e.info.name, e.info.isModule, StepOutcome::Blocked, why});
                waiting.erase(it);
                progress = true;
                break;
            }
            if (ready(e)) {
                placed.insert(e.info.name);
                plan.order.push_back(*it);
                waiting.erase(it);
                progress = true;
                break;
            }
        }
    }

    if (waiting.empty()) return plan;

    // Everything left waits on itself: find each cycle and name it; the rest waits on a cycle.
    std::map<std::string, std::shared_ptr<Entry>> left;
    for (const auto& e : waiting) left.emplace(e->info.name, e);
    std::set<std::string> inCycle;
    for (const auto& start : waiting) {
        if (inCycle.contains(start->info.name)) continue;
        std::vector<std::string> path;
        std::string current = start->info.name;
        // Follows the first waiting prerequisite of each step until a name comes up twice. Blocked
        // steps have been taken out and placed ones are satisfied, so a step still here has at
        // least one prerequisite in `left`.
        while (std::find(path.begin(), path.end(), current) == path.end()) {
            path.push_back(current);
            const auto& prereqs = left.at(current)->info.prerequisites;
            auto next = std::find_if(prereqs.begin(), prereqs.end(), [&](const std::string& p) { return left.contains(p); });
            current = *next;  // every waiting step has a waiting prerequisite
        }
        // The walk may enter a cycle from outside. If D needs A, A needs B and B needs A, the path
        // from D is D, A, B and the cycle starts at A; the text becomes cycle: "A" -> "B" -> "A",
        // and D is only waiting on it.
        auto cycleStart = std::find(path.begin(), path.end(), current);
        // A walk that ends in a cycle already named from another start adds no second report.
        if (std::any_of(cycleStart, path.end(), [&](const std::string& n) { return inCycle.contains(n); })) continue;
        std::string text = "cycle: ";
        for (auto it = cycleStart; it != path.end(); ++it) {
            text += "\"" + *it + "\" -> ";
            inCycle.insert(*it);
        }
        text += "\"" + current + "\"";
        plan.problems.push_back(text);
    }
    for (const auto& e : waiting) {
        const std::string& name = e->info.name;
        plan.blocked.push_back({name, e->info.isModule, StepOutcome::Blocked,
                                inCycle.contains(name) ? "part of a cycle" : "waits on a cycle"});
    }
    return plan;
}

}  // namespace

// Unfilled slots stay zero, which CollectPrerequisites takes as unused; names beyond the array's
// size are not taken. The packets keep the pointers, so the names must live until a registrar has
// copied them.
DependencyNames MakeDependencyNames(std::initializer_list<const char*> names) {
    DependencyNames packets{};
    size_t i = 0;
    for (const char* name : names) {
        if (i == packets.size()) break;
        packets[i++] = DependencyNamePacket{1, name};
    }
    return packets;
}

std::vector<std::string> InitializationReport::Completed() const {
    std::vector<std::string> names;
    for (const auto& s : steps)
        if (s.outcome == StepOutcome::Completed) names.push_back(s.name);
    return names;
}

InitializerRegistrar::InitializerRegistrar(const char* name, EInitializerContextFlags flags,
                                           std::function<bool()> initialize, std::function<void()> terminate,
                                           std::function<void()> prepareTerminate,
                                           const DependencyNames& dependencies) {
    StepInfo info;
    info.name = name;
    info.flags = flags;
    info.prerequisites = CollectPrerequisites(dependencies);
    id_ = Register(std::move(info), std::move(initialize), std::move(terminate), std::move(prepareTerminate));
}

InitializerRegistrar::~InitializerRegistrar() { Unregister(id_); }

ModuleRegistrar::ModuleRegistrar(const char* name, std::function<bool()> initialize, std::function<void()> terminate,
                                 const DependencyNames& dependencies) {
    StepInfo info;
    info.name = name;
    info.isModule = true;
    info.prerequisites = CollectPrerequisites(dependencies);
    id_ = Register(std::move(info), std::move(initialize), std::move(terminate), {});
}

ModuleRegistrar::~ModuleRegistrar() { Unregister(id_); }

void SetConfigurationForModule(const char* name, std::function<void()> closure) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A later closure replaces an earlier one. It is looked up when the step is about to run and
    // kept afterwards, so it applies again in a new pass after termination.
    registry.configurations[name] = std::move(closure);
}

// Answers true when the action was queued or has run, even if it threw, and false for an empty
// action or a step that failed. The name need not be registered yet.
bool ExecuteOnInitializationCompleted(const char* name, std::function<void()> action, ErrorFn errorFn) {
    if (!action) return false;
    auto& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    auto state = registry.states.find(name);
    if (state == registry.states.end()) {
        registry.pending[name].push_back({std::move(action), std::move(errorFn)});
        return true;
    }
    lock.unlock();
    if (state->second == State::Completed) {
        RunAction({std::move(action), std::move(errorFn)});
        return true;
    }
    CallError(errorFn, nullptr, kInitializationError_StepFailed);
    return false;
}

bool IsInitializationCompleted(const char* name) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto state = registry.states.find(name);
    return state != registry.states.end() && state->second == State::Completed;
}

InitializationReport RunInitialization(const EventObserver& observer) {
    auto& registry = TheRegistry();
    InitializationReport report;
    auto note = [&](std::string event) {
        if (observer) observer(event);
        report.events.push_back(std::move(event));
    };
    Plan plan;
    {
        std::lock_guard lock(registry.mutex);
        // A step that starts a pass of its own, or a second thread, would start steps twice.
        if (registry.passRunning) {
            report.problems.push_back("a configuration pass is already running");
            return report;
        }
        // Set under the same lock that checks it, so two threads cannot both get past the check.
        registry.passRunning = true;
        plan = MakePlan(registry.entries, registry.states);
    }
    // Clears the flag however the function is left, also by an exception from the observer;
    // otherwise later passes would be refused.
    struct PassEnd {
        Registry& registry;
        ~PassEnd() {
            std::lock_guard lock(registry.mutex);
            registry.passRunning = false;
        }
    } passEnd{registry};
    report.problems = plan.problems;

    for (const auto& entry : plan.order) {
        const std::string& name = entry->info.name;
        StepResult result{name, entry->info.isModule, StepOutcome::Completed, {}};

        // A prerequisite may have failed earlier in this same pass.
        std::string blockedBy;
        std::function<void()> closure;
        {
            std::lock_guard lock(registry.mutex);
            for (const auto& p : entry->info.prerequisites) {
                auto s = registry.states.find(p);
                if (s == registry.states.end() || s->second != State::Completed) {
                    blockedBy = p;
                    break;
                }
            }
            if (blockedBy.empty()) {
                if (auto c = registry.configurations.find(name); c != registry.configurations.end()) closure = c->second;
                // Entered before initialize runs, so a step that fails or throws half way still
                // gets its termination functions called.
                registry.started.push_back(entry);
            }
        }
        if (!blockedBy.empty()) {
            result.outcome = StepOutcome::Blocked;
            result.detail = "prerequisite \"" + blockedBy + "\" failed";
            std::lock_guard lock(registry.mutex);
            registry.states[name] = State::Failed;
            report.steps.push_back(result);
            continue;
        }

        std::exception_ptr error;
        try {
            // Configuration shares the try block with initialize: if the closure throws,
            // initialize is skipped and the step counts as Threw.
            if (closure) {
                note("configure " + name);
                closure();
            }
            note("initialize " + name);
            if (entry->initialize && !entry->initialize()) result.outcome = StepOutcome::Failed;
        } catch (...) {
            error = std::current_exception();
            result.outcome = StepOutcome::Threw;
            result.detail = ExceptionText(error);
        }

        std::vector<PendingAction> actions;
        {
            std::lock_guard lock(registry.mutex);
            // State and queue change under one lock: were the state set later, an action queued in
            // between would land in a list that this pass has already emptied. From here on
            // ExecuteOnInitializationCompleted runs or refuses actions at once.
            registry.states[name] = result.outcome == StepOutcome::Completed ? State::Completed : State::Failed;
            if (auto p = registry.pending.find(name); p != registry.pending.end()) {
                actions = std::move(p->second);
                registry.pending.erase(p);
            }
        }
        if (result.outcome == StepOutcome::Completed) {
            note("completed " + name);
            for (const auto& a : actions) RunAction(a);
        } else {
            report.problems.push_back("\"" + name + "\": " +
                                      (result.outcome == StepOutcome::Threw ? "threw: " + result.detail
                                                                            : std::string("answered false")));
            int kind = result.outcome == StepOutcome::Threw ? kInitializationError_StepThrew
                                                            : kInitializationError_StepFailed;
            for (const auto& a : actions) CallError(a.errorFn, error, kind);
        }
        report.steps.push_back(result);
    }

    // Blocked steps never run; their waiting actions learn so now.
    std::vector<PendingAction> orphaned;
    {
        std::lock_guard lock(registry.mutex);
        for (const auto& b : plan.blocked) {
            // Failed keeps these steps out of later passes until RunTermination clears the states.
            registry.states[b.name] = State::Failed;
            if (auto p = registry.pending.find(b.name); p != registry.pending.end()) {
                // Only collected here and called after the lock is released, since an error
                // function may call back into the registry and std::mutex is not recursive.
                for (auto& a : p->second) orphaned.push_back(std::move(a));
                registry.pending.erase(p);
            }
        }
        // Nothing is erased here: an action for a name not yet registered can still run when a
        // later pass starts that step.
        for (const auto& [name, actions] : registry.pending)
            report.problems.push_back("completion action waits for unknown step \"" + name + "\"");
        for (const auto& [name, closure] : registry.configurations)
            if (!registry.states.contains(name))
                report.problems.push_back("configuration for unknown step \"" + name + "\" not used");
    }
    for (const auto& a : orphaned) CallError(a.errorFn, nullptr, kInitializationError_StepNotRun);
    report.steps.insert(report.steps.end(), plan.blocked.begin(), plan.blocked.end());
    return report;
}

// Goes through the started steps twice, newest first, so that each prepare function has run before
// the first terminate. If A, B and C started in that order, C, B, A are prepared and then C, B, A
// are terminated.
TerminationReport RunTermination(const EventObserver& observer) {
    auto& registry = TheRegistry();
    std::vector<std::shared_ptr<Entry>> started;
    {
        std::lock_guard lock(registry.mutex);
        // Taking the list over means that a second call does not terminate the same steps again.
        // The states are cleared with it, so these steps no longer count as completed by the time
        // their functions run.
        started = std::move(registry.started);
        registry.started.clear();
        registry.states.clear();
    }
    TerminationReport report;
    auto runGuarded = [&](const std::function<void()>& fn, const std::string& name) {
        try {
            fn();
        } catch (...) {
            report.problems.push_back("\"" + name + "\": termination threw: " + ExceptionText(std::current_exception()));
        }
    };
    for (auto it = started.rbegin(); it != started.rend(); ++it)
        if ((*it)->prepareTerminate) runGuarded((*it)->prepareTerminate, (*it)->info.name);
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
        report.terminated.push_back((*it)->info.name);
        if (observer) observer("terminate " + (*it)->info.name);
        if ((*it)->terminate) runGuarded((*it)->terminate, (*it)->info.name);
    }
    return report;
}

std::vector<StepInfo> GetRegisteredSteps() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<StepInfo> infos;
    for (const auto& e : registry.entries) infos.push_back(e->info);
    return infos;
}

namespace testing {

void ResetInitialization() {
    // RunTermination locks the registry itself, so it has to finish before the lock is taken here.
    // Registered steps stay; waiting actions are dropped without a call.
    RunTermination();
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.configurations.clear();
    registry.pending.clear();
    registry.states.clear();
}

}  // namespace testing

}  // namespace qelcore::config

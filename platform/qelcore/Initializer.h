#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The framework's configuration system: components declare named start-up steps with their
// prerequisites; one pass on one thread runs every step after the steps it names, each just
// after its stored configuration closure, and the termination runs the steps' termination
// functions in the reverse order of start-up.
namespace qelcore::config {

/// Context flags of a step. The pass records them; they do not change the order.
enum EInitializerContextFlags : uint32_t {
    kInitializerContextFlags_None = 0,
    kInitializerContextFlags_Client = 2,      // a step of a client library
    kInitializerContextFlags_ClientRoot = 4,  // the step that anchors a client library's steps
};

/// One prerequisite slot: flag 1 names a prerequisite, flag 0 (with a null name) is unused.
struct DependencyNamePacket {
    uint8_t flag = 0;
    const char* name = nullptr;
};

using DependencyNames = std::array<DependencyNamePacket, 16>;

/// Fills the first slots with the names given (flag 1), the rest stay unused.
DependencyNames MakeDependencyNames(std::initializer_list<const char*> names);

/// What happened to one step in a pass.
enum class StepOutcome {
    NotRun,     // registered, not reached by this pass
    Completed,  // initialised (or had nothing to initialise)
    Failed,     // the initialisation answered false
    Threw,      // the initialisation threw
    Blocked,    // a prerequisite is missing, failed or part of a cycle
};

/// Error kinds handed to the error function of ExecuteOnInitializationCompleted.
enum EInitializationError : int {
    kInitializationError_StepFailed = 1,    // the step answered false
    kInitializationError_StepThrew = 2,     // the step threw (the exception is passed)
    kInitializationError_StepNotRun = 3,    // the step was blocked or never registered
    kInitializationError_ActionThrew = 4,   // the action itself threw (the exception is passed)
};

struct StepResult {
    std::string name;
    bool isModule = false;
    StepOutcome outcome = StepOutcome::NotRun;
    std::string detail;  // the exception text, or why the step was blocked
};

/// The record of one initialisation pass.
struct InitializationReport {
    std::vector<StepResult> steps;     // in the order the pass handled them
    std::vector<std::string> events;   // "configure X", "initialize X", "completed X", ...
    std::vector<std::string> problems; // missing prerequisites, cycles, failures, unused configurations
    bool Succeeded() const { return problems.empty(); }
    /// The names of the steps that completed, in start-up order.
    std::vector<std::string> Completed() const;
};

/// The record of one termination.
struct TerminationReport {
    std::vector<std::string> terminated;  // in the order their termination ran
    std::vector<std::string> problems;    // terminations that threw
};

/// Declares a step while a component loads and withdraws it when the component unloads.
class InitializerRegistrar {
public:
    InitializerRegistrar(const char* name, EInitializerContextFlags flags, std::function<bool()> initialize,
                         std::function<void()> terminate, std::function<void()> prepareTerminate,
                         const DependencyNames& dependencies);
    ~InitializerRegistrar();
    InitializerRegistrar(const InitializerRegistrar&) = delete;
    InitializerRegistrar& operator=(const InitializerRegistrar&) = delete;

private:
    uint64_t id_;
};

/// Declares a module: like a step, but it is configured rather than started by its clients
/// ("WKM"). Its closure runs just before its own initialisation.
class ModuleRegistrar {
public:
    ModuleRegistrar(const char* name, std::function<bool()> initialize, std::function<void()> terminate,
                    const DependencyNames& dependencies);
    ~ModuleRegistrar();
    ModuleRegistrar(const ModuleRegistrar&) = delete;
    ModuleRegistrar& operator=(const ModuleRegistrar&) = delete;

private:
    uint64_t id_;
};

/// Stores the closure that configures a step or module; it runs just before that step
/// initialises. A second call for the same name replaces the first.
void SetConfigurationForModule(const char* name, std::function<void()> closure);

/// Runs `action` once the named step has completed, at once when it already has. When the
/// step fails, is blocked or the action throws, `errorFn` (may be empty) gets the exception
/// (null when there is none) and an EInitializationError. Answers false when the step has
/// already failed.
bool ExecuteOnInitializationCompleted(const char* name, std::function<void()> action,
                                      std::function<void(const std::exception_ptr&, int)> errorFn);

/// Whether the named step completed in the current start-up.
bool IsInitializationCompleted(const char* name);

/// The application's configuration pass: runs every registered step not yet started, in
/// prerequisite order, on the calling thread. A missing prerequisite or a cycle is reported
/// by name and blocks the steps behind it; a step that throws is recorded and the pass goes on.
/// `observer` (may be empty) sees each event as it happens.
using EventObserver = std::function<void(const std::string&)>;
InitializationReport RunInitialization(const EventObserver& observer = {});

/// Runs the termination of every started step in the reverse order of start-up and forgets
/// the start-up, so that a later pass starts again. `observer` sees "terminate X" before each.
TerminationReport RunTermination(const EventObserver& observer = {});

/// A step as registered.
struct StepInfo {
    std::string name;
    bool isModule = false;
    EInitializerContextFlags flags = kInitializerContextFlags_None;
    std::vector<std::string> prerequisites;
    bool hasInitialize = false;
    bool hasTerminate = false;
    bool hasPrepareTerminate = false;
};

/// Every registered step, in registration order.
std::vector<StepInfo> GetRegisteredSteps();

namespace testing {
/// Forgets the start-up state, stored configurations and waiting actions; registrations stay.
void ResetInitialization();
}  // namespace testing

}  // namespace qelcore::config

/*
 * Drives the initializer through small steps that write to a call log, then compares the log and
 * the returned report with the expected order. Constructing a registrar adds a step,
 * RunInitialization runs the steps whose prerequisites are complete, and RunTermination undoes the
 * started ones in reverse. Steps, configurations and completion actions are registered through
 * free functions and registrars rather than an object, so they must be in place before the pass
 * that is meant to use them. Tests clear the log between passes to look at one pass at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"

namespace {

using namespace qelcore::config;

// Test steps log "init X" / "term X" to the call log; names are unique to these tests.
struct TestStep {
    // Both callbacks hold this, so a step must stay alive and in place for as long as a pass may
    // call it. With answer false the step reports failure; with throws set it throws before it can
    // answer.
    TestStep(const std::string& name, std::initializer_list<const char*> prerequisites, bool answer = true,
             bool throws = false)
        : name_(name),
          registrar_(name_.c_str(), kInitializerContextFlags_Client,
                     [this, answer, throws] {
                         // Logged first, so that a step which fails or throws still shows that it
                         // was started.
                         qelcore::testing::LogCall("init " + name_);
                         if (throws) throw std::runtime_error("boom in " + name_);
                         return answer;
                     },
                     [this] { qelcore::testing::LogCall("term " + name_); }, {}, MakeDependencyNames(prerequisites)) {}

    // Must stay ahead of registrar_, which is built from this string's characters.
    std::string name_;
    InitializerRegistrar registrar_;
};

// Keeps the log order but drops entries of steps that do not belong to these tests, such as
// TbCore. Searching with rfind from position 0 is a test for the prefix.
std::vector<std::string> TestCalls() {
    std::vector<std::string> calls;
    for (auto& c : qelcore::testing::GetCallLog())
        if (c.rfind("init T.", 0) == 0 || c.rfind("term T.", 0) == 0 || c.rfind("conf T.", 0) == 0 ||
            c.rfind("done T.", 0) == 0 || c.rfind("error T.", 0) == 0)
            calls.push_back(c);
    return calls;
}

// Points into the report, so the result is valid only while that report lives; null if the step is
// not listed.
const StepResult* Find(const InitializationReport& report, const std::string& name) {
    for (const auto& s : report.steps)
        if (s.name == name) return &s;
    return nullptr;
}

// Looks for a part of any problem text, so tests need not spell out whole messages.
bool HasProblem(const InitializationReport& report, const std::string& text) {
    return std::any_of(report.problems.begin(), report.problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST(InitializerTest, StepsRunAfterTheirPrerequisitesAndTerminateInReverse) {
    // Registered in the reverse of the order they must run in.
    TestStep c("T.C", {"T.B", "T.A"});
    TestStep b("T.B", {"T.A"});
    TestStep a("T.A", {"TbCore"});

    auto report = RunInitialization();
    EXPECT_TRUE(report.Succeeded()) << (report.problems.empty() ? "" : report.problems.front());
    auto completed = report.Completed();
    // A missing name gives the list's size, so an absent TbCore cannot pass as coming before T.A.
    auto pos = [&](const std::string& n) { return std::find(completed.begin(), completed.end(), n) - completed.begin(); };
    EXPECT_LT(pos("TbCore"), pos("T.A"));
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"init T.A", "init T.B", "init T.C"}));

    qelcore::testing::ClearCallLog();
    auto stopped = RunTermination();
    EXPECT_TRUE(stopped.problems.empty());
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"term T.C", "term T.B", "term T.A"}));
    EXPECT_FALSE(IsInitializationCompleted("T.A"));
}

TEST(InitializerTest, UnusedDependencySlotsAreIgnored) {
    DependencyNames names{};
    // The number in a slot decides whether the name counts: 1 makes T.A a prerequisite.
    names[0] = {1, "T.A"};
    names[1] = {0, "T.Nowhere"};  // flag 0: not a prerequisite, whatever the name
    TestStep a("T.A", {});
    InitializerRegistrar b("T.B", kInitializerContextFlags_Client, [] { return true; }, {}, {}, names);

    auto steps = GetRegisteredSteps();
    auto it = std::find_if(steps.begin(), steps.end(), [](const StepInfo& s) { return s.name == "T.B"; });
    ASSERT_NE(it, steps.end());
    EXPECT_EQ(it->prerequisites, std::vector<std::string>{"T.A"});
    EXPECT_TRUE(RunInitialization().Succeeded());
    EXPECT_TRUE(IsInitializationCompleted("T.B"));
}

TEST(InitializerTest, ConfigurationRunsJustBeforeItsStepAndTheLastOneWins) {
    TestStep a("T.A", {});
    TestStep b("T.B", {"T.A"});
    SetConfigurationForModule("T.B", [] { qelcore::testing::LogCall("conf T.B first"); });
    SetConfigurationForModule("T.B", [] { qelcore::testing::LogCall("conf T.B second"); });

    auto report = RunInitialization();
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"init T.A", "conf T.B second", "init T.B"}));
    auto at = std::find(report.events.begin(), report.events.end(), "configure T.B");
    ASSERT_NE(at, report.events.end());
    // The neighbouring event is checked because nothing may come between a configuration and its
    // step.
    EXPECT_EQ(*(at + 1), "initialize T.B");
}

TEST(InitializerTest, ModuleIsConfiguredBeforeItStarts) {
    ModuleRegistrar module("T.Module", [] { qelcore::testing::LogCall("init T.Module"); return true; }, {},
                           MakeDependencyNames({}));
    // Set after the module is registered but before the pass, which is early enough.
    SetConfigurationForModule("T.Module", [] { qelcore::testing::LogCall("conf T.Module"); });
    RunInitialization();
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"conf T.Module", "init T.Module"}));
}

TEST(InitializerTest, CompletionActionsRunAfterTheStepOrAtOnce) {
    TestStep a("T.A", {});
    TestStep b("T.B", {"T.A"});
    EXPECT_TRUE(ExecuteOnInitializationCompleted("T.A", [] { qelcore::testing::LogCall("done T.A"); }, {}));
    RunInitialization();
    // T.B becomes ready as soon as T.A completes, yet the action for T.A goes first, so later
    // steps can count on it.
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"init T.A", "done T.A", "init T.B"}));

    qelcore::testing::ClearCallLog();
    // T.B has already completed, so the action runs inside this call and needs no further pass.
    EXPECT_TRUE(ExecuteOnInitializationCompleted("T.B", [] { qelcore::testing::LogCall("done T.B"); }, {}));
    EXPECT_EQ(TestCalls(), std::vector<std::string>{"done T.B"});
}

TEST(InitializerTest, ErrorFunctionsLearnOfFailuresAndThrowingActions) {
    TestStep failing("T.Fails", {}, false);
    TestStep throwing("T.Throws", {}, true, true);
    TestStep fine("T.Fine", {});
    std::vector<int> kinds;
    std::string thrown;
    auto onError = [&](const std::exception_ptr& e, int kind) {
        kinds.push_back(kind);
        // The exception is empty for some kinds of error, and rethrowing an empty pointer is
        // undefined, hence the test.
        if (e) try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                thrown = ex.what();
            }
    };
    ExecuteOnInitializationCompleted("T.Fails", [] {}, onError);
    ExecuteOnInitializationCompleted("T.Throws", [] {}, onError);
    ExecuteOnInitializationCompleted("T.Fine", [] { throw std::runtime_error("action broke"); }, onError);
    ExecuteOnInitializationCompleted("T.NeverRegistered", [] {}, onError);
    auto report = RunInitialization();

    // Three reports for four requests: the one for a step that was never registered does not reach
    // its error function in the pass and appears among the report's problems instead.
    EXPECT_EQ(kinds, (std::vector<int>{kInitializationError_StepFailed, kInitializationError_StepThrew,
                                       kInitializationError_ActionThrew}));
    EXPECT_EQ(thrown, "action broke");
    EXPECT_TRUE(HasProblem(report, "completion action waits for unknown step \"T.NeverRegistered\""));
    // Once failed, a later request answers false and reports at once.
    EXPECT_FALSE(ExecuteOnInitializationCompleted("T.Fails", [] {}, onError));
    EXPECT_EQ(kinds.back(), kInitializationError_StepFailed);
}

TEST(InitializerTest, MissingPrerequisiteIsNamedAndBlocksOnlyTheStepsBehindIt) {
    TestStep orphan("T.Orphan", {"T.Missing"});
    TestStep behind("T.Behind", {"T.Orphan"});
    TestStep free("T.Free", {});

    auto report = RunInitialization();
    EXPECT_FALSE(report.Succeeded());
    EXPECT_TRUE(HasProblem(report, "\"T.Orphan\": missing prerequisite \"T.Missing\""));
    ASSERT_NE(Find(report, "T.Behind"), nullptr);
    // Blocking is passed on: T.Behind has a registered prerequisite, but that one cannot run, so
    // neither can T.Behind. T.Free depends on neither and completes.
    EXPECT_EQ(Find(report, "T.Orphan")->outcome, StepOutcome::Blocked);
    EXPECT_EQ(Find(report, "T.Behind")->outcome, StepOutcome::Blocked);
    EXPECT_EQ(Find(report, "T.Free")->outcome, StepOutcome::Completed);
    EXPECT_EQ(TestCalls(), std::vector<std::string>{"init T.Free"});
}

TEST(InitializerTest, CycleIsNamedAndNeverRuns) {
    TestStep a("T.A", {"T.C"});
    TestStep b("T.B", {"T.A"});
    TestStep c("T.C", {"T.B"});
    TestStep waiting("T.Waiting", {"T.A"});
    TestStep self("T.Self", {"T.Self"});
    TestStep free("T.Free", {});

    auto report = RunInitialization();
    EXPECT_TRUE(HasProblem(report, "cycle: ")) << report.problems.size();
    // The loop runs through three steps and may be told from any of them, so only the mention of
    // T.A is checked.
    EXPECT_TRUE(HasProblem(report, "\"T.A\""));
    EXPECT_TRUE(HasProblem(report, "cycle: \"T.Self\" -> \"T.Self\""));
    int cycles = 0;
    for (const auto& p : report.problems) cycles += p.rfind("cycle: ", 0) == 0;
    // The loop of three counts once and T.Self, which requires itself, counts once. T.Waiting only
    // hangs on the loop and is not a cycle of its own.
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(Find(report, "T.Waiting")->detail, "waits on a cycle");
    EXPECT_EQ(Find(report, "T.B")->detail, "part of a cycle");
    EXPECT_EQ(TestCalls(), std::vector<std::string>{"init T.Free"});
}

TEST(InitializerTest, ThrowingStepIsRecordedThePassGoesOnAndItIsStillTerminated) {
    TestStep throws("T.Throws", {}, true, true);
    TestStep behind("T.Behind", {"T.Throws"});
    TestStep later("T.Later", {});

    // The exception does not leave this call; it ends up in the step's result and in the problems,
    // and T.Later still gets its turn.
    auto report = RunInitialization();
    ASSERT_NE(Find(report, "T.Throws"), nullptr);
    EXPECT_EQ(Find(report, "T.Throws")->outcome, StepOutcome::Threw);
    EXPECT_EQ(Find(report, "T.Throws")->detail, "boom in T.Throws");
    EXPECT_TRUE(HasProblem(report, "\"T.Throws\": threw: boom in T.Throws"));
    EXPECT_EQ(Find(report, "T.Behind")->outcome, StepOutcome::Blocked);
    EXPECT_EQ(Find(report, "T.Later")->outcome, StepOutcome::Completed);

    qelcore::testing::ClearCallLog();
    auto stopped = RunTermination();
    // The throwing step had started, so it may hold something to undo; the blocked one never ran.
    EXPECT_EQ(TestCalls(), (std::vector<std::string>{"term T.Later", "term T.Throws"}));
}

TEST(InitializerTest, SecondPassStartsOnlyNewStepsAndUnknownConfigurationIsReported) {
    TestStep a("T.A", {});
    RunInitialization();
    qelcore::testing::ClearCallLog();
    {
        TestStep b("T.B", {"T.A"});
        SetConfigurationForModule("T.Unknown", [] {});
        auto report = RunInitialization();
        // T.A completed in the first pass and is not started again, but it still satisfies T.B's
        // prerequisite.
        EXPECT_EQ(TestCalls(), std::vector<std::string>{"init T.B"});
        EXPECT_TRUE(HasProblem(report, "configuration for unknown step \"T.Unknown\" not used"));
        // Called inside the block because T.B's termination callback uses the object that is
        // destroyed at its end.
        RunTermination();
    }
}

}  // namespace

namespace {

TEST(InitializerTest, APassStartedFromInsideAStepIsRefused) {
    qelcore::config::InitializationReport inner;
    qelcore::config::InitializerRegistrar nested("T.Nested", qelcore::config::kInitializerContextFlags_Client,
                                                 [&] {
                                                     // The inner call returns at once with a single
                                                     // problem and starts nothing. The outer pass is not
                                                     // disturbed and goes on to complete the step.
                                                     inner = qelcore::config::RunInitialization();
                                                     return true;
                                                 },
                                                 {}, {}, qelcore::config::MakeDependencyNames({}));
    auto outer = qelcore::config::RunInitialization();
    EXPECT_EQ(inner.problems, std::vector<std::string>{"a configuration pass is already running"});
    EXPECT_TRUE(outer.Succeeded());
    EXPECT_TRUE(qelcore::config::IsInitializationCompleted("T.Nested"));
}

}  // namespace

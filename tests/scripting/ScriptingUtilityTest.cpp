#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <thread>
#include <vector>

#include <tbs/project/BEProjectWrapper.h>
#include <tbs/scripting/ScriptingHandlers.h>
#include <tbs/scripting/ScriptingUtility.h>

#include "be/Messages.h"
#include "be/ProjectProviders.h"
#include "be/ProjectUtils.h"
#include "be/Scripting.h"
#include "qelcore/Listener.h"
#include "qelcore/Messaging.h"
#include "qelcore/Threads.h"
#include "qelscripting/Scripting.h"
#include "scripting/ProjectProviders.h"
#include "support/TempDir.h"
#include "tbcore/Utility.h"

namespace {

namespace qs = qelscripting;
namespace ts = tbs::scripting;
using tbs::project::BEProjectWrapper;
using WrapperPtr = boost::intrusive_ptr<BEProjectWrapper>;

class Manager : public ts::ProjectManagerHandlerInterface {
public:
    WrapperPtr active;
    std::vector<WrapperPtr> open;
    int calls = 0;
    WrapperPtr GetActiveProject() override {
        ++calls;
        return active;
    }
    std::vector<WrapperPtr> GetOpenProjects() override {
        ++calls;
        return open;
    }
};

class ScriptingUtilityTest : public ::testing::Test {
public:
    void SetUp() override {
        first = Open("First.sproj");
        second = Open("Second.sproj");
        manager = std::make_shared<Manager>();
        manager->open = {first, second};
        manager->active = second;
        ASSERT_TRUE(ts::RegisterProjectProviders());
    }
    void TearDown() override {
        ts::SetProjectManagerHandlerInterface(nullptr);
        manager.reset();
    }
    WrapperPtr Open(const char* name) {
        WrapperPtr wrapper(new BEProjectWrapper(temp.WidePath(name)));
        EXPECT_TRUE(wrapper->CreateProject());
        return wrapper;
    }
    static BE::ProjectRef RefOf(const WrapperPtr& wrapper) { return wrapper->GetProjectHandle()->project; }

    tbs::testsupport::TempDir temp;
    WrapperPtr first, second;
    std::shared_ptr<Manager> manager;
};

TEST_F(ScriptingUtilityTest, ProvidersAnswerNothingWithoutAProjectManager) {
    EXPECT_TRUE(BE::testing::HasActiveProjectFunction());
    EXPECT_TRUE(BE::testing::HasOpenProjectListFunction());
    EXPECT_FALSE(BE::GetActiveProject());
    EXPECT_TRUE(BE::GetOpenProjects().empty());
    EXPECT_EQ(manager->calls, 0);
}

TEST_F(ScriptingUtilityTest, ProvidersMayRunWhileAnotherThreadReplacesTheProjectManager) {
    struct Empty : ts::ProjectManagerHandlerInterface {
        WrapperPtr GetActiveProject() override { return nullptr; }
        std::vector<WrapperPtr> GetOpenProjects() override { return {}; }
    };
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i) ts::SetProjectManagerHandlerInterface(i % 3 ? std::make_shared<Empty>() : nullptr);
        done = true;
    });
    size_t asked = 0;
    while (!done || asked == 0) {
        EXPECT_FALSE(BE::GetActiveProject());
        EXPECT_TRUE(BE::GetOpenProjects().empty());
        ++asked;
    }
    setter.join();
}

TEST_F(ScriptingUtilityTest, ProvidersAnswerWhatTheProjectManagerReports) {
    ts::SetProjectManagerHandlerInterface(manager);
    EXPECT_EQ(ts::GetProjectManagerHandlerInterface(), manager);
    EXPECT_EQ(BE::GetActiveProject(), RefOf(second));
    EXPECT_EQ(BE::GetOpenProjects(), (std::list<BE::ProjectRef>{RefOf(first), RefOf(second)}));

    // One entry per wrapper in the manager's order; a wrapper without a project gives an
    // empty reference.
    WrapperPtr unopened(new BEProjectWrapper(temp.WidePath("Never.sproj")));
    manager->open = {second, unopened, first};
    EXPECT_EQ(BE::GetOpenProjects(), (std::list<BE::ProjectRef>{RefOf(second), BE::ProjectRef(), RefOf(first)}));
    manager->active = unopened;
    EXPECT_FALSE(BE::GetActiveProject());
    manager->active = nullptr;
    EXPECT_FALSE(BE::GetActiveProject());

    // The back end finds open projects and their items through them.
    manager->open = {first, second};
    EXPECT_EQ(BE::GetProjectFromOpenProjects(first->GetProjectGuid()), RefOf(first));
    auto root = second->GetRootProjectItemWrapper();
    EXPECT_EQ(BE::GetProjectItemFromOpenProjects(second->GetProjectGuid(), root->GetItemID()), root->GetBEProjectItemHandle()->item);
    EXPECT_FALSE(BE::GetProjectItemFromOpenProjects(first->GetProjectGuid(), root->GetItemID()));
}

TEST_F(ScriptingUtilityTest, CreateProjectObjectBindsTheOpenProject) {
    ts::SetProjectManagerHandlerInterface(manager);
    auto context = qs::CreateScriptContext();
    auto object = ts::utility::CreateProjectObject(context->GetHandle(), first->GetProjectGuid());
    auto* project = dynamic_cast<BE::Scripting::ProjectObject*>(object.get());
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetSafeRef(), RefOf(first));
    EXPECT_EQ(project->GetProjectGUID(), first->GetProjectGuid());
    EXPECT_EQ(object->GetContext(), context);

    // A GUID of no open project gives an object bound to none.
    WrapperPtr closed = Open("Closed.sproj");
    auto unbound = ts::utility::CreateProjectObject(context->GetHandle(), closed->GetProjectGuid());
    ASSERT_TRUE(dynamic_cast<BE::Scripting::ProjectObject*>(unbound.get()));
    EXPECT_FALSE(dynamic_cast<BE::Scripting::ProjectObject&>(*unbound).GetSafeRef());
}

TEST_F(ScriptingUtilityTest, CreateProjectObjectRefusesTheInvalidHandleAndTheNullGuid) {
    ts::SetProjectManagerHandlerInterface(manager);
    auto context = qs::CreateScriptContext();
    EXPECT_FALSE(ts::utility::CreateProjectObject(qs::kScriptContextHandle_Invalid, first->GetProjectGuid()));
    EXPECT_FALSE(ts::utility::CreateProjectObject(context->GetHandle(), qelcore::utility::Guid()));
    EXPECT_EQ(qs::testing::GetCreatedObjectCount(), 0u);
    EXPECT_EQ(manager->calls, 0);
}

TEST_F(ScriptingUtilityTest, CreateProjectObjectSurvivesAFailingProjectManager) {
    class Failing : public Manager {
        std::vector<WrapperPtr> GetOpenProjects() override { throw std::runtime_error("busy"); }
    };
    ts::SetProjectManagerHandlerInterface(std::make_shared<Failing>());
    auto context = qs::CreateScriptContext();
    EXPECT_NO_THROW(EXPECT_FALSE(ts::utility::CreateProjectObject(context->GetHandle(), first->GetProjectGuid())));
}

class ActivationListener : public qelcore::messaging::Listener {
public:
    ActivationListener() {
        On<BE::ProjectActivatedMessage>([this](const BE::ProjectActivatedMessage& m) { projects.push_back(m.GetProject()); });
        qelcore::messaging::AddRawListener(BE::kBackendProjectActivationStationID, this);
    }
    ~ActivationListener() override { qelcore::messaging::RemoveRawListener(BE::kBackendProjectActivationStationID, this); }
    std::vector<BE::ProjectRef> projects;
};

TEST_F(ScriptingUtilityTest, ActiveProjectChangesReachTheBackEndOnTheUIThread) {
    ActivationListener listener;
    qelcore::messaging::testing::ClearBroadcastRecord();
    ts::utility::NotifyActiveProjectChanged(first);
    EXPECT_TRUE(listener.projects.empty());  // not before the UI thread runs
    qelcore::threads::testing::PumpMainThread();
    EXPECT_EQ(listener.projects, std::vector<BE::ProjectRef>{RefOf(first)});
    auto record = qelcore::messaging::testing::GetBroadcastRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].kind, qelcore::messaging::testing::BroadcastKind::kUIThread);
    EXPECT_EQ(record[0].id, qelcore::messaging::MessageID<BE::ProjectActivatedMessage>());
}

TEST_F(ScriptingUtilityTest, ActiveProjectChangesAreNotPostedWithoutTranslationSupport) {
    ActivationListener listener;
    qelcore::messaging::testing::ClearBroadcastRecord();
    tbcore::testing::SetKeldranProjectTranslationSupportAvailable(false);
    ts::utility::NotifyActiveProjectChanged(first);
    tbcore::testing::SetKeldranProjectTranslationSupportAvailable(true);
    ts::utility::NotifyActiveProjectChanged(nullptr);  // nothing to announce
    qelcore::threads::testing::PumpMainThread();
    EXPECT_TRUE(listener.projects.empty());
    EXPECT_TRUE(qelcore::messaging::testing::GetBroadcastRecord().empty());
}

}  // namespace

/*
 * Edits a project through its interfaces and checks both the resulting item tree and the messages
 * sent about it. A test makes a detached item with the factory, wraps it in a selection, gets an
 * action for it and hands that to the project's executor, which returns zero on success and a
 * negative code otherwise. ChangeRecorder listens on the root item's station, so it must exist
 * before the edits it is meant to count. The last test carries project settings through the
 * backend's preferences into a new project.
 */
#include <gtest/gtest.h>

#include <vector>

#include "be/Messages.h"
#include "qelcore/ClassRegistry.h"
#include "be/Project.h"
#include "be/model/ProjectModel.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"

namespace BE {
using qelcore::classref::Query;
}

namespace {

using BE::InterfaceRef;
using BE::IProjectItem;

/// Records the structure-change and rename messages of one project.
class ChangeRecorder : public qelcore::messaging::Listener {
public:
    // The handlers capture `this` and the listener is registered by address, so a recorder has to
    // stay where it was built until its destructor has run.
    explicit ChangeRecorder(const InterfaceRef<BE::IProject>& project)
        : station_(BE::Query<BE::INotification>(project->GetRootItem())->GetStation()) {
        On<BE::ProjectStructureChangedMessage>([this](const BE::ProjectStructureChangedMessage& m) {
            changes.push_back(m.GetChange());
            ++messages;
        });
        On<BE::ProjectItemsRenamedMessage>([this](const BE::ProjectItemsRenamedMessage& m) {
            renamed.push_back(m.GetItems());
            ++messages;
        });
        qelcore::messaging::AddRawListener(station_, this);
    }
    ~ChangeRecorder() override { qelcore::messaging::RemoveRawListener(station_, this); }

    // Indexed by structure change alone, so positions drift from `messages` after a rename: in the
    // action test the fifth message is `changes[3]`, because the fourth went to `renamed`.
    std::vector<BE::ProjectStructureChange> changes;
    std::vector<BE::ProjectItemList> renamed;
    int messages = 0;

private:
    qelcore::utility::ImmutableString station_;
};


InterfaceRef<BE::IProjectItemSelection> Select(std::initializer_list<InterfaceRef<IProjectItem>> items) {
    auto selection = BE::CreateProjectItemSelection();
    for (const auto& item : items) selection->Add(item, true);
    return selection;
}

// The result is empty when the item is not a container, as with a file item, so test it before
// dereferencing.
InterfaceRef<BE::IProjectItemContainer> AsContainer(const InterfaceRef<IProjectItem>& item) {
    return BE::Query<BE::IProjectItemContainer>(item);
}

// Looks up the executor on each call and dereferences it unchecked, so the project must answer
// IExecutor at that moment. The action's output object is dropped; the returned code is what tests
// compare.
int32_t RunAction(const InterfaceRef<BE::IAction>& action, const InterfaceRef<BE::IProject>& project) {
    InterfaceRef<qelcore::classref::UnknownBase> out;
    return BE::Query<BE::IExecutor>(project)->Execute(action, out);
}

// Lists direct children in the container's order; with Sub inside Folder, the root still yields
// just Folder and a.wav.
std::vector<std::u16string> Names(const InterfaceRef<IProjectItem>& folder) {
    std::vector<std::u16string> names;
    for (const auto& item : AsContainer(folder)->GetItems()) names.push_back(item->GetName());
    return names;
}

class BackendModelTest : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function returning void, so the check sits here and not in a
    // constructor. If it fails, `project` is not dereferenced and googletest skips the test body.
    void SetUp() override {
        project = BE::GetBackend()->CreateProject(u"/tmp/model.sproj", {}, {}, {}, false);
        ASSERT_TRUE(project);
        root = project->GetRootItem();
    }

    /// Adds a detached item under `parent` through the add action.
    InterfaceRef<IProjectItem> Add(InterfaceRef<IProjectItem> item, const InterfaceRef<IProjectItem>& parent) {
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed add is recorded
        // and the test runs on.
        EXPECT_EQ(RunAction(project->CreateAddAction(Select({item}), AsContainer(parent), true), project), 0);
        return item;
    }

    InterfaceRef<BE::IProject> project;
    InterfaceRef<IProjectItem> root;
};

TEST_F(BackendModelTest, ObjectsAnswerOnlyTheirOwnInterfaces) {
    auto folder = BE::ProjectItemFactory::CreateBinProjectItem(u"Folder");
    auto file = BE::ProjectItemFactory::CreateFileProjectItem(u"a.wav", u"/media/a.wav");
    EXPECT_EQ(root->GetType(), BE::kProjectItemType_Root);
    EXPECT_TRUE(AsContainer(root));
    EXPECT_TRUE(AsContainer(folder));
    EXPECT_FALSE(AsContainer(file));
    EXPECT_FALSE(BE::Query<BE::IFileProjectItem>(folder));
    EXPECT_EQ(BE::Query<BE::IFileProjectItem>(file)->GetPath(), u"/media/a.wav");
    EXPECT_FALSE(BE::Query<BE::IClipProjectItem>(file));
    EXPECT_TRUE(BE::Query<BE::IExecutor>(project));
    EXPECT_TRUE(BE::Query<BE::IProperties>(project));
    EXPECT_FALSE(BE::Query<BE::ISequence>(project));
    // Detached items have no project until added.
    EXPECT_FALSE(BE::Query<BE::INode>(file)->GetProject());
    Add(file, root);
    EXPECT_EQ(BE::Query<BE::INode>(file)->GetProject(), project);
    EXPECT_NE(BE::Query<BE::INode>(file)->GetNodeID(), BE::Query<BE::INode>(root)->GetNodeID());
}

// The steps build on one another and share one recorder. Asserting the running total before
// indexing stops the test at a lost message instead of reading past the end.
TEST_F(BackendModelTest, EachActionChangesTheModelAndSendsOneMessage) {
    ChangeRecorder recorder(project);
    auto folder = Add(BE::ProjectItemFactory::CreateBinProjectItem(u"Folder"), root);
    auto file = Add(BE::ProjectItemFactory::CreateFileProjectItem(u"a.wav", u"/a.wav"), root);
    ASSERT_EQ(recorder.messages, 2);
    ASSERT_EQ(recorder.changes[0].added.size(), 1u);
    EXPECT_EQ(recorder.changes[0].added.begin()->first, folder);
    // Each entry maps an item to its old and new parent. An add has no old parent, so the first
    // half is empty here; the later move gives (root, folder), and the removal has root as old
    // parent.
    EXPECT_FALSE(recorder.changes[0].added.begin()->second.first);
    EXPECT_EQ(recorder.changes[0].added.begin()->second.second, root);
    EXPECT_EQ(Names(root), (std::vector<std::u16string>{u"Folder", u"a.wav"}));
    EXPECT_TRUE(project->IsDirty());

    ASSERT_EQ(RunAction(project->CreateMoveAction(Select({file}), AsContainer(folder)), project), 0);
    ASSERT_EQ(recorder.messages, 3);
    // This reference points into `changes`, which may reallocate when another structure message is
    // stored, so its last use must come before the next add, move or removal.
    const auto& moved = recorder.changes[2].moved;
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.begin()->second, std::make_pair(root, folder));
    EXPECT_EQ(file->GetParent(), folder);

    ASSERT_EQ(RunAction(BE::Query<BE::IProjectItemActions>(file)->CreateRenameAction(u"b.wav"), project), 0);
    ASSERT_EQ(recorder.messages, 4);
    ASSERT_EQ(recorder.renamed.size(), 1u);
    EXPECT_EQ(recorder.renamed[0], BE::ProjectItemList{file});
    EXPECT_EQ(file->GetName(), u"b.wav");

    // Removing the folder lists the folder alone and keeps its subtree below it.
    ASSERT_EQ(RunAction(project->CreateRemoveAction(Select({folder, file})), project), 0);
    ASSERT_EQ(recorder.messages, 5);
    const auto& removed = recorder.changes[3].removed;
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.begin()->first, folder);
    EXPECT_EQ(removed.begin()->second.first, root);
    EXPECT_TRUE(AsContainer(root)->IsEmpty());
    EXPECT_EQ(file->GetParent(), folder);
    EXPECT_EQ(Names(folder), std::vector<std::u16string>{u"b.wav"});
    // The file keeps its parent but loses its project, so a non-empty parent does not show that an
    // item is still in a project.
    EXPECT_FALSE(BE::Query<BE::INode>(file)->GetProject());
}

TEST_F(BackendModelTest, RefusedEditsChangeNothingAndSendNothing) {
    auto folder = Add(BE::ProjectItemFactory::CreateBinProjectItem(u"Folder"), root);
    auto sub = Add(BE::ProjectItemFactory::CreateBinProjectItem(u"Sub"), folder);
    auto file = Add(BE::ProjectItemFactory::CreateFileProjectItem(u"a.wav", u"/a.wav"), root);
    auto other = BE::GetBackend()->CreateProject(u"/tmp/other.sproj", {}, {}, {}, false);
    auto foreign = BE::ProjectItemFactory::CreateBinProjectItem(u"Foreign");
    // The foreign item must belong to the other project, not merely be detached, or the checks
    // below would test a different refusal.
    ASSERT_EQ(RunAction(other->CreateAddAction(Select({foreign}), AsContainer(other->GetRootItem()), true), other), 0);
    ChangeRecorder recorder(project);
    int32_t reason = 0;

    EXPECT_FALSE(project->CanAdd(Select({file}), AsContainer(root), reason)) << "already owned";
    EXPECT_FALSE(project->CanAdd(Select({BE::ProjectItemFactory::CreateBinProjectItem(u"x")}),
                                 AsContainer(file), reason)) << "not a container";
    // `sub` is a child of `folder`, so this move would make the folder its own descendant and cut
    // both off from the root.
    EXPECT_FALSE(project->CanMove(Select({folder}), AsContainer(sub), reason)) << "into itself";
    EXPECT_FALSE(project->CanMove(Select({foreign}), AsContainer(folder), reason)) << "foreign item";
    EXPECT_FALSE(project->CanRemove(Select({root}), reason)) << "root";
    EXPECT_FALSE(project->CanRemove(Select({foreign}), reason)) << "foreign item";
    EXPECT_FALSE(BE::Query<BE::IProjectItemActions>(file)->CanRename(u"Folder")) << "clashing name";
    // An empty name yields no action at all, so a caller must test the reference before running
    // it.
    EXPECT_FALSE(BE::Query<BE::IProjectItemActions>(file)->CreateRenameAction(u""));

    EXPECT_LT(RunAction(project->CreateMoveAction(Select({folder}), AsContainer(sub)), project), 0);
    EXPECT_LT(RunAction(project->CreateRemoveAction(Select({root})), project), 0);
    EXPECT_EQ(recorder.messages, 0);
    EXPECT_EQ(sub->GetParent(), folder);
    EXPECT_EQ(Names(root), (std::vector<std::u16string>{u"Folder", u"a.wav"}));
}

TEST_F(BackendModelTest, FailureControlsFailActionsWithoutChange) {
    ChangeRecorder recorder(project);
    auto file = BE::ProjectItemFactory::CreateFileProjectItem(u"a.wav", u"/a.wav");
    // The set code comes back unchanged from the add, and the item stays detached, which is why
    // the same `file` can be added further down.
    BE::testing::SetActionResult("BE.AddItems", qelcore::codes::kGeneralFailure);
    EXPECT_EQ(RunAction(project->CreateAddAction(Select({file}), AsContainer(root), true), project), qelcore::codes::kGeneralFailure);
    EXPECT_TRUE(AsContainer(root)->IsEmpty());
    BE::testing::ResetExecutorControls();

    // The count starts after the reset: the add of `file` is number one and succeeds, the add of
    // `bin` is number two and returns -5.
    BE::testing::FailNthAction(2, -5);
    auto bin = BE::ProjectItemFactory::CreateBinProjectItem(u"Bin");
    EXPECT_EQ(RunAction(project->CreateAddAction(Select({file}), AsContainer(root), true), project), 0);
    EXPECT_EQ(RunAction(project->CreateAddAction(Select({bin}), AsContainer(root), true), project), -5);
    EXPECT_EQ(recorder.messages, 1);
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), 2);

    BE::testing::SetExecutorMissing(true);
    EXPECT_FALSE(BE::Query<BE::IExecutor>(project));
    EXPECT_TRUE(BE::Query<BE::IProperties>(project));
}

TEST_F(BackendModelTest, CompoundActionRunsInOrderAndStopsAtTheFirstFailure) {
    ChangeRecorder recorder(project);
    auto a = BE::ProjectItemFactory::CreateBinProjectItem(u"A");
    auto b = BE::ProjectItemFactory::CreateBinProjectItem(u"B");
    auto compound = BE::CreateCompoundAction();
    ASSERT_TRUE(compound);
    compound->AddAction(project->CreateAddAction(Select({a}), AsContainer(root), true));
    // `a` is still detached when this action is created. It joins the project when the first
    // action runs, so these two must stay in this order.
    compound->AddAction(project->CreateAddAction(Select({b}), AsContainer(a), true));
    compound->AddAction(project->CreateRemoveAction(Select({root})));  // refused
    compound->AddAction(BE::Query<BE::IProjectItemActions>(a)->CreateRenameAction(u"Never"));
    EXPECT_LT(RunAction(BE::Query<BE::IAction>(compound), project), 0);
    // What ran before the failure stays and is reported once.
    EXPECT_EQ(recorder.messages, 1);
    ASSERT_EQ(recorder.changes.size(), 1u);
    // Both adds share one message because the compound runs as a single action: `added` holds A
    // and B, although the run ended with a negative code.
    EXPECT_EQ(recorder.changes[0].added.size(), 2u);
    EXPECT_EQ(a->GetName(), u"A");
    EXPECT_EQ(Names(a), std::vector<std::u16string>{u"B"});
}

TEST_F(BackendModelTest, ExecuteHoldsTheRecursiveUpgradeLockWhileListenersEditAgain) {
    auto& lock = BE::GetBackendUpgradeLock();
    auto folder = Add(BE::ProjectItemFactory::CreateBinProjectItem(u"Folder"), root);
    // A listener that edits again from inside the delivery (as project models do).
    struct Reentrant : qelcore::messaging::Listener {
        std::function<void()> onChange;
        int depthSeen = 0;
    } listener;
    auto second = BE::ProjectItemFactory::CreateBinProjectItem(u"Second");
    // Stops the recursion. The nested add sends a structure message to this same listener, so
    // without the flag being set before that add, each delivery would start another.
    bool once = false;
    listener.On<BE::ProjectStructureChangedMessage>([&](const BE::ProjectStructureChangedMessage&) {
        // Read before the early return so that the nested delivery is measured too: the outer add
        // delivers at depth 1, the inner one at depth 2.
        listener.depthSeen = std::max(listener.depthSeen, lock.GetDepth());
        if (once) return;
        once = true;
        EXPECT_TRUE(lock.IsHeldByCurrentThread());
        EXPECT_EQ(RunAction(project->CreateAddAction(Select({second}), AsContainer(folder), true), project), 0);
    });
    const auto station = BE::Query<BE::INotification>(root)->GetStation();
    qelcore::messaging::AddRawListener(station, &listener);
    Add(BE::ProjectItemFactory::CreateBinProjectItem(u"First"), root);
    qelcore::messaging::RemoveRawListener(station, &listener);
    EXPECT_EQ(listener.depthSeen, 2);
    EXPECT_EQ(lock.GetDepth(), 0);
    EXPECT_EQ(second->GetParent(), folder);
}

}  // namespace

namespace {

TEST(BackendPreferences, DefaultProjectSettingsObjectSeedsNewProjects) {
    auto prefs = BE::Query<BE::IProperties>(BE::GetBackend());
    ASSERT_TRUE(prefs);
    InterfaceRef<qelcore::classref::UnknownBase> object;
    EXPECT_FALSE(prefs->ReadObject(BE::kPrefsDefaultProjectSettings, object));

    auto settings = qelcore::classref::CreateInstance<BE::IProjectSettings>(BE::ids::kProjectSettingsClassID);
    ASSERT_TRUE(settings);
    settings->SetTimeDisplay(qelmediatypes::kTimeDisplay_30Timecode);
    settings->GetVideoSettings()->SetFrameRate(qelmediatypes::TickTime(8475667200));
    auto copy = settings;
    ASSERT_EQ(prefs->WriteObject(BE::kPrefsDefaultProjectSettings,
                                 InterfaceRef<qelcore::classref::UnknownBase>::FromObject(std::move(copy))), 0);
    ASSERT_TRUE(prefs->ReadObject(BE::kPrefsDefaultProjectSettings, object));
    auto stored = InterfaceRef<BE::IProjectSettings>::QueryFrom(std::move(object));
    ASSERT_TRUE(stored);

    auto project = BE::GetBackend()->CreateProject(u"/tmp/p.sproj", stored, {}, {}, false);
    auto own = project->GetProjectSettings();
    EXPECT_EQ(own->GetTimeDisplay(), qelmediatypes::kTimeDisplay_30Timecode);
    EXPECT_EQ(own->GetVideoSettings()->GetFrameRate().GetTicks(), 8475667200);
    EXPECT_NE(own, stored) << "a project keeps its own copy";
    // The root takes its name from the file name without directory and extension: /tmp/p.sproj
    // gives p.
    EXPECT_EQ(project->GetRootItem()->GetName(), u"p");
}

}  // namespace

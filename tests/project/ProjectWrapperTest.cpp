/*
 * Checks the project wrapper, which runs the application's edits as back end actions and learns of
 * their outcome from the back end's messages. From those it updates the item wrappers it holds and
 * calls its signals. The fixture connects recorders to the four signals, builds a small tree and
 * clears the records, so that a test sees just the edit it makes. Edits can also bypass the
 * wrapper, through the project's executor or a hand-made message, and are followed on the same
 * path. Fault controls and the broadcast record are global, so tests with several cases reset what
 * they touch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <tbs/project/BEProjectWrapper.h>

#include "be/Messages.h"
#include "be/ProjectLoad.h"
#include "be/model/ProjectModel.h"
#include "frame/StaticConstants.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Threads.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using qelcore::classref::Query;
using tbs::project::BEProjectWrapper;
using ItemPtr = BEProjectWrapper::ItemPtr;
using ItemVector = BEProjectWrapper::ItemVector;
using ChangeMap = BEProjectWrapper::ChangeMap;
namespace factory = tbs::project::projectitemwrapperfactory;
namespace messaging = qelcore::messaging;

// A null item reads as "-", which is how a missing parent shows in the lines of Describe.
std::string Name(const ItemPtr& item) { return item ? qelcore::string::UTF16to8(item->GetName()) : "-"; }

/// "item:first|second" per entry, sorted.
std::vector<std::string> Describe(const ChangeMap& changes) {
    std::vector<std::string> lines;
    for (const auto& [item, parents] : changes)
        lines.push_back(Name(item) + ":" + Name(parents.firstParent) + "|" + Name(parents.secondParent));
    // The map is keyed by wrappers, so its own order need not follow the names; sorting makes the
    // lines comparable with fixed text.
    std::sort(lines.begin(), lines.end());
    return lines;
}

/// The tree below `item` as the wrapper hands it out: "Show(Music(drums) notes)".
std::string Tree(const BEProjectWrapper& project, const ItemPtr& item) {
    std::string text = Name(item);
    auto children = project.GetProjectWrapperChildren(item);
    // An empty folder gets no brackets and so reads like a file, as Empty does in the expected
    // trees.
    if (children.empty()) return text;
    text += "(";
    for (size_t i = 0; i < children.size(); ++i) text += (i ? " " : "") + Tree(project, children[i]);
    return text + ")";
}

// Counts over the whole record. A test that repeats its steps has to clear the record or allow for
// earlier entries.
size_t Broadcasts(messaging::MessageIdentifier id, messaging::testing::BroadcastKind kind) {
    size_t n = 0;
    for (const auto& entry : messaging::testing::GetBroadcastRecord())
        if (entry.id == id && entry.kind == kind) ++n;
    return n;
}

// Counts messages sent to the UI thread. They are in the record as soon as they are sent, so the
// tests count them without pumping the main thread.
template <typename M>
size_t Posted() {
    return Broadcasts(messaging::MessageID<M>(), messaging::testing::BroadcastKind::kUIThread);
}

size_t Warnings() {
    return Broadcasts(messaging::MessageID<BE::OverrideReadOnlyPropertyWarningMessage>(),
                      messaging::testing::BroadcastKind::kAsync);
}

class ProjectWrapperTest : public ::testing::Test {
public:
    void SetUp() override {
        path = PathOf("Show.sproj");
        project = new BEProjectWrapper(path);
        Listen(*project);
    }
    // Members are destroyed in reverse order, so the recording vectors would go before the
    // project. Destroying the wrapper closes its project, and the slots must still have somewhere
    // to write if that calls them.
    void TearDown() override { project.reset(); }

    UTF16String PathOf(const char* name) const { return temp.WidePath(name); }

    // The slots belong to the wrapper, so the one that needs it captures a plain reference; a
    // counted pointer would make the wrapper keep itself alive. They write into the fixture's
    // vectors, whichever wrapper they are connected to.
    void Listen(BEProjectWrapper& wrapper) {
        wrapper.ConnectProjectItemsAdded([this](const ChangeMap& m) { added.push_back(m); });
        wrapper.ConnectProjectItemsRemoved([this, &wrapper](const ChangeMap& m) {
            removed.push_back(m);
            // The removed items' wrappers are still held while the slots run.
            auto held = wrapper.GetProjectItemWrapperVector();
            for (const auto& entry : m) EXPECT_NE(std::find(held.begin(), held.end(), entry.first), held.end());
        });
        wrapper.ConnectProjectItemsMoved([this](const ChangeMap& m) { moved.push_back(m); });
        wrapper.ConnectProjectDirtyStateChanged([this](bool dirty) { dirtyStates.push_back(dirty); });
    }
    // Clears the recorded signals only. The global broadcast record keeps its entries.
    void ClearRecord() {
        added.clear();
        removed.clear();
        moved.clear();
        dirtyStates.clear();
    }

    // A null parent puts the item into the root. The item is noted under its name, so a second one
    // with the same name replaces the first in the map. The map also holds a reference, which
    // keeps a wrapper alive after its item has been removed.
    ItemPtr Add(ItemPtr item, const ItemPtr& parent) {
        project->AddProjectItems({item}, parent);
        named[Name(item)] = item;
        return item;
    }
    ItemPtr Folder(const char16_t* name, const ItemPtr& parent = nullptr) {
        return Add(factory::CreateContainerProjectItemWrapper(name), parent);
    }
    // Give the name without folder or extension: u"drums" becomes /media/drums.wav, whose wrapper
    // is named drums again.
    ItemPtr File(const std::u16string& name, const ItemPtr& parent = nullptr) {
        return Add(factory::CreateFileProjectItemWrapper(u"/media/" + name + u".wav"), parent);
    }

    /// Show(Music(drums Loops(loop1)) notes Empty)
    void BuildTree() {
        ASSERT_TRUE(project->CreateProject());
        // Children stay in the order in which they are added. Other tests rely on this when they
        // take the root's child at index 1 as notes.
        auto music = Folder(u"Music");
        File(u"drums", music);
        File(u"loop1", Folder(u"Loops", music));
        File(u"notes");
        Folder(u"Empty");
        ASSERT_EQ(Tree(*project, project->GetRootProjectItemWrapper()), "Show(Music(drums Loops(loop1)) notes Empty)");
        ClearRecord();
    }

    // Compares wrapper pointers, so another wrapper for the same back end item would not count as
    // held.
    bool Held(const ItemPtr& item) const {
        auto held = project->GetProjectItemWrapperVector();
        return std::find(held.begin(), held.end(), item) != held.end();
    }

    // Read from the handle each time, because creating, opening and closing change the project
    // behind the same wrapper.
    InterfaceRef<BE::IProject> BEProject() const { return project->GetProjectHandle()->project; }
    // The reference points into the wrapper's handle, so the wrapper must outlive its use.
    static const InterfaceRef<BE::IProjectItem>& Ref(const ItemPtr& item) { return item->GetBEProjectItemHandle()->item; }

    /// An edit of the back end made by someone other than the project wrapper.
    int32_t Others(const InterfaceRef<BE::IAction>& action) {
        InterfaceRef<qelcore::classref::UnknownBase> out;
        // Runs on the project's own executor and bypasses the project wrapper, which then hears of
        // the edit through the back end's message alone.
        return Query<BE::IExecutor>(BEProject())->Execute(action, out);
    }
    static InterfaceRef<BE::IProjectItemSelection> Select(const InterfaceRef<BE::IProjectItem>& item) {
        auto selection = BE::CreateProjectItemSelection();
        selection->Add(item, true);
        return selection;
    }
    int32_t OthersAdd(const InterfaceRef<BE::IProjectItem>& item, const InterfaceRef<BE::IProjectItem>& folder) {
        return Others(BEProject()->CreateAddAction(Select(item), Query<BE::IProjectItemContainer>(folder), true));
    }

    // The store of the project itself, not of an item. The active item's id is kept here.
    InterfaceRef<BE::IProperties> Store() const { return Query<BE::IProperties>(BEProject()); }
    // Structure messages of a project go out on its root item's station, and the wrapper listens
    // there. The listener count of this station therefore tells whether the wrapper is connected.
    messaging::Station RootStation() const {
        return Query<BE::INotification>(BEProject()->GetRootItem())->GetStation();
    }

    tbs::testsupport::TempDir temp;
    UTF16String path;
    boost::intrusive_ptr<BEProjectWrapper> project;
    std::map<std::string, ItemPtr> named;
    std::vector<ChangeMap> added, removed, moved;
    std::vector<bool> dirtyStates;
};

using Lines = std::vector<std::string>;

// Joins the calls in the order they came, sorted only within each call. How many calls there were
// is lost, so tests that care must check it separately.
Lines Flatten(const std::vector<ChangeMap>& calls) {
    Lines lines;
    for (const auto& call : calls)
        for (const auto& line : Describe(call)) lines.push_back(line);
    return lines;
}

TEST_F(ProjectWrapperTest, ChangesGiveSignalsAndWrappersFromTheBackEndsMessages) {
    struct Case {
        const char* name;
        std::function<void(ProjectWrapperTest&)> act;
        Lines added, removed, moved;
        // Change in the number of wrappers held. An item added by someone else gets no wrapper at
        // that moment, so those cases expect 0.
        int heldDelta;
        // The dirty signal comes once per structure message, even when the flag was already set.
        // Two separate adds by someone else thus give two.
        size_t dirtyMessages = 1;
    };
    // Looks the item up when the case runs. The tree is rebuilt for each case, so the wrappers do
    // not exist yet while the table is being made.
    auto n = [](ProjectWrapperTest& t, const char* name) { return t.named.at(name); };
    // Lines read item, first parent, second parent. An added item has no first parent, a removed
    // one no second, and a moved one has the old and then the new.
    const std::vector<Case> cases = {
        {"add a file to the root", [](auto& t) { t.File(u"voice"); }, {"voice:-|Show"}, {}, {}, +1},
        {"add a folder and a file to a folder in one call",
         [n](auto& t) {
             t.project->AddProjectItems({factory::CreateContainerProjectItemWrapper(u"Fx"),
                                         factory::CreateFileProjectItemWrapper(u"/media/hit.wav")},
                                        n(t, "Music"));
         },
         {"Fx:-|Music", "hit:-|Music"}, {}, {}, +2},
        {"move a file into a folder", [n](auto& t) { t.project->MoveProjectItems({n(t, "notes")}, n(t, "Empty")); },
         {}, {}, {"notes:Show|Empty"}, 0},
        {"move a folder with its children",
         [n](auto& t) { t.project->MoveProjectItems({n(t, "Music")}, n(t, "Empty")); }, {}, {}, {"Music:Show|Empty"}, 0},
        {"move with no parent goes to the root",
         [n](auto& t) { t.project->MoveProjectItems({n(t, "loop1")}, nullptr); }, {}, {}, {"loop1:Loops|Show"}, 0},
        {"move skips the item refused (a folder into its own subfolder)",
         [n](auto& t) { t.project->MoveProjectItems({n(t, "Music"), n(t, "notes")}, n(t, "Loops")); }, {}, {},
         {"notes:Show|Loops"}, 0},
        {"remove a file", [n](auto& t) { t.project->RemoveProjectItems({n(t, "notes")}); }, {}, {"notes:Show|-"}, {},
         -1},
        {"remove a folder with its subtree", [n](auto& t) { t.project->RemoveProjectItems({n(t, "Music")}); }, {},
         {"Loops:Music|-", "Music:Show|-", "drums:Music|-", "loop1:Loops|-"}, {}, -4},
        {"remove a folder and an item inside it reports the item once",
         [n](auto& t) { t.project->RemoveProjectItems({n(t, "drums"), n(t, "Music")}); }, {},
         {"Loops:Music|-", "Music:Show|-", "drums:Music|-", "loop1:Loops|-"}, {}, -4},
        {"a message listing a removed folder and an item inside it reports the item once",
         [n](auto& t) {
             // Our back end lists the folder alone; another may name the item inside too.
             auto music = BE::model::ImplOf<BE::model::ProjectItemImpl>(Ref(n(t, "Music")));
             // Takes the folder out of the model by hand, because a remove action would send a
             // message of its own. The dirty flag is set by hand for the same reason.
             music->GetParentImpl()->RemoveChild(*music);
             music->SetProjectRecursive(nullptr);
             BE::model::ImplOf<BE::model::ProjectImpl>(t.BEProject())->SetDirty(true, false);
             BE::ProjectStructureChange change;
             change.removed[Ref(n(t, "Music"))] = {t.BEProject()->GetRootItem(), {}};
             // drums is now named twice, by its own entry and as part of the subtree of Music.
             // Four items must be reported and let go, not five.
             change.removed[Ref(n(t, "drums"))] = {Ref(n(t, "Music")), {}};
             messaging::BroadcastMessage(t.RootStation(), BE::ProjectStructureChangedMessage(
                                                              std::make_shared<const BE::ProjectStructureChange>(change)));
         },
         {}, {"Loops:Music|-", "Music:Show|-", "drums:Music|-", "loop1:Loops|-"}, {}, -4},
        {"rename", [n](auto& t) { EXPECT_TRUE(n(t, "notes")->SetName(u"memo")); }, {}, {}, {}, 0},
        {"someone else adds a folder and then a file into it",
         [](auto& t) {
             // The new folder has no wrapper, so the second add names a parent unknown to the
             // project wrapper. It must get through that without a signal for the items.
             auto folder = BE::ProjectItemFactory::CreateBinProjectItem(u"Ext");
             EXPECT_EQ(t.OthersAdd(folder, t.BEProject()->GetRootItem()), 0);
             EXPECT_EQ(t.OthersAdd(BE::ProjectItemFactory::CreateFileProjectItem(u"/media/x.wav"), folder), 0);
         },
         {}, {}, {}, 0, 2},
        {"someone else adds a file into a wrapped folder",
         [n](auto& t) { t.OthersAdd(BE::ProjectItemFactory::CreateFileProjectItem(u"/media/y.wav"), Ref(n(t, "Music"))); },
         {}, {}, {}, 0},
        {"someone else removes a wrapped file",
         [n](auto& t) { t.Others(t.BEProject()->CreateRemoveAction(Select(Ref(n(t, "drums"))))); }, {},
         {"drums:Music|-"}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The edits change the tree, so each case gets a new project. The assignment lets go of
        // the former wrapper, which closes its project; BuildTree clears the records after that.
        project = new BEProjectWrapper(path);
        Listen(*project);
        BuildTree();
        const auto before = project->GetProjectItemWrapperVector().size();
        c.act(*this);
        EXPECT_EQ(Flatten(added), c.added);
        EXPECT_EQ(Flatten(removed), c.removed);
        EXPECT_EQ(Flatten(moved), c.moved);
        EXPECT_LE(added.size() + removed.size() + moved.size(), 1u);  // one call per signal and change
        // Both sizes are made signed first. Removing four of seven would otherwise wrap around to
        // a huge number instead of giving -4.
        EXPECT_EQ(static_cast<int>(project->GetProjectItemWrapperVector().size()) - static_cast<int>(before), c.heldDelta);
        EXPECT_EQ(dirtyStates, std::vector<bool>(c.dirtyMessages, true));
        EXPECT_TRUE(project->GetIsProjectDirty());
        // During the slots the removed wrappers are still held, which Listen checks. Here, after
        // the signal, they must be gone.
        for (const auto& call : removed)
            for (const auto& entry : call) EXPECT_FALSE(Held(entry.first)) << Name(entry.first);
        for (const auto& call : added)
            for (const auto& entry : call) EXPECT_TRUE(Held(entry.first)) << Name(entry.first);
        // The names still point at wrappers of this case's project, and the next case must not
        // find them.
        named.clear();
        ClearRecord();
    }
}

TEST_F(ProjectWrapperTest, AddedItemsAreReportedWithTheApplicationsOwnWrappers) {
    ASSERT_TRUE(project->CreateProject());
    auto folder = Folder(u"Music");
    ASSERT_EQ(added.size(), 1u);
    // The very wrapper that was handed in must come back, not a new one for the same back end
    // item. The application can then compare items by pointer.
    EXPECT_EQ(added[0].begin()->first, folder);
    EXPECT_EQ(added[0].begin()->second.secondParent, project->GetRootProjectItemWrapper());
    EXPECT_EQ(project->GetProjectWrapperChildren(project->GetRootProjectItemWrapper()), ItemVector{folder});
    EXPECT_EQ(project->GetProjectWrapperParent(folder), project->GetRootProjectItemWrapper());
    EXPECT_FALSE(project->CanAddProjectItem(folder, nullptr));  // ours already
}

TEST_F(ProjectWrapperTest, ConnectionsEndTheirSlots) {
    ASSERT_TRUE(project->CreateProject());
    int calls = 0;
    auto count = [&](const ChangeMap&) { ++calls; };
    std::vector<boost::signals2::connection> connections = {
        project->ConnectProjectItemsAdded(count), project->ConnectProjectItemsMoved(count),
        project->ConnectProjectItemsRemoved(count), project->ConnectProjectDirtyStateChanged([&](bool) { ++calls; })};
    auto edit = [&] {
        auto folder = Folder(u"F");
        auto file = File(u"a");
        project->MoveProjectItems({file}, folder);
        // The file was moved into the folder just before and goes with it, in the same single
        // signal.
        project->RemoveProjectItems({folder});
    };
    edit();
    EXPECT_EQ(calls, 8);  // added twice, moved, removed, and dirty after each of the four
    for (auto& connection : connections) {
        EXPECT_TRUE(connection.connected());
        connection.disconnect();
    }
    calls = 0;
    edit();
    EXPECT_EQ(calls, 0);
}

TEST_F(ProjectWrapperTest, CreateQueryAndClose) {
    auto loose = factory::CreateFileProjectItemWrapper(u"/media/a.wav");
    EXPECT_FALSE(project->CanAddProjectItem(loose, nullptr));
    project->AddProjectItems({loose}, nullptr);  // no project: nothing runs, nothing is kept
    EXPECT_TRUE(project->GetProjectItemWrapperVector().empty());
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), 0);

    ASSERT_TRUE(project->CreateProject());
    auto root = project->GetRootProjectItemWrapper();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), u"Show");
    EXPECT_EQ(root->GetType(), tbs::project::kBEProjectItemWrapperType_Container);
    EXPECT_EQ(project->GetProjectGuid(), BEProject()->GetGUID());
    EXPECT_FALSE(project->GetIsProjectDirty());
    // A newly created project is announced with the same message as an opened one.
    EXPECT_EQ(Posted<BE::ProjectOpenedMessage>(), 1u);
    const auto station = RootStation();
    // One listener shows that the wrapper has connected itself to this project's station. It must
    // be gone again after the close.
    EXPECT_EQ(messaging::testing::GetListenerCount(station), 1u);

    auto file = File(u"a");
    // A file has no children and so counts as empty; asking about it is allowed.
    EXPECT_TRUE(project->FolderIsEmpty(file));
    EXPECT_TRUE(project->GetProjectWrapperChildren(file).empty());
    EXPECT_FALSE(project->FolderIsEmpty(root));
    EXPECT_EQ(project->GetProjectWrapperParent(root), nullptr);
    EXPECT_FALSE(project->CanMoveProjectItems({file}, nullptr));  // no root in place of a null parent here
    EXPECT_FALSE(project->CanMoveProjectItems({}, root));
    EXPECT_TRUE(project->CanRemoveProjectItems({file}));
    EXPECT_FALSE(project->CanRemoveProjectItems({root}));
    // The root has a wrapper too, so one file makes two.
    EXPECT_EQ(project->GetProjectItemWrapperVector().size(), 2u);

    project->CloseProject();
    EXPECT_EQ(Posted<BE::ProjectClosedMessage>(), 1u);
    EXPECT_EQ(messaging::testing::GetListenerCount(station), 0u);
    EXPECT_EQ(project->GetRootProjectItemWrapper(), nullptr);
    EXPECT_TRUE(project->GetProjectItemWrapperVector().empty());
    EXPECT_EQ(file->GetName(), u"a");  // a wrapper someone holds stays usable
    try {
        // Without a project the root is null and the item list is empty, but the dirty state has
        // no such neutral answer and throws.
        project->GetIsProjectDirty();
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_EQ(e.TypeName(), "BE::IProject");
    }
    // A second close finds no project and sends nothing, so the count stays at 1.
    project->CloseProject();
    EXPECT_EQ(Posted<BE::ProjectClosedMessage>(), 1u);
}

TEST_F(ProjectWrapperTest, NewProjectsStartFromTheDefaultSettingsPreference) {
    ASSERT_TRUE(project->CreateProject());
    EXPECT_EQ(BEProject()->GetProjectSettings()->GetTimeDisplay(), qelmediatypes::kTimeDisplay_25Timecode);

    auto settings = qelcore::classref::CreateInstance<BE::IProjectSettings>(BE::ids::kProjectSettingsClassID);
    settings->SetTimeDisplay(qelmediatypes::kTimeDisplay_30Timecode);
    // The settings go into the back end's own property store, not into a project. CreateProject
    // reads them when it makes a project, which is why a second one is created below.
    ASSERT_EQ(Query<BE::IProperties>(BE::GetBackend())
                  ->WriteObject(BE::kPrefsDefaultProjectSettings, InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
                                                                      InterfaceRef<BE::IProjectSettings>(settings))),
              0);
    ASSERT_TRUE(project->CreateProject());
    EXPECT_EQ(BEProject()->GetProjectSettings()->GetTimeDisplay(), qelmediatypes::kTimeDisplay_30Timecode);
}

TEST_F(ProjectWrapperTest, CreatingOnAnOpenWrapperClosesTheOldProjectFirst) {
    ASSERT_TRUE(project->CreateProject());
    // This reference keeps the old project alive after the wrapper has closed it, so that it can
    // still be changed at the end of the test.
    auto old = BEProject();
    const auto oldStation = RootStation();
    auto file = File(u"a");
    ASSERT_TRUE(project->CreateProject());
    EXPECT_NE(BEProject(), old);
    EXPECT_EQ(messaging::testing::GetListenerCount(oldStation), 0u);
    EXPECT_EQ(Posted<BE::ProjectClosedMessage>(), 1u);
    EXPECT_FALSE(Held(file));
    EXPECT_EQ(project->GetProjectItemWrapperVector(), ItemVector{project->GetRootProjectItemWrapper()});

    // The old project's changes reach no one.
    ClearRecord();
    InterfaceRef<qelcore::classref::UnknownBase> out;
    Query<BE::IExecutor>(old)->Execute(old->CreateRemoveAction(Select(Ref(file))), out);
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(dirtyStates.empty());
}

TEST_F(ProjectWrapperTest, DestroyingTheWrapperClosesItsProject) {
    ASSERT_TRUE(project->CreateProject());
    // Taken before the reset, as the project can no longer be reached through the wrapper
    // afterwards.
    const auto station = RootStation();
    project.reset();
    EXPECT_EQ(messaging::testing::GetListenerCount(station), 0u);
    EXPECT_EQ(Posted<BE::ProjectClosedMessage>(), 1u);
}

TEST_F(ProjectWrapperTest, ItemsTheBackEndDidNotTakeAreNotKept) {
    tbs::testsupport::ProjectBuilder other(PathOf("Other.sproj"));
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool acceptedKept;
    };
    // Being handed to AddProjectItems is not enough for a wrapper to be kept: the back end must
    // accept the item and the action must succeed. A refused item does not stop the others, while
    // a failed action or a missing executor keeps none.
    const std::vector<Case> cases = {
        {"an item of another project is refused, the rest added", [] {}, true},
        {"the add action fails", [] { BE::testing::SetActionResult("BE.AddItems", qelcore::codes::kGeneralFailure); },
         false},
        {"the project has no executor", [] { BE::testing::SetExecutorMissing(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(project->CreateProject());
        auto foreign = factory::CreateFileProjectItemWrapper(u"/media/f.wav");
        // Placing the back end item in the other project's tree gives it an owner, and that is why
        // this project refuses it.
        other.Impl()->GetRoot()->InsertChild(BE::model::ImplOf<BE::model::ProjectItemImpl>(Ref(foreign)));
        auto accepted = factory::CreateFileProjectItemWrapper(u"/media/a.wav");
        c.fault();
        project->AddProjectItems({foreign, accepted}, nullptr);
        // The fault is meant for the add alone. It is lifted here so that the question below
        // whether the item can be added meets a working back end.
        BE::testing::ResetExecutorControls();
        EXPECT_FALSE(Held(foreign));
        EXPECT_EQ(Held(accepted), c.acceptedKept);
        EXPECT_EQ(project->GetProjectWrapperChildren(project->GetRootProjectItemWrapper()).size(), c.acceptedKept ? 1u : 0u);
        EXPECT_EQ(project->CanAddProjectItem(accepted, nullptr), !c.acceptedKept);  // may be tried again
    }
}

TEST_F(ProjectWrapperTest, DirtyStateThroughEditSaveAndCopy) {
    ASSERT_TRUE(project->CreateProject());
    std::vector<float> fractions;
    auto progress = [&](float f, const UTF16String&) {
        fractions.push_back(f);
        return false;
    };

    File(u"a");
    EXPECT_EQ(dirtyStates, (std::vector<bool>{true}));
    EXPECT_TRUE(project->GetIsProjectDirty());

    EXPECT_TRUE(project->SaveProject(progress));
    EXPECT_EQ(dirtyStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(project->GetIsProjectDirty());
    EXPECT_TRUE(std::filesystem::exists(temp / "Show.sproj"));
    EXPECT_FALSE(fractions.empty());

    File(u"b");
    const auto copy = PathOf("Copy.sproj");
    // With true a copy is written: the project keeps its path, stays dirty and sends no signal.
    EXPECT_TRUE(project->SaveAsProject(copy, true, {}));
    EXPECT_TRUE(std::filesystem::exists(temp / "Copy.sproj"));
    EXPECT_EQ(project->GetProjectPath(), path);
    EXPECT_TRUE(project->GetIsProjectDirty());
    EXPECT_EQ(dirtyStates, (std::vector<bool>{true, false, true}));

    const auto renamed = PathOf("Renamed.sproj");
    // With false the project itself moves to the new path and is clean afterwards, which sends one
    // false.
    EXPECT_TRUE(project->SaveAsProject(renamed, false, {}));
    EXPECT_EQ(project->GetProjectPath(), renamed);
    EXPECT_FALSE(project->GetIsProjectDirty());
    EXPECT_EQ(dirtyStates, (std::vector<bool>{true, false, true, false}));

    File(u"c");
    BE::testing::SetSaveResult(qelcore::codes::kGeneralFailure);
    EXPECT_FALSE(project->SaveProject({}));
    EXPECT_FALSE(project->SaveAsProject(PathOf("Failed.sproj"), false, {}));
    EXPECT_EQ(project->GetProjectPath(), renamed);
    // Adding c gives one true and the two failed saves together one more. A failed save leaves the
    // project dirty and its path unchanged.
    EXPECT_EQ(dirtyStates, (std::vector<bool>{true, false, true, false, true, true}));

    project->CloseProject();
    EXPECT_FALSE(project->SaveProject(progress));
    EXPECT_FALSE(project->SaveAsProject(copy, true, progress));
}

TEST_F(ProjectWrapperTest, EditsWithoutAStructureMessageSignalEachChangeOfTheDirtyFlagOnce) {
    const BE::IProperties::Key key("T.Value");
    struct Case {
        const char* name;
        std::function<void(ProjectWrapperTest&)> prepare;  // before the save that cleans the project
        std::function<void(ProjectWrapperTest&)> edit;
    };
    auto none = [](auto&) {};
    // Structure changes signal on every message, but these edits signal only when the flag really
    // changes. Where an edit takes something away, the prepare step first puts it there.
    const std::vector<Case> cases = {
        {"a property write", none, [&](auto& t) { t.Store()->Write(key, BE::SerializeableValue<int32_t>(1), true); }},
        {"a property removal", [&](auto& t) { t.Store()->Write(key, BE::SerializeableValue<int32_t>(1), true); },
         [&](auto& t) { t.Store()->Remove(key); }},
        {"setting the active item", none, [](auto& t) { t.project->SetActiveProjectItem(t.named.at("notes")); }},
        {"clearing the active item", [](auto& t) { t.project->SetActiveProjectItem(t.named.at("notes")); },
         [](auto& t) { t.project->SetActiveProjectItem(nullptr); }},
        {"a file item's path", none,
         [](auto& t) { Query<BE::IFileProjectItem>(Ref(t.named.at("notes")))->SetPath(u"/media/memo.wav"); }},
        {"the time display", none,
         [](auto& t) { t.BEProject()->GetProjectSettings()->SetTimeDisplay(qelmediatypes::kTimeDisplay_30Timecode); }},
        {"the video frame rate", none,
         [](auto& t) { t.BEProject()->GetProjectSettings()->GetVideoSettings()->SetFrameRate(qelmediatypes::FrameRate(1000)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project = new BEProjectWrapper(path);
        Listen(*project);
        BuildTree();
        c.prepare(*this);
        // Cleans the project, as an edit of a dirty one would change no flag and send nothing. The
        // save's own false signal is cleared away with the rest.
        ASSERT_TRUE(project->SaveProject({}));
        ClearRecord();
        c.edit(*this);
        EXPECT_TRUE(project->GetIsProjectDirty());
        EXPECT_EQ(dirtyStates, (std::vector<bool>{true}));
        c.prepare(*this);  // the flag stays set: nothing more to tell
        c.edit(*this);
        EXPECT_EQ(dirtyStates, (std::vector<bool>{true}));
        ASSERT_TRUE(project->SaveProject({}));
        EXPECT_FALSE(project->GetIsProjectDirty());
        EXPECT_EQ(dirtyStates, (std::vector<bool>{true, false})) << "the save's own signal, once";
        named.clear();
    }
}

TEST_F(ProjectWrapperTest, TwoWrappersOfOneFileHearOnlyTheirOwnProject) {
    BuildTree();
    ASSERT_TRUE(project->SaveProject({}));
    // Two more projects are opened from the file that the fixture's wrapper still has open. Each
    // has its own objects, station and dirty flag.
    auto a = boost::intrusive_ptr<BEProjectWrapper>(new BEProjectWrapper(path));
    auto b = boost::intrusive_ptr<BEProjectWrapper>(new BEProjectWrapper(path));
    std::set<UTF16String> messages;
    UTF16String error;
    ASSERT_TRUE(a->OpenProject(messages, error, {}));
    ASSERT_TRUE(b->OpenProject(messages, error, {}));
    std::vector<bool> aStates, bStates;
    a->ConnectProjectDirtyStateChanged([&](bool dirty) { aStates.push_back(dirty); });
    b->ConnectProjectDirtyStateChanged([&](bool dirty) { bStates.push_back(dirty); });
    size_t bRemoved = 0;
    b->ConnectProjectItemsRemoved([&](const ChangeMap&) { ++bRemoved; });

    // The root's children are Music, notes and Empty, in that order.
    auto notes = a->GetProjectWrapperChildren(a->GetRootProjectItemWrapper())[1];
    ASSERT_EQ(Name(notes), "notes");
    a->RemoveProjectItems({notes});
    Query<BE::IProperties>(a->GetProjectHandle()->project)->Write(BE::IProperties::Key("T.Value"),
                                                                  BE::SerializeableValue<int32_t>(1), true);
    // The removal sets the flag and sends true. The property write then finds it set and adds
    // nothing, so one entry is expected.
    EXPECT_EQ(aStates, (std::vector<bool>{true}));
    EXPECT_TRUE(bStates.empty());
    EXPECT_EQ(bRemoved, 0u);
    EXPECT_FALSE(b->GetIsProjectDirty());
    EXPECT_EQ(Tree(*b, b->GetRootProjectItemWrapper()), "Show(Music(drums Loops(loop1)) notes Empty)");
    // Projects open at the same time from one file do not share item ids, so an id identifies an
    // item only within its own project.
    EXPECT_NE(notes->GetItemID(), b->GetProjectWrapperChildren(b->GetRootProjectItemWrapper())[1]->GetItemID());
}

TEST_F(ProjectWrapperTest, OpenRestoresTheTreeAndTheActiveItem) {
    BuildTree();
    project->SetActiveProjectItem(named.at("loop1"));
    ASSERT_TRUE(project->SaveProject({}));
    // Both values are copied now, because the project is closed before they are compared with the
    // reopened one.
    const int64_t loopId = named.at("loop1")->GetItemID();
    const auto guid = project->GetProjectGuid();
    // Closed first: a file whose nodes are still alive opens with fresh ids.
    project->CloseProject();
    // These wrappers hold back end items and would keep the old nodes alive, so they have to go as
    // well.
    named.clear();
    ClearRecord();
    qelcore::threads::testing::PumpMainThread();  // the posted opened and closed messages hold the project

    auto reopened = boost::intrusive_ptr<BEProjectWrapper>(new BEProjectWrapper(path));
    std::set<UTF16String> messages;
    UTF16String error = u"none";
    std::vector<float> fractions;
    BE::testing::SetOpenProgressSteps(3);
    ASSERT_TRUE(reopened->OpenProject(messages, error, [&](float f, const UTF16String&) {
        fractions.push_back(f);
        return false;
    }));
    EXPECT_EQ(Tree(*reopened, reopened->GetRootProjectItemWrapper()), "Show(Music(drums Loops(loop1)) notes Empty)");
    // The root and its six descendants: opening makes wrappers for the whole tree at once, unlike
    // a later add by someone else.
    EXPECT_EQ(reopened->GetProjectItemWrapperVector().size(), 7u);
    EXPECT_FALSE(reopened->GetIsProjectDirty());
    EXPECT_EQ(reopened->GetProjectGuid(), guid);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(error, u"none");
    EXPECT_FALSE(fractions.empty());
    // Opening runs through several phases, yet the fraction the application sees must never fall
    // back between them.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    auto active = reopened->GetActiveProjectItem();
    ASSERT_TRUE(active);
    EXPECT_EQ(Name(active), "loop1");
    // The active item is found by its stored id, so the reopened file must give the node the same
    // id as before.
    EXPECT_EQ(active->GetItemID(), loopId);
    EXPECT_EQ(reopened->GetProjectWrapperParent(active)->GetName(), u"Loops");

    // The reopened project follows its own changes.
    auto notes = reopened->GetProjectWrapperChildren(reopened->GetRootProjectItemWrapper())[1];
    Listen(*reopened);
    reopened->RemoveProjectItems({notes});
    EXPECT_EQ(Flatten(removed), Lines{"notes:Show|-"});
}

TEST_F(ProjectWrapperTest, FailedOpenLeavesTheWrapperWithoutProject) {
    tbs::testsupport::ProjectBuilder saved(path);
    saved.Folder(u"Music");
    ASSERT_EQ(saved.Project()->Save(path, true, {}, 1, 0), 0);
    struct Case {
        const char* name;
        std::function<void()> fault;
        BEProjectWrapper::Progress progress;
        UTF16String error = {};  // checked when given
    };
    // The file is saved once for all cases, so the case that deletes it has to come last. To
    // cancel, the back end must report some steps, or the function that answers true might not be
    // asked in time.
    const std::vector<Case> cases = {
        {"the back end fails", [] { BE::testing::SetOpenResult(qelcore::codes::kGeneralFailure); }, {}},
        {"the post-load work fails", [] { BE::testing::SetPostLoadThrows(true); }, {}},
        {"the back end answers no project", [] { BE::testing::SetOpenSucceedsWithoutProject(true); }, {}},
        {"the application cancels", [] { BE::testing::SetOpenProgressSteps(2); },
         [](float, const UTF16String&) { return true; }},
        {"the back end throws", [] { BE::testing::SetOpenThrows(true); }, {},
         u"Failed to open Keldran Pro Project (Error Code: Exception)"},
        {"the file is gone", [this] { std::filesystem::remove(temp / "Show.sproj"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an open project, to show that a failed open does not bring the old
        // one back.
        ASSERT_TRUE(project->CreateProject());
        const auto station = RootStation();
        c.fault();
        std::set<UTF16String> messages;
        UTF16String error;
        EXPECT_FALSE(project->OpenProject(messages, error, c.progress));
        EXPECT_FALSE(error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_TRUE(project->GetProjectHandle()->project.IsEmpty());
        EXPECT_EQ(project->GetRootProjectItemWrapper(), nullptr);
        EXPECT_TRUE(project->GetProjectItemWrapperVector().empty());
        EXPECT_EQ(messaging::testing::GetListenerCount(station), 0u);  // the old project was closed first
        EXPECT_EQ(Posted<BE::ProjectOpenedMessage>(), 1u);              // only the created one
        // Lifts the fault before the next case creates its project. The record is emptied too,
        // since the count of opened messages expects exactly one per case.
        BE::testing::ResetBackend();
        messaging::testing::ClearBroadcastRecord();
    }
}

TEST_F(ProjectWrapperTest, ActiveItemIsStoredInTheProjectAndClearedWithItsItem) {
    BuildTree();
    const auto& key = tbs::constants::kActiveProjectItemNodeIDKey;
    EXPECT_EQ(project->GetActiveProjectItem(), nullptr);

    project->SetActiveProjectItem(named.at("drums"));
    EXPECT_EQ(project->GetActiveProjectItem(), named.at("drums"));
    BE::SerializeableValue<int64_t> stored(0);
    ASSERT_TRUE(Store()->Read(key, stored));
    // The project's store holds the item's id as a 64-bit number, not its name or path, so
    // renaming cannot break the link.
    EXPECT_EQ(stored.GetValue(), named.at("drums")->GetItemID());

    project->SetActiveProjectItem(nullptr);
    EXPECT_FALSE(Store()->Has(key));
    EXPECT_EQ(project->GetActiveProjectItem(), nullptr);

    // Removing the folder of the active item clears it before the application hears of it.
    project->SetActiveProjectItem(named.at("loop1"));
    // Starts as true, so the check below also fails if the slot never runs.
    bool keptDuringSlot = true;
    project->ConnectProjectItemsRemoved([&](const ChangeMap&) { keptDuringSlot = Store()->Has(key); });
    // The active item loop1 lies two levels below Music. The clearing must therefore look at the
    // whole removed subtree, not just at the item named in the call.
    project->RemoveProjectItems({named.at("Music")});
    EXPECT_FALSE(keptDuringSlot);
    EXPECT_FALSE(Store()->Has(key));

    // Removing another item leaves it.
    project->SetActiveProjectItem(named.at("notes"));
    project->RemoveProjectItems({named.at("Empty")});
    EXPECT_EQ(project->GetActiveProjectItem(), named.at("notes"));

    // Two items carrying the stored id (a damaged project): neither is the active item.
    BE::model::ImplOf<BE::model::ProjectItemImpl>(Ref(File(u"twin")))
        ->SetNodeID(static_cast<uint64_t>(named.at("notes")->GetItemID()));
    // The stored id no longer points to one item, and picking either could be wrong, so the answer
    // is null.
    EXPECT_EQ(project->GetActiveProjectItem(), nullptr);
}

TEST_F(ProjectWrapperTest, ReadOnlyActiveItemIsNeitherChangedNorRemoved) {
    BuildTree();
    project->SetActiveProjectItem(named.at("notes"));
    // Locked only after the active item has been stored, so that there is a value to protect.
    BE::testing::SetPropertyReadOnly(Store(), tbs::constants::kActiveProjectItemNodeIDKey.c_str(), true);

    project->SetActiveProjectItem(named.at("drums"));
    project->SetActiveProjectItem(nullptr);
    EXPECT_EQ(project->GetActiveProjectItem(), named.at("notes"));
    // One warning for the refused write and one for the refused removal.
    EXPECT_EQ(Warnings(), 2u);

    project->RemoveProjectItems({named.at("notes")});  // its clearing is refused the same way
    EXPECT_TRUE(Store()->Has(tbs::constants::kActiveProjectItemNodeIDKey));
    EXPECT_EQ(Warnings(), 3u);
}

/// An object that is listed as an item but answers no item interface.
class NotAnItem : public BE::IProjectItem {
public:
    // Null is answered even for the item interface the class derives from, so no query on this
    // object can succeed.
    void* QueryMap(const qelcore::utility::Guid&) override { return nullptr; }
    int32_t GetType() const override { return BE::kProjectItemType_Bin; }
    UTF16String GetName() const override { return u"?"; }
    InterfaceRef<BE::IProjectItem> GetParent() const override { return {}; }
};

TEST_F(ProjectWrapperTest, ChangeHandlingGoesOnPastFaultyEntriesAndThrowingSlots) {
    BuildTree();
    // Connected after the recorder, which therefore still gets the map before this slot throws.
    // The removed and moved signals must follow all the same.
    project->ConnectProjectItemsAdded([](const ChangeMap&) { throw std::runtime_error("slot failed"); });
    auto unwrapped = BE::ProjectItemFactory::CreateBinProjectItem(u"Unwrapped");
    auto strange = qelcore::classref::MakeObject<NotAnItem>();

    auto change = std::make_shared<BE::ProjectStructureChange>();
    change->added[Ref(named.at("drums"))] = {{}, Ref(named.at("Music"))};
    change->added[Ref(named.at("notes"))] = {unwrapped, {}};  // a parent without a wrapper counts as none
    change->removed[qelcore::classref::RawAccess<BE::IProjectItem>::Make(strange.get(), strange)] = {{}, {}};
    change->removed[Ref(named.at("Empty"))] = {unwrapped, BEProject()->GetRootItem()};
    change->moved[Ref(named.at("notes"))] = {BEProject()->GetRootItem(), Ref(named.at("Music"))};
    messaging::BroadcastMessage(RootStation(), BE::ProjectStructureChangedMessage(change));

    // notes is left with neither parent and does not appear among the added items. Empty, among
    // the removed, loses its unwrapped parent as well but still has the root, so it is reported.
    EXPECT_EQ(Flatten(added), Lines{"drums:-|Music"});
    EXPECT_EQ(Flatten(removed), Lines{"Empty:-|Show"});
    EXPECT_EQ(Flatten(moved), Lines{"notes:Show|Music"});
    EXPECT_FALSE(Held(named.at("Empty")));
    EXPECT_EQ(dirtyStates, std::vector<bool>{true});
    const auto log = qelcore::logging::testing::GetLog();
    // The single entry is the slot's exception. The faulty entries in the message were passed over
    // without a log line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "slot failed");
}

}  // namespace

/*
 * Calls script members by name on project and project item objects and checks that each call
 * reaches the registered handler with the right context, project GUID and item IDs, and that the
 * answer comes back to the caller. The handler double logs its calls and does the work on a real
 * project in a temporary folder, so tests can compare both the log and the project tree. Handlers
 * are registered through free functions rather than per context. A test that wants them therefore
 * calls SetHandlers first, and TearDown empties both registrations so that nothing carries over
 * into the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <tbs/project/BEProjectItemWrapper.h>
#include <tbs/project/BEProjectWrapper.h>
#include <tbs/scripting/ScriptingHandlers.h>

#include "be/Project.h"
#include "be/ProjectProviders.h"
#include "be/Scripting.h"
#include "qelcore/Errors.h"
#include "qelscripting/Scripting.h"
#include "scripting/ScriptExtensions.h"
#include "support/TempDir.h"

namespace {

namespace qs = qelscripting;
namespace ts = tbs::scripting;
using qelcore::utility::Guid;
using qs::testing::Arg;
using qs::testing::CallMember;
using tbs::project::BEProjectItemWrapper;
using tbs::project::BEProjectWrapper;
using ItemPtr = BEProjectWrapper::ItemPtr;
using ts::AnonObjectPtr;
using ts::ScriptContextPtr;
using ts::ScriptObjectPtr;

// The application's side: every member works on the project wrapper it was asked about.
class AppHandler : public ts::ProjectItemObjectExtHandlerInterface, public ts::ProjectObjectExtHandlerInterface {
public:
    explicit AppHandler(boost::intrusive_ptr<BEProjectWrapper> project) : project_(std::move(project)) {}

    // One logged call. The ids stand in argument order: {item, parent} for a move, a single ID for
    // the other item members, and none for project members.
    struct Call {
        std::string what;
        ScriptContextPtr context;
        Guid project;
        std::vector<int64_t> ids;
    };
    std::vector<Call> calls;
    // Prepared answers: GetIsOffline, GetIsBusy and GetDocument return these fields without
    // looking at the project.
    bool offline = false;
    bool busy = false;
    ScriptObjectPtr document;
    // Overwritten by create and close even when the argument is null, so an object left from an
    // earlier call cannot pass for the current one.
    ScriptObjectPtr lastParameter;
    qelcore::UTF16String lastPath;
    bool createNothing = false;

    // Linear search by ID that gives null for an unknown one. RemoveItem and MoveItem turn that
    // null into a false answer, while CreateItem hands it on as the parent.
    ItemPtr Find(int64_t id) const {
        for (const auto& item : project_->GetProjectItemWrapperVector())
            if (item->GetItemID() == id) return item;
        return nullptr;
    }

    boost::intrusive_ptr<BEProjectItemWrapper> CreateItem(const ScriptContextPtr& c, const Guid& p, const int64_t& folder,
                                                          const ScriptObjectPtr& parameter) override {
        // Logged before any work, as in the other members, so a call that ends in null or false
        // still shows up in the log.
        calls.push_back({"create", c, p, {folder}});
        lastParameter = parameter;
        if (createNothing) return nullptr;
        auto item = tbs::project::projectitemwrapperfactory::CreateContainerProjectItemWrapper(u"New");
        project_->AddProjectItems({item}, Find(folder));
        return item;
    }
    bool GetIsOffline(const ScriptContextPtr& c, const Guid& p, const int64_t& id) override {
        calls.push_back({"isOffline", c, p, {id}});
        return offline;
    }
    ScriptObjectPtr GetDocument(const ScriptContextPtr& c, const Guid& p, const int64_t& id) override {
        calls.push_back({"document", c, p, {id}});
        return document;
    }
    bool RemoveItem(const ScriptContextPtr& c, const Guid& p, const int64_t& id) override {
        calls.push_back({"remove", c, p, {id}});
        auto item = Find(id);
        // The project is asked first whether the removal is allowed. The root item is refused
        // here, and the resulting false is what the script gets to see.
        if (!item || !project_->CanRemoveProjectItems({item})) return false;
        project_->RemoveProjectItems({item});
        return true;
    }
    bool MoveItem(const ScriptContextPtr& c, const Guid& p, const int64_t& id, const int64_t& parent) override {
        calls.push_back({"move", c, p, {id, parent}});
        auto item = Find(id);
        auto target = Find(parent);
        // Both IDs must resolve before the project is asked; short-circuiting keeps a null item or
        // target away from CanMoveProjectItem.
        if (!item || !target || !project_->CanMoveProjectItem(item, target)) return false;
        project_->MoveProjectItems({item}, target);
        return true;
    }

    bool GetIsBusy(const ScriptContextPtr& c, const Guid& p) override {
        calls.push_back({"isBusy", c, p, {}});
        return busy;
    }
    AnonObjectPtr GetProjectInfo(const ScriptContextPtr&, const Guid&) override {
        ADD_FAILURE() << "not called by the library";
        return nullptr;
    }
    bool Activate(const ScriptContextPtr& c, const Guid& p) override {
        calls.push_back({"activate", c, p, {}});
        return false;  // does nothing; the member answers true anyway
    }
    AnonObjectPtr Close(const ScriptContextPtr& c, const Guid& p, const ScriptObjectPtr& parameter) override {
        calls.push_back({"close", c, p, {}});
        lastParameter = parameter;
        project_->CloseProject();
        return new qs::AnonObject;
    }
    AnonObjectPtr Save(const ScriptContextPtr& c, const Guid& p) override {
        calls.push_back({"save", c, p, {}});
        // An empty object reports success and null reports failure, so callers only test whether a
        // result is there. SaveAs answers the same way.
        return project_->SaveProject({}) ? new qs::AnonObject : nullptr;
    }
    AnonObjectPtr SaveAs(const ScriptContextPtr& c, const Guid& p, const qelcore::UTF16String& path) override {
        calls.push_back({"saveAs", c, p, {}});
        lastPath = path;
        return project_->SaveAsProject(path, false, {}) ? new qs::AnonObject : nullptr;
    }

private:
    boost::intrusive_ptr<BEProjectWrapper> project_;
};

// Each test starts with two top-level folders, Bin holding the file item "a" and Other being
// empty. The handler is created but not registered, so a test can also examine the state without
// one.
class ScriptMembersTest : public ::testing::Test {
public:
    void SetUp() override {
        context = qs::CreateScriptContext();
        project = new BEProjectWrapper(temp.WidePath("Show.sproj"));
        // If this assertion fails, gtest skips the test body but still runs TearDown, where
        // resetting the empty handler has no effect.
        ASSERT_TRUE(project->CreateProject());
        // Kept by value while the project is open, so logged calls can still be compared with it
        // after a test has closed the project.
        guid = project->GetProjectGuid();
        bin = Add(tbs::project::projectitemwrapperfactory::CreateContainerProjectItemWrapper(u"Bin"), nullptr);
        other = Add(tbs::project::projectitemwrapperfactory::CreateContainerProjectItemWrapper(u"Other"), nullptr);
        file = Add(tbs::project::projectitemwrapperfactory::CreateFileProjectItemWrapper(u"/media/a.wav"), bin);
        handler = std::make_shared<AppHandler>(project);
    }
    // The registrations go first because they share ownership of the handler, which in turn holds
    // the project. Left in place, they would keep both alive and give the next test a handler it
    // never asked for.
    void TearDown() override {
        ts::SetProjectItemObjectExtHandlerInterface(nullptr);
        ts::SetProjectObjectExtHandlerInterface(nullptr);
        handler.reset();
        project.reset();
    }
    // One object serves both interfaces, so item and project calls land in a single log in the
    // order they were made.
    void SetHandlers() {
        ts::SetProjectItemObjectExtHandlerInterface(handler);
        ts::SetProjectObjectExtHandlerInterface(handler);
    }
    ItemPtr Add(ItemPtr item, const ItemPtr& parent) {
        project->AddProjectItems({item}, parent);
        return item;
    }
    // The script class follows from the item's type: the file gives "ClipProjectItem", Bin gives
    // "FolderProjectItem". The new object is tied to the item in the callback; the reference cast
    // throws std::bad_cast if the class is not a project item object.
    ScriptObjectPtr ItemObject(const ItemPtr& item) {
        const auto& ref = item->GetBEProjectItemHandle()->item;
        return qs::utils::CreateScriptObject(context->GetHandle(), BE::Scripting::GetScriptProjectItemName(ref->GetType()),
                                             [&](qs::ScriptObject* o) {
                                                 dynamic_cast<BE::Scripting::ProjectItemObject&>(*o).Initialize(ref);
                                             });
    }
    // Reads the project from the handle at call time, so call it while the project is open:
    // closing empties that reference.
    ScriptObjectPtr ProjectObject() {
        return qs::utils::CreateScriptObject(context->GetHandle(), BE::Scripting::ProjectObject::GetClassname(),
                                             [&](qs::ScriptObject* o) {
                                                 dynamic_cast<BE::Scripting::ProjectObject&>(*o).Initialize(project->GetProjectHandle()->project);
                                             });
    }
    // Names come in child order and are compared as vectors, so a test also checks positions.
    std::vector<std::string> ChildNames(const ItemPtr& folder) const {
        std::vector<std::string> names;
        for (const auto& child : project->GetProjectWrapperChildren(folder)) names.push_back(qelcore::string::UTF16to8(child->GetName()));
        return names;
    }

    // Declared first and therefore destroyed last, after the project and the context have been
    // released.
    tbs::testsupport::TempDir temp;
    boost::intrusive_ptr<qs::ScriptContext> context;
    boost::intrusive_ptr<BEProjectWrapper> project;
    Guid guid;
    ItemPtr bin, other, file;
    std::shared_ptr<AppHandler> handler;
};

// any_cast demands the exact stored type and throws otherwise, so each use also checks the
// member's return type. A null object must still arrive as a ScriptObjectPtr.
template <typename T>
T As(const boost::any& value) {
    return boost::any_cast<T>(value);
}

// Compares the whole message, because both missing handlers raise the same exception type and only
// the text tells them apart. An exception of another type is not caught here and fails the test in
// gtest.
void ExpectMissing(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const qs::InternalErrorException& e) {
        EXPECT_EQ(e.what(), text);
    }
}

// SetHandlers is left out on purpose. The arguments in the first calls are acceptable to the
// members, so the handler lookup is the step that fails.
TEST_F(ScriptMembersTest, MembersWithoutAHandlerThrowTheMissingHandlerError) {
    auto clip = ItemObject(file);
    auto folder = ItemObject(bin);
    auto item = ItemObject(other);
    const std::string items = "ProjectItemObjectExtHandlerInterface missing.";
    const std::string projects = "ProjectObjectExtHandlerInterface missing.";
    ExpectMissing([&] { CallMember(clip, "isOffline"); }, items);
    ExpectMissing([&] { CallMember(clip, "document"); }, items);
    ExpectMissing([&] { CallMember(folder, "create", {Arg(ScriptObjectPtr())}); }, items);
    ExpectMissing([&] { CallMember(folder, "remove", {Arg(item)}); }, items);
    ExpectMissing([&] { CallMember(folder, "move", {Arg(item), Arg(folder)}); }, items);
    auto p = ProjectObject();
    for (const char* member : {"isBusy", "activate", "close", "save"}) ExpectMissing([&] { CallMember(p, member); }, projects);
    ExpectMissing([&] { CallMember(p, "saveAs", {Arg(qelcore::UTF16String(u"/x"))}); }, projects);
    // Unsuitable arguments are refused before the handler is asked for.
    EXPECT_FALSE(As<bool>(CallMember(folder, "remove", {Arg(ScriptObjectPtr(new qs::AnonObject))})));
    EXPECT_FALSE(As<bool>(CallMember(folder, "move", {Arg(ScriptObjectPtr()), Arg(folder)})));
    // The getters follow the same rule; the project manager's getter never throws.
    EXPECT_THROW(ts::GetProjectItemObjectExtHandlerInterface(), qs::InternalErrorException);
    EXPECT_THROW(ts::GetProjectObjectExtHandlerInterface(), qs::InternalErrorException);
    EXPECT_NO_THROW(EXPECT_FALSE(ts::GetProjectManagerHandlerInterface()));
}

TEST_F(ScriptMembersTest, ClipPropertiesAskTheHandlerWithProjectItemAndContext) {
    SetHandlers();
    auto clip = ItemObject(file);
    ASSERT_EQ(clip->GetClassName(), "ClipProjectItem");
    handler->offline = true;
    handler->document = new qs::AnonObject;
    EXPECT_TRUE(As<bool>(CallMember(clip, "isOffline")));
    handler->offline = false;
    // The answer is switched between two reads of the same object, so a value cached by the first
    // read would fail here.
    EXPECT_FALSE(As<bool>(CallMember(clip, "isOffline")));
    EXPECT_EQ(As<ScriptObjectPtr>(CallMember(clip, "document")), handler->document);
    // Two reads of isOffline and one of document.
    ASSERT_EQ(handler->calls.size(), 3u);
    for (const auto& call : handler->calls) {
        EXPECT_EQ(call.context, context);
        EXPECT_EQ(call.project, guid);
        EXPECT_EQ(call.ids, std::vector<int64_t>{file->GetItemID()});
    }
    // Rules out the -1 that an unbound item object reports, which would make the ID comparison
    // above meaningless.
    EXPECT_GE(file->GetItemID(), 0);
}

TEST_F(ScriptMembersTest, HostsOtherThanProjectsAndItemsGiveTheNullGuidAndItemZero) {
    SetHandlers();
    qs::AnonObject host;
    boost::intrusive_ptr<ts::dom::ClipProjectItemObjectExt> component(new ts::dom::ClipProjectItemObjectExt);
    // The component is called directly in C++ here, with a host that is neither a project nor an
    // item. The call still reaches the handler, carrying the fallback values.
    component->SetHostObjectPtr(&host);
    EXPECT_FALSE(component->GetIsOffline());
    ASSERT_EQ(handler->calls.size(), 1u);
    EXPECT_TRUE(handler->calls[0].project.IsNull());
    EXPECT_EQ(handler->calls[0].ids, std::vector<int64_t>{0});
    EXPECT_TRUE(ts::GetProjectGuidForScriptObject(nullptr).IsNull());
    EXPECT_EQ(ts::GetProjectItemIdForScriptObject(nullptr), 0);
    // The host is a local passed by address, so the component lets go of it before the scope ends.
    component->SetHostObjectPtr(nullptr);
}

// The project comes from the folder the member is called on, not from the argument. The file
// belongs to the open project, yet the GUID is null because "Loose" was never added to one.
TEST_F(ScriptMembersTest, AnItemOutsideAnyProjectHasTheNullGuid) {
    SetHandlers();
    auto loose = tbs::project::projectitemwrapperfactory::CreateContainerProjectItemWrapper(u"Loose");
    auto folder = ItemObject(loose);
    CallMember(folder, "remove", {Arg(ItemObject(file))});
    ASSERT_EQ(handler->calls.size(), 1u);
    EXPECT_TRUE(handler->calls[0].project.IsNull());
}

// An item of a foreign kind that is no node of any project.
class BareItem : public BE::IProjectItem {
public:
    // Offers IProjectItem alone, so a query for the node interface finds nothing although the type
    // below claims a clip.
    void* QueryMap(const qelcore::utility::Guid& iid) override { return qelcore::classref::QueryInterfaces<BE::IProjectItem>(this, iid); }
    int32_t GetType() const override { return BE::kProjectItemType_Clip; }
    qelcore::UTF16String GetName() const override { return u"bare"; }
    BE::InterfaceRef<BE::IProjectItem> GetParent() const override { return {}; }
};

// The class name is given directly because a bare item has no wrapper for ItemObject to start
// from. The error has to come up while the item's details are gathered, before the handler runs,
// hence the empty log at the end.
TEST_F(ScriptMembersTest, AnItemThatIsNoNodeRaisesTheNullPointerErrorNamingINode) {
    SetHandlers();
    auto clip = qs::utils::CreateScriptObject(context->GetHandle(), "ClipProjectItem", [](qs::ScriptObject* o) {
        dynamic_cast<BE::Scripting::ProjectItemObject&>(*o).Initialize(
            qelcore::classref::RefTo<BE::IProjectItem>(qelcore::classref::MakeObject<BareItem>()));
    });
    try {
        CallMember(clip, "isOffline");
        ADD_FAILURE() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        // Searches for part of the name, since the reported type name may carry more than the bare
        // interface name.
        EXPECT_NE(e.TypeName().find("INode"), std::string::npos) << e.TypeName();
    }
    EXPECT_TRUE(handler->calls.empty());
}

TEST_F(ScriptMembersTest, CreateMakesTheNewItemInTheFolderThroughTheHandler) {
    SetHandlers();
    // The open projects list the project, so the new item is bound through them (without
    // them the wrapper's own reference stands in and a wrong lookup would not show).
    int asked = 0;
    BE::RegisterGetOpenProjectListFunction([&] {
        ++asked;
        return std::list<BE::ProjectRef>{project->GetProjectHandle()->project};
    });
    auto folder = ItemObject(bin);
    ScriptObjectPtr parameter(new qs::AnonObject);
    auto created = As<ScriptObjectPtr>(CallMember(folder, "create", {Arg(parameter)}));
    ASSERT_TRUE(created);
    ASSERT_EQ(handler->calls.size(), 1u);
    EXPECT_EQ(handler->calls[0].ids, std::vector<int64_t>{bin->GetItemID()});
    EXPECT_EQ(handler->calls[0].project, guid);
    EXPECT_EQ(handler->lastParameter, parameter);
    // "a" was there from SetUp and the new item is appended, which is why back() below picks the
    // created one.
    EXPECT_EQ(ChildNames(bin), (std::vector<std::string>{"a", "New"}));
    EXPECT_EQ(created->GetClassName(), "FolderProjectItem");
    EXPECT_EQ(created->GetContextHdl(), context->GetHandle());
    auto* object = dynamic_cast<BE::Scripting::ProjectItemObject*>(created.get());
    ASSERT_TRUE(object);
    // Compares the item references themselves, so a different item with the same name would not
    // pass.
    EXPECT_EQ(object->GetSafeRef(), project->GetProjectWrapperChildren(bin).back()->GetBEProjectItemHandle()->item);
    EXPECT_GT(asked, 0);

    // lastParameter still holds the object from the first call, so finding it empty below proves
    // that the second call passed null on. A null item from the handler becomes a null result, not
    // an exception.
    handler->createNothing = true;
    EXPECT_FALSE(As<ScriptObjectPtr>(CallMember(folder, "create", {})));
    EXPECT_FALSE(handler->lastParameter);  // a missing argument is the null object
}

TEST_F(ScriptMembersTest, RemoveAndMoveWorkThroughTheHandlerWithTheItemsIDs) {
    SetHandlers();
    auto folder = ItemObject(bin);
    // Called on Bin, but Bin is only the host: the file moves from it into Other, and the log
    // holds just those two IDs.
    EXPECT_TRUE(As<bool>(CallMember(folder, "move", {Arg(ItemObject(file)), Arg(ItemObject(other))})));
    EXPECT_EQ(ChildNames(other), std::vector<std::string>{"a"});
    ASSERT_EQ(handler->calls.size(), 1u);
    // The folder's own ID is not passed.
    EXPECT_EQ(handler->calls[0].ids, (std::vector<int64_t>{file->GetItemID(), other->GetItemID()}));

    EXPECT_TRUE(As<bool>(CallMember(folder, "remove", {Arg(ItemObject(other))})));
    // The top level held Bin and Other; with Other removed, only Bin is left.
    EXPECT_TRUE(project->GetProjectWrapperChildren(project->GetRootProjectItemWrapper()).size() == 1u);
    EXPECT_EQ(handler->calls.back().ids, std::vector<int64_t>{other->GetItemID()});
    // The handler's answer is the member's: the root cannot be removed.
    EXPECT_FALSE(As<bool>(CallMember(folder, "remove", {Arg(ItemObject(project->GetRootProjectItemWrapper()))})));
}

TEST_F(ScriptMembersTest, UnsuitableItemArgumentsAnswerFalseWithoutTheHandler) {
    SetHandlers();
    auto folder = ItemObject(bin);
    // No initializer is given, so the object has the right class but no item behind it, and its ID
    // is -1.
    ScriptObjectPtr unbound = qs::utils::CreateScriptObject(context->GetHandle(), "FolderProjectItem", {});
    ASSERT_EQ(dynamic_cast<BE::Scripting::ProjectItemObject&>(*unbound).GetItemID(), -1);
    const ScriptObjectPtr good = ItemObject(file);
    // Four kinds of unsuitable object: null, a wrong class, an item object without an item, and a
    // project object. Each is tried as the item to remove, the item to move and the move target,
    // making twelve calls that must all stay out of the log.
    const std::vector<ScriptObjectPtr> bad = {nullptr, new qs::AnonObject, unbound, ProjectObject()};
    for (const auto& b : bad) {
        EXPECT_FALSE(As<bool>(CallMember(folder, "remove", {Arg(b)})));
        EXPECT_FALSE(As<bool>(CallMember(folder, "move", {Arg(b), Arg(ItemObject(other))})));
        EXPECT_FALSE(As<bool>(CallMember(folder, "move", {Arg(good), Arg(b)})));
    }
    EXPECT_TRUE(handler->calls.empty());
    // A value that is no object at all fails argument conversion and throws, whereas an unsuitable
    // object merely gives false.
    EXPECT_THROW(CallMember(folder, "remove", {Arg(42)}), qs::ArgumentTypeException);
}

// The steps build on each other: save writes the original path, saveAs then switches the project
// to the copy, and close comes last because it empties the project reference.
TEST_F(ScriptMembersTest, ProjectMembersReachTheHandler) {
    SetHandlers();
    auto p = ProjectObject();
    handler->busy = true;
    EXPECT_TRUE(As<bool>(CallMember(p, "isBusy")));
    EXPECT_TRUE(As<bool>(CallMember(p, "activate")));  // whatever the handler did

    EXPECT_TRUE(As<AnonObjectPtr>(CallMember(p, "save")));
    EXPECT_TRUE(std::filesystem::exists(temp / "Show.sproj"));
    const auto copy = temp.WidePath("Copy.sproj");
    EXPECT_TRUE(As<AnonObjectPtr>(CallMember(p, "saveAs", {Arg(copy)})));
    EXPECT_EQ(handler->lastPath, copy);
    EXPECT_TRUE(std::filesystem::exists(temp / "Copy.sproj"));
    EXPECT_EQ(project->GetProjectPath(), copy);

    // The close parameter must be of its class; none is the null object.
    EXPECT_THROW(CallMember(p, "close", {Arg(ScriptObjectPtr(new qs::AnonObject))}), qs::ArgumentTypeException);
    // A plain script object carrying the expected class name is enough to pass the argument check.
    ScriptObjectPtr parameter(new qs::ScriptObject(ts::kObjectClassname_ProjectCloseParameterObject));
    EXPECT_TRUE(As<AnonObjectPtr>(CallMember(p, "close", {Arg(parameter)})));
    EXPECT_EQ(handler->lastParameter, parameter);
    EXPECT_FALSE(project->GetProjectHandle()->project);

    std::vector<std::string> order;
    for (const auto& call : handler->calls) {
        order.push_back(call.what);
        EXPECT_EQ(call.project, guid);
        EXPECT_EQ(call.context, context);
    }
    // "close" appears once although it was called twice: the call with the wrong parameter class
    // threw before reaching the handler.
    EXPECT_EQ(order, (std::vector<std::string>{"isBusy", "activate", "save", "saveAs", "close"}));
}

TEST_F(ScriptMembersTest, ReplacingAHandlerTakesEffectAtTheNextCall) {
    SetHandlers();
    // Created before the replacement and used throughout, which shows that the handler is looked
    // up at each call and not stored in the script object.
    auto clip = ItemObject(file);
    auto second = std::make_shared<AppHandler>(project);
    second->offline = true;
    EXPECT_FALSE(As<bool>(CallMember(clip, "isOffline")));
    ts::SetProjectItemObjectExtHandlerInterface(second);
    EXPECT_TRUE(As<bool>(CallMember(clip, "isOffline")));
    EXPECT_EQ(second->calls.size(), 1u);
    // Once the test drops its own pointer, the registration is the sole owner. Clearing it must
    // destroy the handler, and the weak pointer makes that visible.
    std::weak_ptr<AppHandler> released = second;
    second.reset();
    ts::SetProjectItemObjectExtHandlerInterface(nullptr);
    EXPECT_TRUE(released.expired());
    EXPECT_THROW(CallMember(clip, "isOffline"), qs::InternalErrorException);
}

// Needs neither project nor context, so it does without the fixture. EXPECT_STREQ compares the
// characters, where EXPECT_EQ on C strings would compare addresses.
TEST(ScriptClassNames, AreTheApplicationsParameterClasses) {
    EXPECT_STREQ(ts::kObjectClassname_ProjectCloseParameterObject, "ProjectCloseParameter");
    EXPECT_STREQ(ts::kObjectClassname_ProjectSaveAsParameterObject, "ProjectSaveAsParameter");
    EXPECT_STREQ(ts::kObjectClassname_ProjectExportParameterObject, "ProjectExportParameter");
}

}  // namespace

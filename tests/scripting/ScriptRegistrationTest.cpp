#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "be/Scripting.h"
#include "qelscripting/Scripting.h"
#include "scripting/ScriptExtensions.h"

namespace {

namespace qs = qelscripting;
namespace dom = tbs::scripting::dom;
using qs::definition::ScriptDefinitions;
using qs::factory::ScriptObjectFactory;

TEST(ScriptRegistration, ComponentsAreRegisteredAtLoadForTheirHostClasses) {
    const auto& factory = ScriptObjectFactory::GetInstance();
    const auto& definitions = ScriptDefinitions::GetInstance();
    EXPECT_TRUE(factory.IsRegistered(typeid(dom::ClipProjectItemObjectExt)));
    EXPECT_TRUE(factory.IsRegistered(typeid(dom::FolderItemObjectExt)));
    EXPECT_TRUE(factory.IsRegistered(typeid(dom::ProjectObjectExt)));
    EXPECT_EQ(definitions.GetComponentNames(typeid(BE::Scripting::ClipProjectItemObject).name()),
              std::vector<std::string>{typeid(dom::ClipProjectItemObjectExt).name()});
    EXPECT_EQ(definitions.GetComponentNames(typeid(BE::Scripting::FolderProjectItemObject).name()),
              std::vector<std::string>{typeid(dom::FolderItemObjectExt).name()});
    EXPECT_EQ(definitions.GetComponentNames(typeid(BE::Scripting::ProjectObject).name()),
              std::vector<std::string>{typeid(dom::ProjectObjectExt).name()});
    // The factory makes the definitions only when asked.
    EXPECT_FALSE(definitions.FindDefinition(typeid(dom::ProjectObjectExt).name()));
}

struct MemberRow {
    const char* component;
    const char* member;
    uint32_t flags;
    const char* resultType;
    std::vector<std::string> parameters;  // type name per parameter
    const char* description;
};

TEST(ScriptRegistration, DefinitionsHoldTheMembersAsRegistered) {
    ScriptObjectFactory::GetInstance().RunRegistrations();
    auto& definitions = ScriptDefinitions::GetInstance();
    EXPECT_TRUE(definitions.IsChanged());
    const std::string clip = typeid(dom::ClipProjectItemObjectExt).name();
    const std::string folder = typeid(dom::FolderItemObjectExt).name();
    const std::string project = typeid(dom::ProjectObjectExt).name();

    const std::vector<MemberRow> rows = {
        {clip.c_str(), "isOffline", 0x400001, "bool", {}, "true if the media is offline."},
        {clip.c_str(), "document", 0x400001, "object", {}, "The document connected to this project item."},
        {folder.c_str(), "create", 0x400004, "object", {"object"}, "Create a new project item in this folder."},
        {folder.c_str(), "remove", 0x400004, "bool", {"object"}, "Remove the given item from this folder."},
        {folder.c_str(), "move", 0x400004, "bool", {"object", "object"}, "Move the given item to the provided folder item newParent."},
        {project.c_str(), "isBusy", 0x400001, "bool", {}, "If the project is currently busy then this value is true."},
        {project.c_str(), "activate", 0x400004, "bool", {}, "Activate the project which make it the current project."},
        {project.c_str(), "close", 0x400004, "anon", {"ProjectCloseParameter"}, "Close the project with optional closeParamater."},
        {project.c_str(), "save", 0x400004, "anon", {}, "Save the project with optional saveParameter."},
        {project.c_str(), "saveAs", 0x400004, "anon", {"wstring"}, "Save the project at the given path with optional saveAsParameter."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.member);
        auto definition = definitions.FindDefinition(row.component);
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->GetObjectFlags(), 0x8000u);
        EXPECT_TRUE(definition->GetParentName().empty());
        const auto* item = definition->FindItem(row.member);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetFlags(), row.flags);
        EXPECT_EQ(item->GetResultType()->GetTypeName(), row.resultType);
        std::vector<std::string> parameters;
        for (const auto& p : item->GetParameters()) parameters.push_back(p->GetTypeName());
        EXPECT_EQ(parameters, row.parameters);
        EXPECT_EQ(item->GetDescription(), row.description);
    }
    EXPECT_EQ(definitions.FindDefinition(clip)->GetItems().size(), 2u);
    EXPECT_EQ(definitions.FindDefinition(folder)->GetItems().size(), 3u);
    EXPECT_EQ(definitions.FindDefinition(project)->GetItems().size(), 5u);
}

TEST(ScriptRegistration, RegisteringAgainAddsNoSecondDefinition) {
    auto& factory = ScriptObjectFactory::GetInstance();
    auto& definitions = ScriptDefinitions::GetInstance();
    factory.RunRegistrations();
    const auto before = definitions.ListDefinitionNames();
    auto first = definitions.FindDefinition(typeid(dom::FolderItemObjectExt).name());
    dom::RegisterFolderItemObjectExt(tbs::scripting::DefineFolderItemObjectExtMembers);
    factory.RunRegistrations();
    EXPECT_EQ(definitions.ListDefinitionNames(), before);
    EXPECT_EQ(definitions.FindDefinition(typeid(dom::FolderItemObjectExt).name()), first);
    EXPECT_EQ(definitions.GetComponentNames(typeid(BE::Scripting::FolderProjectItemObject).name()).size(), 1u);
}

TEST(ScriptRegistration, MembersAreAddedOnlyToTheirOwnComponentsDefinition) {
    qs::definition::ScriptComponentDefinition<dom::ClipProjectItemObjectExt> other("other");
    {
        qs::definition::ScriptDefinitionContext context(&other);
        tbs::scripting::DefineFolderItemObjectExtMembers();
        tbs::scripting::DefineProjectObjectExtMembers();
    }
    EXPECT_TRUE(other.GetItems().empty());
    tbs::scripting::DefineClipProjectItemObjectExtMembers();  // no current definition
    EXPECT_EQ(qs::definition::ScriptObjectDefinitionBase::sCurrent(), nullptr);
}

// What the library's load-time registration does when the library unloads.
TEST(ScriptRegistration, UnloadUnregistersUnlessTheApplicationTerminates) {
    auto& factory = ScriptObjectFactory::GetInstance();
    const std::type_index type = typeid(dom::ProjectObjectExt);

    qs::SetWillAppTerminate(true);
    { tbs::scripting::ScriptClassRegistration registration(type, dom::RegisterProjectObjectExt, tbs::scripting::DefineProjectObjectExtMembers); }
    EXPECT_TRUE(factory.IsRegistered(type));

    qs::SetWillAppTerminate(false);
    { tbs::scripting::ScriptClassRegistration registration(type, dom::RegisterProjectObjectExt, tbs::scripting::DefineProjectObjectExtMembers); }
    EXPECT_FALSE(factory.IsRegistered(type));
    EXPECT_TRUE(factory.IsRegistered(typeid(dom::FolderItemObjectExt)));

    // Put back what the library registered at load.
    dom::RegisterProjectObjectExt(tbs::scripting::DefineProjectObjectExtMembers);
    EXPECT_TRUE(factory.IsRegistered(type));
}

}  // namespace

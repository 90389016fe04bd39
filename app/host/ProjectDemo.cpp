/*
 * Takes a project through its whole life on disk: create, fill, save, reopen and list. The first
 * wrapper lives in an inner scope and gives up its reference there, so the second one is opened
 * from the same path after the first is done with. Opening is tried only when creating and saving
 * succeeded, but the temporary folder is removed on either outcome.
 */
#include "ProjectDemo.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/BEProjectWrapper.h>

#include "qelcore/StringConversion.h"

namespace host {
namespace {

using tbs::project::BEProjectWrapper;
using qelcore::string::UTF16to8;

// Walks depth first, printing a container before its children. Indentation is 4 + 2 * depth
// spaces: the root gets 4, the Music folder 6 and the file inside it 8. Only leaves show a path.
void PrintTree(const BEProjectWrapper& project, const BEProjectWrapper::ItemPtr& item, int depth) {
    const std::string indent(static_cast<size_t>(4 + 2 * depth), ' ');
    if (item->GetType() == tbs::project::kBEProjectItemWrapperType_Container) {
        std::printf("%s%s/\n", indent.c_str(), UTF16to8(item->GetName()).c_str());
        for (const auto& child : project.GetProjectWrapperChildren(item)) PrintTree(project, child, depth + 1);
    } else {
        std::printf("%s%s  (%s)\n", indent.c_str(), UTF16to8(item->GetName()).c_str(), UTF16to8(item->GetPath()).c_str());
    }
}

bool Step(bool ok, const char* what) {
    std::printf("  project  %s: %s\n", what, ok ? "done" : "failed");
    return ok;
}

}  // namespace

bool RunProjectDemo() {
    // A folder of this run only, so that removing it afterwards touches nothing else.
    const auto dir = std::filesystem::temp_directory_path() / ("tbs-host-project-" + std::to_string(::getpid()));
    // Shared by the calls that create and remove the folder. Passing it selects the overloads that
    // report errors through it instead of throwing; a folder that could not be made shows up later
    // as a failed step.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const auto path = qelcore::string::UTF8to16((dir / "Demo.sproj").string());
    std::printf("  project  file %s\n", UTF16to8(path).c_str());

    bool ok = false;
    {
        boost::intrusive_ptr<BEProjectWrapper> created(new BEProjectWrapper(path));
        int changes = 0;
        // Connected before anything is added, so that both additions below are counted. The
        // handler adds the size of the map it receives, since one notification may carry several
        // items.
        created->ConnectProjectItemsAdded([&](const BEProjectWrapper::ChangeMap& added) { changes += int(added.size()); });
        ok = Step(created->CreateProject(), "create");
        if (ok) {
            auto folder = tbs::project::projectitemwrapperfactory::CreateContainerProjectItemWrapper(u"Music");
            // The folder goes in first, with no parent given, because the next call names it as
            // the parent of the file.
            created->AddProjectItems({folder}, nullptr);
            created->AddProjectItems({tbs::project::projectitemwrapperfactory::CreateFileProjectItemWrapper(u"/media/drums.wav")},
                                     folder);
            // The active item is fetched back from the project's own tree, which also shows that
            // the file ended up under the folder: at(0) throws if the folder has no children.
            created->SetActiveProjectItem(created->GetProjectWrapperChildren(folder).at(0));
            std::printf("  project  %d items added, dirty %s\n", changes, created->GetIsProjectDirty() ? "yes" : "no");
            // The progress value is a fraction, so 0.5 is printed as 50%.
            ok = Step(created->SaveProject([](float done, const qelcore::UTF16String&) {
                std::printf("  project  saving %3.0f%%\n", double(done) * 100.0);
                return false;
            }), "save");
        }
    }
    if (ok) {
        boost::intrusive_ptr<BEProjectWrapper> opened(new BEProjectWrapper(path));
        std::set<qelcore::UTF16String> loadMessages;
        qelcore::UTF16String error;
        ok = Step(opened->OpenProject(loadMessages, error, {}), "open");
        // The error and the load messages are printed before the result is looked at, so they also
        // appear when opening failed.
        if (!error.empty()) std::printf("  project  error %s\n", UTF16to8(error).c_str());
        for (const auto& message : loadMessages) std::printf("  project  load log %s\n", UTF16to8(message).c_str());
        if (ok) {
            std::puts("  project  tree");
            PrintTree(*opened, opened->GetRootProjectItemWrapper(), 0);
            // There may be no active item, in which case a placeholder is printed. A name here
            // means the choice made before saving was restored from the file.
            auto active = opened->GetActiveProjectItem();
            std::printf("  project  active item %s\n", active ? UTF16to8(active->GetName()).c_str() : "(none)");
        }
    }
    // Reached after a failed step as well, and a failure to delete does not change the answer.
    std::filesystem::remove_all(dir, ignored);
    return ok;
}

}  // namespace host

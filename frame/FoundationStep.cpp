// "TbStrandelSupport::YRLFoundation": ties the application's activation to the foundation
// library's suspend and resume broadcasts; and the directory registration that runs once
// "YRL::Foundation" has completed.
#include <boost/signals2/connection.hpp>

#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/Directories.h"
#include "qelcore/Messaging.h"
#include "tbcore/Utility.h"
#include "yrl/DirectoryRegistry.h"
#include "yrl/Messages.h"

namespace tbs::startup {
namespace {

using qelcore::UTF16String;
using qelcore::filesupport::Dir;
namespace commondirs = qelcore::filesupport::commondirs;

constexpr const char* kCategory = "YRLFoundationInitializer";

boost::signals2::connection& ActivationConnection() {
    static boost::signals2::connection connection;
    return connection;
}

// Synchronous, so both listeners (back end and media layer) have acted when the
// application's signal returns.
void OnApplicationActivated(bool activated) {
    if (activated)
        qelcore::messaging::BroadcastMessage(YRL::kStation_AppResume, YRL::ApplicationResumedMessage());
    else
        qelcore::messaging::BroadcastMessage(YRL::kStation_AppSuspend, YRL::ApplicationSuspendedMessage());
}

void StartFoundation() {
    auto connection = tbcore::utility::GetAppActivatedSignal().connect(OnApplicationActivated);
    ActivationConnection().disconnect();
    ActivationConnection() = connection;
}

void StopFoundation() { ActivationConnection().disconnect(); }

// The company, application and client version folders, one inside the other.
Dir ApplicationFolders(const Dir& base) {
    return Dir(Dir(Dir(base, qelcore::config::GetCompanyName()), qelcore::config::GetApplicationName()),
               qelcore::config::GetClientInternalVersion());
}

// Whether the language code, as a folder name, would leave the plugins folder (or name
// another path than it shows): a path separator, "..", or a NUL.
bool LeavesPluginsFolder(const UTF16String& code) {
    return code == u".." || code.find_first_of(std::u16string_view(u"/\\\0", 3)) != UTF16String::npos;
}

void Register(const char* key, const Dir& dir) { YRL::DirectoryRegistry::RegisterDirectory(dir.FullPath(), key); }

}  // namespace

void RegisterDirectories() {
    Register("application", commondirs::ExecutableDir());
    const UTF16String language = YRL::GetLanguageString();
    if (!LeavesPluginsFolder(language))
        Register("plugins.localized", Dir(commondirs::PluginsDir(), language));
    else
        TBS_TRACE(2, kCategory, "Language code \"" + qelcore::string::UTF16to8(language) +
                                    "\" would leave the plug-ins folder: no localized plug-ins folder");
    Register("plugins.nonlocalized", Dir(commondirs::PluginsDir(), u"Common"));
    Register("dictionaries", Dir(commondirs::ExecutableDir(), u"Dictionaries"));
    Register("userdocuments", ApplicationFolders(commondirs::UserDocumentsDir()));
    Register("keldrandocuments", Dir::PrefDir());
    Register("strandel.base.intermediate.path", ApplicationFolders(commondirs::UserCacheDir()));
    Register("qelshared.documents", commondirs::QELSharedDocumentsDir());
    Register("settings.nonlocalized", Dir(commondirs::ExecutableDir(), u"Settings"));
}

bool InitializeYRLFoundationStep() {
    auto& state = FoundationStepState();
    if (state.initialized || !state.record) return true;
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing YRLFoundation");
    ReportProgress(*state.record, u"YRLFoundation");
    StartFoundation();
    state.record.reset();
    return true;
}

namespace testing {
void ResetFoundationStep() { ActivationConnection().disconnect(); }
}  // namespace testing

// The flag is never cleared: the foundation is brought up once per process.
void TerminateYRLFoundationStep() {
    TBS_TRACE(6, kCategory, "Terminating YRLFoundation");
    StopFoundation();
}

}  // namespace tbs::startup

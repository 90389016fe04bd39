// "TbStrandelSupport::Backend": the preferences file, the library's preference overrides and
// the file cache's suspend and resume handling.
#include <atomic>
#include <memory>

#include <tbs/Preferences.h>

#include "be/FileCache.h"
#include "be/Project.h"
#include "frame/FileCacheRequest.h"
#include "frame/PreferenceOverrides.h"
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "qelcore/Listener.h"
#include "qelcore/Messaging.h"
#include "yrl/Messages.h"

namespace tbs::startup {
namespace {

constexpr const char* kCategory = "BackendInitializer";

// The word is both the request and the sign that a task is on its way: whoever changes it from
// none to something must post the task. Being a function-local static, it exists before its first
// use, whichever thread comes first.
std::atomic<uint32_t>& RequestWord() {
    static std::atomic<uint32_t> word{kFileCacheRequest_None};
    return word;
}

// Message ids, hashed on first use.
std::atomic<qelcore::messaging::MessageIdentifier>& SuspendedID() {
    static std::atomic<qelcore::messaging::MessageIdentifier> id{0};
    return id;
}
std::atomic<qelcore::messaging::MessageIdentifier>& ResumedID() {
    static std::atomic<qelcore::messaging::MessageIdentifier> id{0};
    return id;
}

class BackendListener : public qelcore::messaging::Listener {
public:
    // The stations hold a raw pointer to this object, so it must leave both before its memory
    // goes.
    ~BackendListener() override {
        qelcore::messaging::RemoveRawListener(YRL::kStation_AppSuspend, this);
        qelcore::messaging::RemoveRawListener(YRL::kStation_AppResume, this);
    }

    void HandleMessage(const qelcore::messaging::Message& message) override {
        using qelcore::messaging::MessageID;
        if (message.GetMessageID() == MessageID<YRL::ApplicationSuspendedMessage>(SuspendedID()))
            RequestFileCacheState(kFileCacheRequest_Suspend);
        else if (message.GetMessageID() == MessageID<YRL::ApplicationResumedMessage>(ResumedID()))
            RequestFileCacheState(kFileCacheRequest_Resume);
    }
};

std::unique_ptr<BackendListener>& TheListener() {
    static std::unique_ptr<BackendListener> listener;
    return listener;
}

qelcore::classref::InterfaceRef<BE::IFileCache> CurrentFileCache() {
    auto backend = BE::GetBackend();
    return backend ? backend.CheckedGet()->GetFileCache() : qelcore::classref::InterfaceRef<BE::IFileCache>();
}

// False if there is no back end, file cache or executor, or if the executor refuses the task;
// RequestFileCacheState then resets the word.
bool PostFileCacheTask() {
    auto cache = CurrentFileCache();
    if (!cache) return false;
    auto executor = cache.CheckedGet()->GetExecutor();
    return executor && executor->Post(RunFileCacheRequest, 0);
}

void StartBackend(const BackendStepConfig& config) {
    if (!config.skipReadingPreferences) LoadPreferencesFromFile(DefaultPreferencesFile());
    if (auto backend = BE::GetBackend()) {
        backend.CheckedGet()->SetPreferencesFile(DefaultPreferencesFile().FullPath());
        // Applied after the file has been loaded and its path set, since a later load could
        // overwrite the overrides.
        ApplyPreferenceOverrides();
    }
    auto listener = std::make_unique<BackendListener>();
    qelcore::messaging::AddRawListener(YRL::kStation_AppSuspend, listener.get());
    qelcore::messaging::AddRawListener(YRL::kStation_AppResume, listener.get());
    // Moving the pointer leaves the listener at the address the two stations were given.
    TheListener() = std::move(listener);  // a listener stored before goes
}

void StopBackend() {
    // The listener goes first, so no new request can arrive after the word is cleared.
    TheListener().reset();
    // A task posted earlier may still run after this; it finds no request and returns without
    // touching the file cache.
    ClearFileCacheRequest();
    if (auto backend = BE::GetBackend()) backend.CheckedGet()->Close();
}

}  // namespace

// Example: a suspend finds the word at 0, sets it to 2 and posts the task. A resume arriving
// before the task runs swaps 2 for 1 and posts nothing, so the one task only resumes.
void RequestFileCacheState(FileCacheRequest request) {
    const uint32_t previous = RequestWord().exchange(request);
    if (previous != kFileCacheRequest_None) return;  // the waiting task takes the newest request
    if (!PostFileCacheTask()) {
        // Not posted: drop the request (and any that replaced it meanwhile, which could not
        // be posted either) so that the next request tries again.
        RequestWord().exchange(kFileCacheRequest_None);
    }
}

void RunFileCacheRequest() {
    // Emptied before the work starts, so a request that arrives during a long suspend or resume
    // posts a task of its own. It also turns IsFileCacheRequestPending true, which tells the
    // running work to give way.
    const uint32_t request = RequestWord().exchange(kFileCacheRequest_None);
    if (request == kFileCacheRequest_None) return;
    auto cache = CurrentFileCache();
    if (!cache) return;
    if (request == kFileCacheRequest_Resume)
        cache.CheckedGet()->Resume({}, IsFileCacheRequestPending);
    else if (request == kFileCacheRequest_Suspend)
        cache.CheckedGet()->Suspend(IsFileCacheRequestPending, true);
}

bool IsFileCacheRequestPending() { return RequestWord().load() != kFileCacheRequest_None; }

void ClearFileCacheRequest() { RequestWord().exchange(kFileCacheRequest_None); }

namespace testing {
uint32_t GetFileCacheRequest() { return RequestWord().load(); }
// Resets only the listener and the request word; the step's flag and record stay, and the back end
// is not closed.
void ResetBackendStep() {
    TheListener().reset();
    ClearFileCacheRequest();
}
}  // namespace testing

bool InitializeBackendStep() {
    auto& state = BackendStepState();
    // Without a record this still counts as success, but the flag stays clear, so a later call
    // with a record can start the step.
    if (state.initialized || !state.record) return true;
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing Backend");
    ReportProgress(state.record->callbacks, u"Backend");
    StartBackend(*state.record);
    return true;  // the record stays until termination
}

void TerminateBackendStep() {
    auto& state = BackendStepState();
    if (!state.initialized) return;
    state.initialized = false;
    TBS_TRACE(6, kCategory, "Terminating Backend");
    StopBackend();
    // Dropped last. Another start then needs a new record, and a second termination returns at the
    // flag.
    state.record.reset();
}

}  // namespace tbs::startup

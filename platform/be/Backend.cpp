/*
 * Implements the back end object, the saving and post-load work of projects, and the status and
 * support objects that carry load logs. Callers reach the one BackendImpl through GetBackend, open
 * or create a project with it, then call Save or PostLoad on the project. Opening, saving,
 * post-loading and path transforming first consult one shared LoadControls record, so a forced
 * outcome comes before the real work. The testing functions write that record under its mutex, and
 * it stays in force until a reset. PostLoad passes logs on through the status that an ML load
 * support holds.
 */
#include <mutex>
#include <stdexcept>

#include "be/BackendServices.h"
#include "be/model/Change.h"
#include "be/model/ProjectFile.h"
#include "be/model/ProjectModel.h"
#include "ml/ProjectLoadSupport.h"
#include "qelcore/Logging.h"

namespace BE {
namespace {

// Forced outcomes, guarded by `mutex`. The two `has` flags exist because 0 is a valid forced code:
// after SetSaveResult(0), Save answers 0 without writing a file, which a bare saveResult of 0
// could not express.
struct LoadControls {
    std::mutex mutex;
    bool hasOpenResult = false;
    int32_t openResult = 0;
    bool withoutProject = false;
    bool openThrows = false;
    uint32_t openSteps = 0;
    UTF16String lastOpenPath;
    bool hasSaveResult = false;
    int32_t saveResult = 0;
    bool postLoadThrows = false;
    bool transformThrows = false;
    ProjectLog extraLog;
    bool backendMissing = false;
};

// Allocated on first use and never deleted, so code running during static destruction still finds
// a live mutex.
LoadControls& Controls() {
    static LoadControls* controls = new LoadControls;
    return *controls;
}

// Keeps the preference properties itself by forwarding IProperties to `preferences_`; the file
// cache and the preferences file come from BackendServices.
class BackendImpl : public BackendServices, public IProperties {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IBackend, IProperties>(this, iid);
    }

    bool Prepare() override { return true; }
    bool Read(const Key& key, SerializeableValueBase& value) const override { return preferences_.Read(key, value); }
    bool Has(const Key& key) const override { return preferences_.Has(key); }
    int32_t Write(const Key& key, const SerializeableValueBase& value, uint32_t flag) override {
        return preferences_.Write(key, value, flag);
    }
    bool Remove(const Key& key) override { return preferences_.Remove(key); }
    bool IsReadOnly(const Key& key) const override { return preferences_.IsReadOnly(key); }
    qelcore::utility::ImmutableString GetStation() const override { return station_; }
    bool ReadObject(const Key& key, InterfaceRef<UnknownBase>& object) const override {
        return preferences_.ReadObject(key, object);
    }
    int32_t WriteObject(const Key& key, const InterfaceRef<UnknownBase>& object) override {
        return preferences_.WriteObject(key, object);
    }
    model::PropertyStore& Preferences() { return preferences_; }

    // Only the path and the settings reach the new project; the two objects and the flag have no
    // effect.
    InterfaceRef<IProject> CreateProject(const UTF16String& path, const InterfaceRef<IProjectSettings>& settings,
                                         const InterfaceRef<UnknownBase>&, const InterfaceRef<UnknownBase>&, bool) override {
        return model::Ref<IProject>(model::ProjectImpl::Create(path, model::ImplOf<model::ProjectSettingsImpl>(settings)));
    }

    // Forced outcomes are tested in a fixed order: throwing, then a forced code, then success
    // without a project. `project` is assigned only after a successful load, so on the other paths
    // it keeps what the caller passed in, even when the answer is 0.
    int32_t OpenProject(const UTF16String& path, const InterfaceRef<IProgress>& progress,
                        InterfaceRef<IProject>& project) override {
        auto& c = Controls();
        uint32_t steps;
        {
            std::lock_guard lock(c.mutex);
            // Recorded before the forced outcomes, so GetLastOpenPath also reports opens that
            // throw or fail.
            c.lastOpenPath = path;
            if (c.openThrows) throw std::runtime_error("BE::IBackend::OpenProject failed");
            if (c.hasOpenResult) return c.openResult;
            if (c.withoutProject) return 0;
            // Copied out so that the lock is released before the progress callbacks and the load.
            // The mutex is not recursive: a callback that used one of the testing functions would
            // otherwise deadlock.
            steps = c.openSteps;
        }
        if (steps != 0 && progress) {
            progress->StartProgress(1, steps);
            for (uint32_t i = 1; i <= steps; ++i) {
                // True from UpdateProgress means cancel. With 3 steps and a cancel at step 2,
                // steps 1 and 2 are reported, progress is ended and the file is never read.
                if (progress->UpdateProgress(i)) {
                    progress->EndProgress();
                    return qelcore::codes::kUserCancelled;
                }
            }
            progress->EndProgress();
        }
        std::shared_ptr<model::ProjectImpl> opened;
        std::string error;
        // Only a negative result is a failure. A positive one is handed on to the caller together
        // with the project.
        const int32_t result = model::LoadProjectFile(path, opened, &error);
        if (result < 0) {
            qelcore::logging::LogError("BE::IBackend::OpenProject", qelcore::string::UTF16to8(path) + ": " + error);
            return result;
        }
        project = model::Ref<IProject>(opened);
        return result;
    }

private:
    model::PropertyStore preferences_;
    qelcore::utility::ImmutableString station_{"BE.Backend"};
};

// Created on first use, which the language makes thread-safe for a local static. The static's own
// reference keeps the object alive while callers take and drop theirs.
BackendImpl& TheBackend() {
    static const auto backend = qelcore::classref::MakeObject<BackendImpl>();
    return *backend;
}

}  // namespace

const qelcore::utility::ImmutableString kPrefsDefaultProjectSettings("BE.Prefs.DefaultProjectSettings");

// The same store that IProperties reads and writes, so a change made through either way shows in
// the other.
model::PropertyStore& detail::BackendProperties() { return TheBackend().Preferences(); }

// A back end set missing is only withheld: the object and its preferences live on, and references
// obtained earlier keep working.
InterfaceRef<IBackend> GetBackend() {
    auto& backend = TheBackend();
    {
        std::lock_guard lock(Controls().mutex);
        if (Controls().backendMissing) return {};
    }
    return qelcore::classref::RefTo<IBackend>(&backend);
}

namespace model {

// A forced result returns before anything is written, so the path and the dirty flag stay as they
// were even for a successful code. The last two arguments are ignored.
int32_t ProjectImpl::Save(const UTF16String& path, bool clearDirty, const InterfaceRef<IProgress>& progress, int32_t, int32_t) {
    {
        auto& c = Controls();
        std::lock_guard lock(c.mutex);
        if (c.hasSaveResult) return c.saveResult;
    }
    std::string error;
    const int32_t result = SaveProjectFile(*this, path, progress, &error);
    // Tests the message and not the result, so a text left by a successful save is logged too.
    if (!error.empty()) qelcore::logging::LogError("BE::IProject::Save", qelcore::string::UTF16to8(path) + ": " + error);
    // Without `clearDirty` the save acts as a copy: the project keeps its former path and stays
    // dirty if it was. A failed save changes neither.
    if (result >= 0 && clearDirty) {
        SetPath(path);
        SetDirty(false);
    }
    return result;
}

void ProjectImpl::PostLoad(const InterfaceRef<ML::IProjectLoadSupport>& loadSupport, const InterfaceRef<IProgress>& progress) {
    ProjectLog extra;
    bool fail;
    {
        auto& c = Controls();
        std::lock_guard lock(c.mutex);
        // Both controls are copied under one hold of the lock, so the calls on the status and the
        // progress below run without it.
        fail = c.postLoadThrows;
        extra = c.extraLog;
    }
    // The log goes to the status first, so a failure later in the work still leaves it there.
    if (auto status = loadSupport ? loadSupport->GetLoadStatus() : InterfaceRef<IProjectLoadStatus>()) {
        // Skipped without a load support or when its status is empty; the rest of the work still
        // runs.
        for (const auto& log : loadLog_) status->AddProjectLog(log);
        if (extra.GetEntryCount() != 0) status->AddProjectLog(extra);
    }
    if (fail) throw std::runtime_error("BE::IProject::PostLoad failed");
    // Steps count from 1 up to and including postLoadSteps_; 0 reports nothing. The answer of
    // UpdateProgress is ignored, so this part cannot be cancelled.
    if (progress)
        for (int32_t step = 1; step <= postLoadSteps_; ++step) progress->UpdateProgress(static_cast<uint64_t>(step));
}

}  // namespace model

namespace MediaPathUtils {
void Transform(const InterfaceRef<IProject>&, const ProjectItemList&) {
    std::lock_guard lock(Controls().mutex);
    if (Controls().transformThrows) throw std::runtime_error("BE::MediaPathUtils::Transform failed");
}
}  // namespace MediaPathUtils

namespace testing {

void SetBackendMissing(bool missing) {
    std::lock_guard lock(Controls().mutex);
    Controls().backendMissing = missing;
}
// Wins over SetOpenSucceedsWithoutProject but loses to SetOpenThrows, following the order of the
// tests in OpenProject.
void SetOpenResult(int32_t code) {
    std::lock_guard lock(Controls().mutex);
    Controls().hasOpenResult = true;
    Controls().openResult = code;
}
void SetOpenSucceedsWithoutProject(bool on) {
    std::lock_guard lock(Controls().mutex);
    Controls().withoutProject = on;
}
void SetOpenThrows(bool on) {
    std::lock_guard lock(Controls().mutex);
    Controls().openThrows = on;
}
void SetOpenProgressSteps(uint32_t steps) {
    std::lock_guard lock(Controls().mutex);
    Controls().openSteps = steps;
}
UTF16String GetLastOpenPath() {
    std::lock_guard lock(Controls().mutex);
    return Controls().lastOpenPath;
}
void SetSaveResult(int32_t code) {
    std::lock_guard lock(Controls().mutex);
    Controls().hasSaveResult = true;
    Controls().saveResult = code;
}
void SetPostLoadThrows(bool on) {
    std::lock_guard lock(Controls().mutex);
    Controls().postLoadThrows = on;
}
void SetTransformThrows(bool on) {
    std::lock_guard lock(Controls().mutex);
    Controls().transformThrows = on;
}
// Entries add up until the reset, and PostLoad copies them without removing them, so each later
// PostLoad with a status gets them again.
void AddLoadLogEntry(int32_t logType, const ProjectLoadLogEntry& entry) {
    std::lock_guard lock(Controls().mutex);
    Controls().extraLog.AddEntry(logType, entry);
}
// Puts the fields back one by one because the record holds a mutex and cannot be assigned whole. A
// field added to LoadControls needs its line here, or its value leaks into the next test.
void ResetProjectLoadControls() {
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    c.hasOpenResult = false;
    c.openResult = 0;
    c.withoutProject = false;
    c.openThrows = false;
    c.openSteps = 0;
    c.lastOpenPath.clear();
    c.hasSaveResult = false;
    c.saveResult = 0;
    c.postLoadThrows = false;
    c.transformThrows = false;
    c.extraLog = ProjectLog();
    c.backendMissing = false;
}
// Must not be called with the controls' mutex held, since the first call locks it. The property
// store is emptied in place, so references to it and to the back end stay valid.
void ResetBackend() {
    ResetProjectLoadControls();
    ResetExecutorControls();
    TheBackend().Preferences().Clear();
    ResetPreferences();
    ResetFileCache();
}

}  // namespace testing
}  // namespace BE

namespace ML {
namespace {

// Keeps logs in the order they were added. The mutex lets one thread add while another reads.
class LoadStatusImpl : public BE::IProjectLoadStatus {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<BE::IProjectLoadStatus>(this, iid);
    }
    std::vector<BE::ProjectLog> GetProjectLogs() const override {
        std::lock_guard lock(mutex_);
        // Answers a copy, so the caller can walk it without the lock while more logs arrive.
        return logs_;
    }
    void AddProjectLog(const BE::ProjectLog& log) override {
        std::lock_guard lock(mutex_);
        logs_.push_back(log);
    }

private:
    mutable std::mutex mutex_;
    std::vector<BE::ProjectLog> logs_;
};

// Never changes after construction and so needs no lock. It shares the status, so logs added by
// PostLoad are visible to whoever created that status.
class LoadSupportImpl : public IProjectLoadSupport {
public:
    LoadSupportImpl(int32_t type, qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> status)
        : type_(type), status_(std::move(status)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IProjectLoadSupport>(this, iid);
    }
    int32_t GetLoadType() const override { return type_; }
    qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> GetLoadStatus() const override { return status_; }

private:
    int32_t type_;
    qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> status_;
};

}  // namespace

namespace ProjectLoadStatus {
qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> Create() {
    return BE::model::Ref<BE::IProjectLoadStatus>(qelcore::classref::MakeObject<LoadStatusImpl>());
}
}  // namespace ProjectLoadStatus

namespace ProjectLoadSupport {
// The project is not used. An empty status is accepted and makes PostLoad skip its logs.
qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> Create(
    const qelcore::classref::InterfaceRef<BE::IProject>&, int32_t loadType,
    const qelcore::classref::InterfaceRef<BE::IProjectLoadStatus>& status) {
    auto support = qelcore::classref::MakeObject<LoadSupportImpl>(loadType, status);
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(support.get(), support);
}
}  // namespace ProjectLoadSupport

}  // namespace ML

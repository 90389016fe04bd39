/*
 * Plays the encoding application inside the process: clients ask for formats, presets and jobs,
 * while tests fill the catalogue and read back what was recorded. One application object under one
 * mutex holds the catalogue, switches, counters and job list. A request with a reply callback
 * fixes its status and result during the call and passes them to Deliver, which runs the callback
 * later, on a reply thread or in PumpORVReplies. A client goes from Connect to a handle, through
 * AddToQueue to a job, and through AddOutput to an output.
 */
#include "tethra/ORVServer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "qelcore/CallLog.h"
#include "qelcore/Executor.h"
#include "qelcore/ResultCodes.h"

namespace tethra {

// Points at the same record as the job that made the output, so a preset or range set here shows
// up in that job's entry.
struct ORVJobOutput::State {
    std::shared_ptr<testing::ORVJobRecord> record;
};

struct ORVJob::State {
    std::shared_ptr<testing::ORVJobRecord> record;
};

namespace {

using Task = std::function<void()>;

// The pair of identifiers is not a unique key: several presets may share it, and GetPresets
// returns them all.
struct PresetEntry {
    uint32_t firstID;
    uint32_t secondID;
    EncoderPresetRef preset;
};

// The fake encoding application: one per process, reset after every test.
struct ORVApplication {
    // Guards the fields below and the contents of the job records. It is not recursive, so replies
    // must run without it: they may call straight back into the client functions.
    std::mutex mutex;
    std::condition_variable idle;
    qelcore::UTF16String name = u"Orvello";
    qelcore::UTF16String launchPath;
    ORVFormatMap formats;
    std::vector<PresetEntry> presets;
    std::map<testing::ORVOperation, int32_t> failures;
    std::map<testing::ORVOperation, bool> withoutObject;
    std::vector<std::shared_ptr<testing::ORVJobRecord>> jobs;
    uint32_t batchStarts = 0;
    uint32_t connects = 0;
    uint32_t disconnects = 0;

    bool threaded = true;
    std::deque<Task> queued;  // manual delivery
    qelcore::threads::ExecutorRef thread;
    size_t inFlight = 0;  // posted to the thread and not finished
};

ORVApplication& App() {
    // Never deleted, so a reply thread still running at program exit finds the mutex intact.
    static auto* app = new ORVApplication;
    return *app;
}

// Status of the next reply to `op`, under the lock.
int32_t StatusOf(ORVApplication& app, testing::ORVOperation op) {
    // An operation with no entry succeeds with status 0; find keeps a lookup from adding one.
    auto it = app.failures.find(op);
    return it == app.failures.end() ? 0 : it->second;
}

bool WithoutObject(ORVApplication& app, testing::ORVOperation op) {
    auto it = app.withoutObject.find(op);
    return it != app.withoutObject.end() && it->second;
}

// Queues a reply; it runs later, never inside the call that asked for it.
void Deliver(Task reply) {
    // The caller must have released the lock, since it is taken here. That is why each request
    // works out its status in an inner block and calls this after it.
    auto& app = App();
    std::unique_lock lock(app.mutex);
    if (!app.threaded) {
        app.queued.push_back(std::move(reply));
        return;
    }
    if (!app.thread) app.thread = qelcore::threads::CreateAsyncThreadedExecutor("ORVReplies", 1, 0);
    // Raised under the lock and before Post. If it came later, a fast reply could lower the count
    // from 0 and wrap it, or WaitForORVReplies could return too early.
    ++app.inFlight;
    // This copy keeps the executor alive after the unlock, even if ResetORVServer moves the shared
    // one away.
    auto thread = app.thread;
    lock.unlock();
    const bool posted = thread->Post([reply = std::move(reply)] {
        // Lowers the count when the task ends, after the reply has returned. A reply that asks for
        // another one raises the count from 1 to 2 before this takes it back to 1, so a waiter
        // never sees 0 in the middle of a chain.
        struct Done {
            ~Done() {
                auto& a = App();
                std::lock_guard l(a.mutex);
                --a.inFlight;
                a.idle.notify_all();
            }
        } done;
        reply();
    });
    // A refused task never reaches Done, so its count is taken back here; otherwise
    // WaitForORVReplies would wait forever. The reply itself is dropped.
    if (!posted) {
        std::lock_guard l(app.mutex);
        --app.inFlight;
        app.idle.notify_all();
    }
}

}  // namespace

void EncoderPreset::GetExporterSettings(const boost::function<void(int32_t, const std::string&)>& reply) const {
    int32_t status;
    {
        auto& app = App();
        std::lock_guard lock(app.mutex);
        // The status is read at the time of the request. A failure set between this call and the
        // delivery does not change the reply.
        status = StatusOf(app, testing::ORVOperation::ExporterSettings);
    }
    // The text is copied into the task, so the preset may be gone by the time the reply runs. On
    // failure the text is empty.
    Deliver([reply, status, text = status == 0 ? d_.exporterSettings : std::string()] { reply(status, text); });
}

void EncoderPreset::GetExporterSettingsSummary(
    const boost::function<void(int32_t, const qelcore::UTF16String&)>& reply) const {
    int32_t status;
    {
        auto& app = App();
        std::lock_guard lock(app.mutex);
        status = StatusOf(app, testing::ORVOperation::SettingsSummary);
    }
    Deliver([reply, status, text = status == 0 ? d_.settingsSummary : qelcore::UTF16String()] { reply(status, text); });
}

void EncoderPreset::GetOutputFiles(
    const qelcore::filesupport::File& output,
    const boost::function<void(int32_t, const std::vector<qelcore::filesupport::File>&)>& reply) const {
    int32_t status;
    {
        auto& app = App();
        std::lock_guard lock(app.mutex);
        status = StatusOf(app, testing::ORVOperation::OutputFiles);
    }
    std::vector<qelcore::filesupport::File> files;
    if (status == 0) {
        // An output of clip.mov with the extensions .mp4 and .wav gives clip.mp4 and clip.wav, in
        // that order. A failed request replies with an empty list.
        if (d_.outputExtensions.empty()) files.push_back(output);
        for (const auto& extension : d_.outputExtensions) {
            auto path = output.NativePath();
            path.replace_extension(extension);
            files.emplace_back(path);
        }
    }
    Deliver([reply, status, files] { reply(status, files); });
}

void ORVJobOutput::SetPreset(const qelcore::utility::Guid& presetID) {
    std::lock_guard lock(App().mutex);
    // The identifier is stored as given, without a look at the catalogue; the flag tells a preset
    // that was set from a default one.
    state_->record->hasPreset = true;
    state_->record->presetID = presetID;
}

void ORVJobOutput::SetRange(bool useRange, const boost::rational<int64_t>& in, const boost::rational<int64_t>& out) {
    std::lock_guard lock(App().mutex);
    // Both ends are stored even when useRange is false, and their order is not checked.
    auto& r = *state_->record;
    r.hasRange = true;
    r.useRange = useRange;
    r.in = in;
    r.out = out;
}

void ORVJob::SetTemporaryFilesDirectory(const qelcore::filesupport::Dir& dir) {
    std::lock_guard lock(App().mutex);
    state_->record->hasTemporaryFilesDirectory = true;
    state_->record->temporaryFilesDirectory = dir;
}

void ORVJob::AddOutput(const boost::function<void(int32_t, const ORVJobOutputRef&)>& reply, uint32_t formatClassID,
                       uint32_t formatFileType, const qelcore::filesupport::File& output) {
    auto& app = App();
    int32_t status;
    ORVJobOutputRef result;
    {
        std::lock_guard lock(app.mutex);
        status = StatusOf(app, testing::ORVOperation::AddOutput);
        if (status == 0) {
            // A job has room for one output. A second successful AddOutput overwrites these fields
            // but leaves an earlier preset and range in place, and both output objects then write
            // to the same record.
            auto& r = *state_->record;
            r.hasOutput = true;
            r.output = output;
            r.formatClassID = formatClassID;
            r.formatFileType = formatFileType;
            if (!WithoutObject(app, testing::ORVOperation::AddOutput))
                result = std::make_shared<ORVJobOutput>(std::make_shared<ORVJobOutput::State>(
                    ORVJobOutput::State{state_->record}));
        }
    }
    Deliver([reply, status, result] { reply(status, result); });
}

qelcore::UTF16String ORVServerHandle::GetName() const {
    std::lock_guard lock(App().mutex);
    return App().name;
}

void ORVServerHandle::GetFormats(ORVFormatMap& formats) const {
    std::lock_guard lock(App().mutex);
    // Merges into the caller's map: a name already there is overwritten and other names stay. The
    // answer is immediate and does not pass through Deliver.
    for (const auto& [name, record] : App().formats) formats[name] = record;
}

void ORVServerHandle::GetPresets(const boost::function<void(int32_t, const std::vector<EncoderPresetRef>&)>& reply,
                                 uint32_t firstID, uint32_t secondID) const {
    auto& app = App();
    int32_t status;
    std::vector<EncoderPresetRef> found;
    {
        std::lock_guard lock(app.mutex);
        status = StatusOf(app, testing::ORVOperation::Presets);
        // Both identifiers must match exactly. Matches keep the order in which they were added,
        // and no match is still a success with an empty list.
        if (status == 0)
            for (const auto& entry : app.presets)
                if (entry.firstID == firstID && entry.secondID == secondID) found.push_back(entry.preset);
    }
    Deliver([reply, status, found] { reply(status, found); });
}

void ORVServerHandle::AddToQueue(const boost::function<void(int32_t, const ORVJobRef&)>& reply,
                                 const qelcore::filesupport::File& source, const EncodeRequest& request,
                                 int32_t priority) {
    auto& app = App();
    int32_t status;
    ORVJobRef job;
    {
        std::lock_guard lock(app.mutex);
        status = StatusOf(app, testing::ORVOperation::AddToQueue);
        if (status == 0) {
            // Of the whole request only its identifier is kept. The record joins the list before
            // the reply runs, and it does so even when the reply is set to carry no job.
            auto record = std::make_shared<testing::ORVJobRecord>();
            record->source = source;
            record->requestID = request.requestID;
            record->priority = priority;
            app.jobs.push_back(record);
            if (!WithoutObject(app, testing::ORVOperation::AddToQueue))
                job = std::make_shared<ORVJob>(std::make_shared<ORVJob::State>(ORVJob::State{record}));
        }
    }
    Deliver([reply, status, job] { reply(status, job); });
}

void ORVServerHandle::StartBatch() {
    qelcore::testing::LogCall("tethra::ORVServerHandle::StartBatch()");
    std::lock_guard lock(App().mutex);
    ++App().batchStarts;
}

ORVServer::ORVServer() = default;
ORVServer::~ORVServer() = default;

void ORVServer::Connect(const boost::function<void(int32_t, const ORVServerHandleRef&)>& reply, int32_t mode,
                        const qelcore::UTF16String& address) {
    qelcore::testing::LogCall("tethra::ORVServer::Connect(" + std::to_string(mode) + ", \"" +
                              qelcore::string::UTF16to8(address) + "\")");
    auto& app = App();
    int32_t status;
    ORVServerHandleRef handle;
    {
        std::lock_guard lock(app.mutex);
        // Counts attempts, so a connection that is set to fail is included.
        ++app.connects;
        status = StatusOf(app, testing::ORVOperation::Connect);
        // The reply has three forms: a nonzero status with a null handle, status 0 with a null
        // handle, or status 0 with a handle.
        if (status == 0 && !WithoutObject(app, testing::ORVOperation::Connect))
            handle = std::make_shared<ORVServerHandle>();
    }
    Deliver([reply, status, handle] { reply(status, handle); });
}

void ORVServer::Disconnect() {
    qelcore::testing::LogCall("tethra::ORVServer::Disconnect()");
    std::lock_guard lock(App().mutex);
    ++App().disconnects;
}

qelcore::UTF16String GetORVLaunchPath() {
    std::lock_guard lock(App().mutex);
    return App().launchPath;
}

namespace testing {

void SetORVFailure(ORVOperation op, int32_t status) {
    std::lock_guard lock(App().mutex);
    App().failures[op] = status;
}

void SetORVReplyWithoutObject(ORVOperation op, bool on) {
    std::lock_guard lock(App().mutex);
    App().withoutObject[op] = on;
}

void SetORVServerName(const qelcore::UTF16String& name) {
    std::lock_guard lock(App().mutex);
    App().name = name;
}

void AddORVFormat(const qelcore::UTF16String& name, const ORVFormatRecord& record) {
    std::lock_guard lock(App().mutex);
    App().formats[name] = record;
}

void AddORVPreset(uint32_t firstID, uint32_t secondID, const EncoderPreset::Description& preset) {
    std::lock_guard lock(App().mutex);
    // One shared preset is made here and handed to every matching request, so a client's reference
    // outlives a reset of the catalogue.
    App().presets.push_back({firstID, secondID, std::make_shared<EncoderPreset>(preset)});
}

void SetORVLaunchPath(const qelcore::UTF16String& path) {
    std::lock_guard lock(App().mutex);
    App().launchPath = path;
}

void SetORVRepliesThreaded(bool threaded) {
    std::lock_guard lock(App().mutex);
    // Affects only later requests. Replies already queued for pumping stay there until they are
    // pumped or reset.
    App().threaded = threaded;
}

size_t PumpORVReplies() {
    auto& app = App();
    size_t count = 0;
    for (;;) {
        Task reply;
        {
            // The lock covers only the removal, because the reply may queue another. That one is
            // run by this same loop: one queued reply that asks for one more gives a count of 2.
            std::lock_guard lock(app.mutex);
            if (app.queued.empty()) return count;
            reply = std::move(app.queued.front());
            app.queued.pop_front();
        }
        reply();
        ++count;
    }
}

size_t GetPendingORVReplyCount() {
    std::lock_guard lock(App().mutex);
    // A reply running on the thread still counts, but one being run by PumpORVReplies has already
    // left the queue and does not.
    return App().queued.size() + App().inFlight;
}

void WaitForORVReplies() {
    auto& app = App();
    std::unique_lock lock(app.mutex);
    // Looks at threaded replies only; those queued for pumping are not waited for. Never call this
    // from a reply on the thread, which would wait for its own count to drop.
    app.idle.wait(lock, [&] { return app.inFlight == 0; });
}

std::vector<ORVJobRecord> GetORVJobs() {
    std::lock_guard lock(App().mutex);
    std::vector<ORVJobRecord> jobs;
    // Copies each record, so the result does not change when a client later alters the job.
    for (const auto& job : App().jobs) jobs.push_back(*job);
    return jobs;
}

uint32_t GetORVBatchStartCount() {
    std::lock_guard lock(App().mutex);
    return App().batchStarts;
}

uint32_t GetORVConnectCount() {
    std::lock_guard lock(App().mutex);
    return App().connects;
}

uint32_t GetORVDisconnectCount() {
    std::lock_guard lock(App().mutex);
    return App().disconnects;
}

void ResetORVServer() {
    auto& app = App();
    qelcore::threads::ExecutorRef thread;
    std::deque<Task> dropped;
    {
        std::lock_guard lock(app.mutex);
        thread = std::move(app.thread);
        // The replies are moved out so that they are destroyed outside the lock; what they
        // captured may run code of its own when released.
        dropped.swap(app.queued);
    }
    // Stop waits for a running reply, which may take the lock itself.
    if (thread) thread->Stop();
    dropped.clear();
    std::lock_guard lock(app.mutex);
    app.name = u"Orvello";
    app.launchPath.clear();
    app.formats.clear();
    app.presets.clear();
    app.failures.clear();
    app.withoutObject.clear();
    app.jobs.clear();
    app.batchStarts = app.connects = app.disconnects = 0;
    app.threaded = true;
    // Cleared only after Stop, because a reply finishing later would lower the count below 0 and
    // wrap it.
    app.inFlight = 0;
}

}  // namespace testing

}  // namespace tethra

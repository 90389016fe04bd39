// The media cache cleaner: removes from the media cache database the entries whose media
// files are gone, with their cache files, on a thread of its own, reporting on a station
// that is new for every run.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "be/Preferences.h"
#include "be/Project.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Executor.h"
#include "qelcore/Messaging.h"
#include "yrl/BatchOperation.h"
#include "yrl/MediaCacheDatabase.h"
#include "yrl/Messages.h"

namespace YRL {
namespace {

namespace fs = std::filesystem;
using qelcore::utility::ImmutableString;

// The table declares no key of its own, so the cleaner addresses rows by SQLite's implicit rowid,
// and the same pair of paths may occur more than once.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS MediaCacheEntries (media_path TEXT NOT NULL, cache_path TEXT NOT NULL)";

// Switches shared by every cleaner in the process. The mutex guards all fields, and no code here
// holds it together with a CleanerCore's mutex, so the two cannot deadlock.
struct Controls {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool fails = false;
    bool startFails = false;
    std::shared_ptr<testing::ScriptedBatchOperation> scripted;
};

Controls& TheControls() {
    static auto* controls = new Controls;
    return *controls;
}

// ---- SQLite ------------------------------------------------------------------------------

class Database {
public:
    // SQLite usually hands back a handle even when opening fails, and that handle must be closed
    // too. Close also nulls it, so IsOpen tells whether opening worked.
    Database(const fs::path& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) Close();
    }
    ~Database() { Close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Get() const { return db_; }
    bool Exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    void Close() {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
};

// Must be destroyed before its Database, because sqlite3_close refuses while a statement is not
// finalised. Declaring it after the Database in the same scope ensures that.
class Statement {
public:
    Statement(const Database& db, const char* sql) {
        // A database that did not open leaves the statement null, so one IsValid check covers both
        // a failed open and a failed prepare.
        if (db.IsOpen() && sqlite3_prepare_v2(db.Get(), sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return statement_ != nullptr; }
    sqlite3_stmt* Get() const { return statement_; }
    bool BindText(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
        return sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    // Copies the text, since SQLite's pointer is good only until the next step, reset or finalise.
    // A NULL column reads as empty.
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Groups the cleaner's deletions: a new transaction every kRowsPerTransaction rows.
class Transaction {
public:
    static constexpr size_t kRowsPerTransaction = 500;

    explicit Transaction(Database& db) : db_(db) {}
    // Every early return between Batch and Commit ends here, which undoes the unfinished batch
    // only; batches committed before stay.
    ~Transaction() {
        if (open_) db_.Exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Before row `index`: commits the batch that is full and begins the next. False on failure.
    bool Batch(size_t index) {
        // With 1200 rows, index 0 begins a batch, 1 to 499 go on in it, 500 and 1000 commit and
        // begin anew, and the caller's last Commit writes the remaining 200.
        if (open_ && index % kRowsPerTransaction != 0) return true;
        // IMMEDIATE takes the write lock at once, so a database locked by another writer fails
        // here and not at the batch's first deletion.
        return Commit() && (open_ = db_.Exec("BEGIN IMMEDIATE"));
    }
    /// Commits the batch begun, if any. False on failure.
    bool Commit() {
        if (!open_) return true;
        // Cleared before the attempt, so the destructor does not roll back a second time. A failed
        // COMMIT can leave SQLite's transaction open, hence the ROLLBACK below.
        open_ = false;
        if (db_.Exec("COMMIT")) return true;
        db_.Exec("ROLLBACK");
        return false;
    }

private:
    Database& db_;
    bool open_ = false;
};

struct Row {
    sqlite3_int64 id;
    testing::MediaCacheEntry entry;
};

// ---- one run -----------------------------------------------------------------------------

struct Run {
    ImmutableString station;
    // Atomic because the worker reads it between rows without taking the core's mutex.
    std::atomic<bool> cancelled{false};
};

// State shared by the cleaner and its posted work through a shared_ptr, so the work never needs
// the cleaner object itself. `current` is null when no run is going; `station` belongs to the
// current run, or to the next one when idle.
struct CleanerCore {
    std::mutex mutex;
    uint64_t object = 0;
    uint64_t runs = 0;
    ImmutableString station;
    std::shared_ptr<Run> current;

    // Called with the lock held: the next run reports elsewhere.
    void NextStation() {
        ++runs;
        // Object 3 starts on "YRL.MediaCacheCleaner.3.1"; when its first run ends, runs becomes 1
        // and the station ends in ".3.2".
        station = ImmutableString("YRL.MediaCacheCleaner." + std::to_string(object) + "." + std::to_string(runs + 1));
    }
};

uint64_t NextObjectNumber() {
    static std::atomic<uint64_t> number{0};
    return ++number;
}

fs::path ToPath(const qelcore::UTF16String& text) { return fs::path(qelcore::string::UTF16to8(text)); }

// Cache files are deleted only inside the media cache files folder: the database's text
// never chooses what gets removed elsewhere. Both paths are made canonical (links resolved,
// "." and ".." gone) and compared component by component.
class CacheFolder {
public:
    /// A folder that is no directory (or none) holds nothing.
    explicit CacheFolder(const fs::path& folder) {
        std::error_code error;
        // On each failure parts_ stays empty, and Holds then refuses every file.
        if (folder.empty() || !fs::is_directory(folder, error) || error) return;
        auto canonical = fs::canonical(folder, error);
        if (!error) parts_ = Components(canonical);
    }

    bool Holds(const fs::path& file) const {
        if (parts_.empty()) return false;
        std::error_code error;
        // weakly_canonical accepts a path whose last parts do not exist, where canonical would
        // report an error for a cache file that is already gone.
        const auto f = Components(fs::weakly_canonical(file, error));
        // The file needs more components than the folder, so the folder itself is never held. For
        // /media/cache, /media/cache/a.bin passes, while /media/cache-old/a.bin fails at the third
        // component although the text begins alike, and /media/cache/../x/y has become /media/x/y
        // and fails too.
        return !error && f.size() > parts_.size() && std::equal(parts_.begin(), parts_.end(), f.begin());
    }

private:
    // The non-empty components of a path (a trailing separator gives an empty one).
    static std::vector<fs::path> Components(const fs::path& path) {
        std::vector<fs::path> parts;
        for (const auto& part : path)
            if (!part.empty()) parts.push_back(part);
        return parts;
    }

    std::vector<fs::path> parts_;
};

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Waits while a test holds the cleaner; false when the run was cancelled meanwhile.
bool PassHold(const Run& run) {
    auto& c = TheControls();
    std::unique_lock lock(c.mutex);
    // The flag is part of the condition, so a cancel ends the wait even while the hold stays on.
    c.changed.wait(lock, [&] { return !c.held || run.cancelled.load(); });
    return !run.cancelled.load();
}

// Answers false on failure; a cancelled run answers true and has stopped early.
bool Clean(Run& run) {
    {
        // Read once at the start, so changing the switch does not affect a run already past this
        // point.
        std::lock_guard lock(TheControls().mutex);
        if (TheControls().fails) return false;
    }
    auto backend = BE::GetBackend();
    auto preferences = backend ? backend.CheckedGet()->GetPreferences() : nullptr;
    if (!preferences) return false;
    qelcore::UTF16String databaseFolder, filesFolder;
    if (preferences.CheckedGet()->GetMediaCacheDatabasePath(databaseFolder) < 0) return false;
    // Unlike the database folder, this one is optional: without it CacheFolder holds nothing, so
    // rows are still removed but no cache file is.
    if (preferences.CheckedGet()->GetMediaCacheFilesPath(filesFolder) < 0) filesFolder.clear();

    const fs::path file = ToPath(databaseFolder) / kMediaCacheDatabaseFileName;
    if (!Exists(file)) {  // no database yet: nothing is cached
        qelcore::messaging::BroadcastMessage(run.station, UpdateOperationProgressMessage(run.station, 1.0f));
        return true;
    }
    // Opened without SQLITE_OPEN_CREATE, so a file that vanished since the check is not made anew.
    // A failed open shows up as an invalid select below.
    Database db(file, SQLITE_OPEN_READWRITE);
    // All rows are read before the first deletion. The select is finalised at the end of its
    // block, so it is not open during the commits, and the row count is known for the progress
    // fraction.
    std::vector<Row> rows;
    {
        Statement select(db, "SELECT rowid, media_path, cache_path FROM MediaCacheEntries ORDER BY rowid");
        if (!select.IsValid()) return false;
        int step;
        while ((step = sqlite3_step(select.Get())) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(select.Get(), 0), {select.Text(1), select.Text(2)}});
        // A read that broke off midway fails the run, so cleaning never works from a partial list.
        if (step != SQLITE_DONE) return false;
    }
    Statement remove(db, "DELETE FROM MediaCacheEntries WHERE rowid = ?1");
    if (!remove.IsValid()) return false;
    // The deletions are committed in batches: a transaction of its own for every row costs a
    // sync of the file each. A cancelled or failed run keeps what it committed; the rows it
    // left behind are found again by the next run.
    const CacheFolder cacheFolder(ToPath(filesFolder));
    // Declared after the database and the statement, so it is destroyed first and its ROLLBACK
    // still finds the database open.
    Transaction transaction(db);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A cancelled run keeps the deletions of its open batch. RunCleaner does not use the
        // answer in that case.
        if (!PassHold(run)) return transaction.Commit();
        if (!transaction.Batch(i)) return false;
        const auto& row = rows[i];
        if (!Exists(fs::path(row.entry.mediaPath))) {
            const fs::path cache(row.entry.cachePath);
            // A cache path that is empty or lies outside the folder leaves the file alone; the row
            // is deleted all the same.
            if (!row.entry.cachePath.empty() && cacheFolder.Holds(cache)) {
                std::error_code error;
                fs::remove(cache, error);
            }
            // The one prepared statement serves every row, and SQLite refuses a new binding on a
            // stepped statement until it is reset.
            sqlite3_reset(remove.Get());
            sqlite3_bind_int64(remove.Get(), 1, row.id);
            if (sqlite3_step(remove.Get()) != SQLITE_DONE) return false;
        }
        // Checked again because a cancel may have come during the file work; the row then sends no
        // progress.
        if (run.cancelled) return transaction.Commit();
        // With four rows the fractions are 0.25, 0.5, 0.75 and 1. Rows that are kept count as
        // well.
        const float fraction = static_cast<float>(i + 1) / static_cast<float>(rows.size());
        // Sent from the worker with no mutex held, so a listener may call Cancel from its handler.
        qelcore::messaging::BroadcastMessage(run.station, UpdateOperationProgressMessage(run.station, fraction));
    }
    if (!transaction.Commit()) return false;
    // The loop sent nothing for an empty table, so full progress is reported here, as for a
    // missing database.
    if (rows.empty())
        qelcore::messaging::BroadcastMessage(run.station, UpdateOperationProgressMessage(run.station, 1.0f));
    return true;
}

// The worker's whole job: cleans, then ends the run under the core's mutex. Cancel clears
// `current` under the same mutex, so either this function or Cancel moves the station on, never
// both for one run.
void RunCleaner(const std::shared_ptr<CleanerCore>& core, const std::shared_ptr<Run>& run) {
    const bool ok = Clean(*run);
    {
        std::lock_guard lock(core->mutex);
        // Comparing with `run` matters when a cancel was followed by a new Start: `current` is
        // then the newer run, which this older one must not clear.
        if (core->current != run || run->cancelled) return;  // cancelled: nothing more is sent
        core->current.reset();
        core->NextStation();
    }
    // After the state has moved on, so that a listener may start the next run from here.
    if (ok)
        qelcore::messaging::BroadcastMessage(run->station, OperationCompleteMessage(run->station));
    else
        qelcore::messaging::BroadcastMessage(run->station, OperationFailedMessage(run->station));
}

// Start makes a Run, publishes it as the core's current one and posts RunCleaner to the executor.
// The run ends in one of two ways: the worker finishes and sends complete or failed, or Cancel
// detaches it and it ends silently. Both move the station on, which makes each station good for
// one run.
class MediaCacheCleaner : public IBatchOperation, public IMediaCacheCleaner {
public:
    MediaCacheCleaner()
        : core_(std::make_shared<CleanerCore>()),
          executor_(qelcore::threads::CreateAsyncThreadedExecutor("MediaCacheClean", 1, 0)) {
        std::lock_guard lock(core_->mutex);
        core_->object = NextObjectNumber();
        core_->runs = 0;
        core_->station = ImmutableString("YRL.MediaCacheCleaner." + std::to_string(core_->object) + ".1");
    }
    ~MediaCacheCleaner() override {
        // Cancelling first sets the run's flag and wakes it from a hold, so work still going can
        // leave its loop at the next check before the executor is stopped.
        Cancel();
        executor_->Stop();
    }

    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IBatchOperation, IMediaCacheCleaner>(this, iid);
    }

    // Callers should read the station before Start, because a short run can finish and move it on
    // before they ask again.
    ImmutableString GetStation() const override {
        std::lock_guard lock(core_->mutex);
        return core_->station;
    }

    bool Start() override {
        {
            std::lock_guard lock(TheControls().mutex);
            if (TheControls().startFails) return false;
        }
        std::shared_ptr<Run> run;
        {
            std::lock_guard lock(core_->mutex);
            // One run at a time: a second Start is refused until the current run has finished or
            // been cancelled.
            if (core_->current) return false;
            run = std::make_shared<Run>();
            run->station = core_->station;
            core_->current = run;
        }
        // Posted after the core's lock is released. The lambda holds the core and the run, not
        // `this`.
        if (executor_->Post([core = core_, run] { RunCleaner(core, run); }, 0)) return true;
        std::lock_guard lock(core_->mutex);
        // The refused run sent nothing, so its station is not used up and the next Start takes the
        // same one.
        core_->current.reset();
        return false;
    }

    void Cancel() override {
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->current) return;
            core_->current->cancelled = true;
            // Clearing `current` at once lets a new Start succeed while the cancelled work is
            // still winding down.
            core_->current.reset();
            core_->NextStation();
        }
        // The flag was set without this mutex, so taking it before notifying matters: the worker
        // has either not yet tested the condition and will see the flag, or is already waiting and
        // gets the wake-up. Notifying without the lock could fall between its test and its wait
        // and be lost.
        std::lock_guard lock(TheControls().mutex);
        TheControls().changed.notify_all();
    }

    qelcore::UTF16String GetDescription() const override { return u"Cleaning the media cache database"; }

private:
    std::shared_ptr<CleanerCore> core_;
    qelcore::threads::ExecutorRef executor_;
};

// Makes a new cleaner with its own object number on each call, unless a scripted operation is set;
// then every caller shares that one object.
qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> CreateCleaner() {
    std::shared_ptr<testing::ScriptedBatchOperation> scripted;
    {
        std::lock_guard lock(TheControls().mutex);
        scripted = TheControls().scripted;
    }
    // The raw pointer selects the object and the shared_ptr beside it carries the ownership.
    if (scripted) return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(scripted.get(), scripted);
    auto cleaner = qelcore::classref::MakeObject<MediaCacheCleaner>();
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(cleaner.get(), cleaner);
}

const qelcore::classref::ClassRegistration kCleanerRegistration(kMediaCacheCleanerClassID, CreateCleaner);

}  // namespace

namespace testing {

void SetMediaCacheCleanerHeld(bool held) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().held = held;
    // Wakes workers when the hold is lifted; when it is being set they test the condition again
    // and go on waiting.
    TheControls().changed.notify_all();
}

void SetMediaCacheCleanerFails(bool fails) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().fails = fails;
}

void SetMediaCacheCleanerStartFails(bool fails) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().startFails = fails;
}

// A null operation brings the real cleaner back for later creations.
void RegisterScriptedCleaner(const std::shared_ptr<ScriptedBatchOperation>& operation) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().scripted = operation;
}

void RegisterMediaCacheCleanerClass() { qelcore::classref::RegisterClass(kMediaCacheCleanerClassID, CreateCleaner); }

void ResetMediaCacheCleaner() {
    std::lock_guard lock(TheControls().mutex);
    TheControls().held = false;
    TheControls().fails = false;
    TheControls().startFails = false;
    TheControls().scripted.reset();
    TheControls().changed.notify_all();
}

// Replaces any database in the folder with one holding just these entries. The error codes of the
// folder and file steps are not examined; a database that cannot be opened shows as a failed Exec.
bool CreateMediaCacheDatabase(const fs::path& folder, const std::vector<MediaCacheEntry>& entries) {
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path file = folder / kMediaCacheDatabaseFileName;
    fs::remove(file, error);
    Database db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db.Exec(kSchema)) return false;
    Statement insert(db, "INSERT INTO MediaCacheEntries (media_path, cache_path) VALUES (?1, ?2)");
    // All inserts share one transaction. An early return leaves it uncommitted, and closing the
    // database then rolls it back.
    if (!insert.IsValid() || !db.Exec("BEGIN")) return false;
    for (const auto& e : entries) {
        sqlite3_reset(insert.Get());
        if (!insert.BindText(1, e.mediaPath) || !insert.BindText(2, e.cachePath)) return false;
        if (sqlite3_step(insert.Get()) != SQLITE_DONE) return false;
    }
    sqlite3_reset(insert.Get());
    return db.Exec("COMMIT");
}

// Opens read-only, so a missing file is not created. An empty answer can mean no file, no table or
// no rows.
std::vector<MediaCacheEntry> ReadMediaCacheDatabase(const fs::path& folder) {
    std::vector<MediaCacheEntry> entries;
    Database db(folder / kMediaCacheDatabaseFileName, SQLITE_OPEN_READONLY);
    Statement select(db, "SELECT media_path, cache_path FROM MediaCacheEntries ORDER BY rowid");
    if (!select.IsValid()) return entries;
    while (sqlite3_step(select.Get()) == SQLITE_ROW) entries.push_back({select.Text(0), select.Text(1)});
    return entries;
}

// ---- the scripted operation --------------------------------------------------------------

struct ScriptedBatchOperation::State {
    mutable std::mutex mutex;
    uint64_t object = NextObjectNumber();
    int finishedRuns = 0;
    bool running = false;
    bool startResult = true;
    int starts = 0;
    int cancels = 0;
    qelcore::UTF16String description = u"Scripted operation";

    ImmutableString StationOf(int run) const {
        return ImmutableString("YRL.ScriptedOperation." + std::to_string(object) + "." + std::to_string(run));
    }
    // The run number is one more than the finished runs, whether or not one is going: after two
    // finished runs the station is that of run 3.
    ImmutableString Current() const { return StationOf(finishedRuns + 1); }
};

ScriptedBatchOperation::ScriptedBatchOperation() : state_(std::make_shared<State>()) {}

void* ScriptedBatchOperation::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<IBatchOperation, IMediaCacheCleaner>(this, iid);
}

ImmutableString ScriptedBatchOperation::GetStation() const {
    std::lock_guard lock(state_->mutex);
    return state_->Current();
}

bool ScriptedBatchOperation::Start() {
    std::lock_guard lock(state_->mutex);
    // Refused starts are counted too.
    ++state_->starts;
    if (!state_->startResult || state_->running) return false;
    state_->running = true;
    return true;
}

void ScriptedBatchOperation::Cancel() {
    std::lock_guard lock(state_->mutex);
    // Counts every call, but only a running operation moves on to the next station.
    ++state_->cancels;
    if (!state_->running) return;
    state_->running = false;
    ++state_->finishedRuns;
}

qelcore::UTF16String ScriptedBatchOperation::GetDescription() const {
    std::lock_guard lock(state_->mutex);
    return state_->description;
}

void ScriptedBatchOperation::SetStartResult(bool result) {
    std::lock_guard lock(state_->mutex);
    state_->startResult = result;
}

void ScriptedBatchOperation::SetDescription(const qelcore::UTF16String& text) {
    std::lock_guard lock(state_->mutex);
    state_->description = text;
}

void ScriptedBatchOperation::SendProgress(float fraction) {
    // GetStation has released the mutex by the time of the broadcast, so a listener may call back
    // into this object.
    const auto station = GetStation();
    qelcore::messaging::BroadcastMessage(station, UpdateOperationProgressMessage(station, fraction));
}

void ScriptedBatchOperation::SendComplete() {
    ImmutableString station;
    {
        std::lock_guard lock(state_->mutex);
        // The station is taken before the count goes up. For the first run the message goes out on
        // station 1 while GetStation already answers station 2, so a listener can start the next
        // run from its handler.
        station = state_->Current();
        state_->running = false;
        ++state_->finishedRuns;
    }
    qelcore::messaging::BroadcastMessage(station, OperationCompleteMessage(station));
}

void ScriptedBatchOperation::SendFailed() {
    ImmutableString station;
    {
        // Same order as in SendComplete: take the station, end the run, then broadcast unlocked.
        std::lock_guard lock(state_->mutex);
        station = state_->Current();
        state_->running = false;
        ++state_->finishedRuns;
    }
    qelcore::messaging::BroadcastMessage(station, OperationFailedMessage(station));
}

// Leaves the state untouched, so a late message from an ended run can arrive while a newer run is
// going.
void ScriptedBatchOperation::SendCompleteForRun(int run) {
    ImmutableString station;
    {
        std::lock_guard lock(state_->mutex);
        station = state_->StationOf(run);
    }
    qelcore::messaging::BroadcastMessage(station, OperationCompleteMessage(station));
}

int ScriptedBatchOperation::GetStartCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->starts;
}

int ScriptedBatchOperation::GetCancelCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancels;
}

bool ScriptedBatchOperation::IsRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

}  // namespace testing
}  // namespace YRL

/*
 * Lets the application read and change the media cache settings, clean the cache database and free
 * memory. The settings go straight to the back end, and a missing back end shows as an empty path
 * or false. Cleaning is asynchronous: a batch operation is started, its messages come in through a
 * station, and they are turned into progress and completion calls. One run at a time is allowed,
 * and its operation, station and callbacks are set and cleared together under one lock, while
 * calls to the operation's Start and Cancel and to the application are made outside it.
 */
#include <tbs/MediaCacheDatabaseHelper.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "be/Messages.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "frame/StaticConstants.h"
#include "mf/MediaManager.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Listener.h"
#include "qelcore/Messaging.h"
#include "yrl/BatchOperation.h"
#include "yrl/Messages.h"

namespace tbs {
namespace {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::messaging::MessageID;
using qelcore::messaging::MessageIdentifier;
using qelcore::utility::ImmutableString;

// Empty when there is no back end, so callers test the result before using CheckedGet.
InterfaceRef<BE::IPreferences> Preferences() {
    auto backend = BE::GetBackend();
    return backend ? backend.CheckedGet()->GetPreferences() : InterfaceRef<BE::IPreferences>();
}

InterfaceRef<BE::IProperties> BackendProperties() {
    return InterfaceRef<BE::IProperties>::QueryFrom(BE::GetBackend());
}

// A value that cannot be read, one of another type and a stored false all give false.
bool ReadSideBySide(const InterfaceRef<BE::IProperties>& properties) {
    BE::SerializeableValue<bool> value(false);
    try {
        return properties.CheckedGet()->Read(BE::kPrefsMediaCacheFilesSideBySide, value) && value.GetValue();
    } catch (const BE::exSerializeableTypeMismatch&) {
        return false;  // stored under another type: unreadable as a bool
    }
}

// A percentage of the fraction, which is first held to [0, 1].
uint32_t PercentOf(float fraction) {
    if (!(fraction > 0.0f)) return 0;  // also NaN
    if (fraction > 1.0f) fraction = 1.0f;
    // The cast cuts off decimals, so adding 0.5 rounds to the nearest: 0.456 becomes 46.1 and then
    // 46, while 1.0 becomes 100.5 and then 100.
    return static_cast<uint32_t>(fraction * 100.0f + 0.5f);
}

}  // namespace

// Listens to the running operation's station. Its state is locked: the messages arrive on
// the operation's thread while the application starts and cancels on its own.
class MediaCacheDatabaseHelper::Impl : public qelcore::messaging::Listener {
public:
    // The cleaner may turn out empty if the class cannot be created or lacks the interface; Clean
    // then returns false.
    Impl()
        : cleaner_(InterfaceRef<YRL::IMediaCacheCleaner>::QueryFrom(
              qelcore::classref::CreateClassInstanceRef(constants::kMediaCacheCleanerClassID))) {}

    // Leaves the station, which holds a raw pointer to this object. The operation itself is not
    // cancelled, and its callbacks are dropped uncalled.
    ~Impl() override { Stop(); }

    bool Clean(const ProgressCallback& progress, const CompletionCallback& completion) {
        InterfaceRef<YRL::IBatchOperation> operation;
        {
            std::lock_guard lock(mutex_);
            if (!cleaner_ || running_) return false;
            operation = qelcore::classref::Query<YRL::IBatchOperation>(cleaner_);
            if (!operation) return false;
            // The run is recorded in full before the operation starts, so that even a message sent
            // from inside Start passes the IsCurrentRun test.
            running_ = operation;
            station_ = operation.CheckedGet()->GetStation();
            progress_ = progress;
            completion_ = completion;
            qelcore::messaging::AddRawListener(station_, this);
        }
        // Outside the lock: an operation may report at once, on this thread.
        if (operation.CheckedGet()->Start()) return true;
        Stop();  // ready for the next attempt
        return false;
    }

    void Cancel() {
        InterfaceRef<YRL::IBatchOperation> operation;
        {
            std::lock_guard lock(mutex_);
            operation = running_;
        }
        if (!operation) return;
        // Called without the lock, because the operation may report its end from inside this call
        // and Finish needs the lock. If it reports nothing, Stop forgets the run and the
        // completion callback is not called.
        operation.CheckedGet()->Cancel();
        Stop();
    }

    void HandleMessage(const qelcore::messaging::Message& message) override {
        static std::atomic<MessageIdentifier> completeID{0}, failedID{0}, progressID{0};
        const auto id = message.GetMessageID();
        if (id == MessageID<YRL::OperationCompleteMessage>(completeID))
            Finish(static_cast<const YRL::OperationCompleteMessage&>(message).GetOperationStation(), true);
        else if (id == MessageID<YRL::OperationFailedMessage>(failedID))
            Finish(static_cast<const YRL::OperationFailedMessage&>(message).GetOperationStation(), false);
        else if (id == MessageID<YRL::UpdateOperationProgressMessage>(progressID))
            Progress(static_cast<const YRL::UpdateOperationProgressMessage&>(message));
    }

private:
    // Leaves the running operation's station and forgets the run. Never holds the lock while
    // leaving: that waits for a delivery in progress, which may itself want the lock.
    void Stop() {
        ImmutableString station;
        bool wasRunning;
        {
            std::lock_guard lock(mutex_);
            // Both values are saved first because TakeRun wipes them. With no run there is no
            // station to leave, so calling Stop again does no harm.
            wasRunning = !running_.IsEmpty();
            station = station_;
            TakeRun();
        }
        if (wasRunning) qelcore::messaging::RemoveRawListener(station, this);
    }

    // With the lock held.
    void TakeRun() {
        // An empty `running_` is what lets the next Clean through; clearing the callbacks also
        // releases whatever they captured.
        running_.Reset();
        station_ = ImmutableString();
        progress_.clear();
        completion_.clear();
    }

    // A message of an earlier run (another station) does not concern the current one.
    bool IsCurrentRun(const ImmutableString& station) const { return running_ && station == station_; }

    void Finish(const ImmutableString& station, bool completed) {
        CompletionCallback completion;
        {
            std::lock_guard lock(mutex_);
            // Also stops a second end message for the same run, so completion is reported once:
            // the first one has already cleared the run.
            if (!IsCurrentRun(station)) return;
            completion = completion_;
            TakeRun();
        }
        // Must come before the callback. If the callback starts a new run on the same station,
        // removing the listener afterwards would cut off that new run.
        qelcore::messaging::RemoveRawListener(station, this);
        if (!completion.empty()) completion(completed);  // stopped already: it may start again
    }

    void Progress(const YRL::UpdateOperationProgressMessage& message) {
        ProgressCallback progress;
        InterfaceRef<YRL::IBatchOperation> operation;
        {
            std::lock_guard lock(mutex_);
            if (!IsCurrentRun(message.GetOperationStation()) || progress_.empty()) return;
            // Copies keep the callback and the operation alive outside the lock, even if the run
            // is cleared by another thread meanwhile.
            progress = progress_;
            operation = running_;
        }
        progress(PercentOf(message.GetProgress()), 100, operation ? operation.CheckedGet()->GetDescription() : UTF16String());
    }

    const InterfaceRef<YRL::IMediaCacheCleaner> cleaner_;
    std::mutex mutex_;
    // Set exactly while a run is recorded; the station and the callbacks below mean something only
    // then.
    InterfaceRef<YRL::IBatchOperation> running_;
    ImmutableString station_;
    ProgressCallback progress_;
    CompletionCallback completion_;
};

MediaCacheDatabaseHelper::MediaCacheDatabaseHelper() : impl_(std::make_unique<Impl>()) {}
MediaCacheDatabaseHelper::~MediaCacheDatabaseHelper() = default;

UTF16String MediaCacheDatabaseHelper::GetMediaCacheDatabasePath() {
    UTF16String path;
    if (auto preferences = Preferences()) preferences.CheckedGet()->GetMediaCacheDatabasePath(path);
    return path;
}

bool MediaCacheDatabaseHelper::SetMediaCacheDatabasePath(const UTF16String& path, bool flag) {
    // False here means that nothing was changed, which covers an unchanged path as well as a
    // failure.
    if (path.empty() || path == GetMediaCacheDatabasePath()) return false;
    auto preferences = Preferences();
    // A negative result code is a failure; zero and above count as success.
    return preferences && preferences.CheckedGet()->SetMediaCacheDatabasePath(path, flag) >= 0;
}

bool MediaCacheDatabaseHelper::CanSetMediaCacheDatabasePath() {
    auto preferences = Preferences();
    return preferences && preferences.CheckedGet()->CanSetMediaCacheDatabasePath();
}

UTF16String MediaCacheDatabaseHelper::GetMediaCacheFilesPath() {
    UTF16String path;
    if (auto preferences = Preferences()) preferences.CheckedGet()->GetMediaCacheFilesPath(path);
    return path;
}

bool MediaCacheDatabaseHelper::SetMediaCacheFilesPath(const UTF16String& path) {
    // Without a back end the current path reads as empty, so a non-empty path passes this test and
    // fails at the preferences below.
    if (path.empty() || path == GetMediaCacheFilesPath()) return false;
    auto preferences = Preferences();
    return preferences && preferences.CheckedGet()->SetMediaCacheFilesPath(path) >= 0;
}

bool MediaCacheDatabaseHelper::CanSetMediaCacheFilesPath() {
    auto preferences = Preferences();
    return preferences && preferences.CheckedGet()->CanSetMediaCacheFilesPath();
}

bool MediaCacheDatabaseHelper::GetSideBySideCacheFiles() {
    auto properties = BackendProperties();
    return properties && ReadSideBySide(properties);
}

// True does not prove that the value was stored: an unchanged value and a read-only property
// return true as well. False means that the back end's properties could not be reached.
bool MediaCacheDatabaseHelper::SetSideBySideCacheFiles(bool value) {
    auto properties = BackendProperties();
    if (!properties) return false;
    // A value never stored reads as false, so setting false then writes nothing.
    if (ReadSideBySide(properties) == value) return true;
    if (properties.CheckedGet()->IsReadOnly(BE::kPrefsMediaCacheFilesSideBySide)) {
        // The value is left as it was; the warning is broadcast asynchronously, so listeners may
        // hear of it after this call has returned.
        qelcore::messaging::AsyncBroadcastMessage(properties.CheckedGet()->GetStation(),
                                                  BE::OverrideReadOnlyPropertyWarningMessage());
        return true;
    }
    properties.CheckedGet()->Write(BE::kPrefsMediaCacheFilesSideBySide, BE::SerializeableValue<bool>(value), false);
    return true;
}

bool MediaCacheDatabaseHelper::CleanMediaCacheDatabase(const ProgressCallback& progress,
                                                       const CompletionCallback& completion) {
    return impl_->Clean(progress, completion);
}

void MediaCacheDatabaseHelper::CancelCleanMediaCacheDatabase() { impl_->Cancel(); }

bool PurgeMemory(uint64_t bytes, bool urgent) {
    // Zero asks for as much as possible: PurgeMemory(0, true) passes the largest 64-bit value to
    // both purges.
    const uint64_t amount = bytes == 0 ? std::numeric_limits<uint64_t>::max() : bytes;
    const bool purged = MF::MM::Purge(amount, urgent ? 1 : 0) != 0;
    bool errorPurged = false;
    // Runs whether or not the first purge freed anything; one success is enough for a true result.
    if (urgent) errorPurged = MF::QELErrorManager().PurgeMemory(amount);
    return purged || errorPurged;
}

}  // namespace tbs

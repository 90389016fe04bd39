#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qelcore/Executor.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace qelcore::threads::testing {
class ManualExecutor;
}

namespace BE {

/// The back end's cache of open media files. It lets go of them while the application is
/// suspended and takes them up again on resumption; both run on its executor.
class IFileCache : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000301}");  // ours
    using CancelTest = std::function<bool()>;

    /// Where the cache's work is posted; may be null.
    virtual std::shared_ptr<qelcore::threads::Executor> GetExecutor() = 0;
    /// Closes the cached files; stops early when `cancel` answers true. Logged.
    virtual void Suspend(const CancelTest& cancel, bool flag) = 0;
    /// Opens the cached files (and `paths`) again; stops early on `cancel`. Logged.
    virtual void Resume(const std::vector<qelcore::UTF16String>& paths, const CancelTest& cancel) = 0;
};

/// Ends the back end's media relinking at shut-down. Logged.
void ShutdownMediaRelinking();

namespace testing {

void SetFileCacheMissing(bool missing);
void SetFileCacheExecutorMissing(bool missing);
/// The file cache's executor by default: its tasks run when the test says so.
std::shared_ptr<qelcore::threads::testing::ManualExecutor> GetFileCacheManualExecutor();
/// From now on (until reset) the cache posts to a thread of its own.
void UseThreadedFileCacheExecutor();
/// While held, Suspend and Resume wait (after being logged) until released.
void SetFileCacheHeld(bool held);
/// Waits until `count` Suspend/Resume calls have begun; false after `timeoutMs`.
bool WaitForFileCacheCalls(size_t count, int timeoutMs = 5000);

/// One Suspend or Resume as it ended: what the cancellation test answered then.
struct FileCacheCall {
    std::string operation;  // "Suspend" or "Resume"
    bool cancelled = false;
};
std::vector<FileCacheCall> GetFileCacheCalls();
bool IsFileCacheSuspended();
void ResetFileCache();

}  // namespace testing
}  // namespace BE

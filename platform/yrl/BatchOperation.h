#pragma once

#include <functional>
#include <memory>

#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

// Long operations of the foundation library that report on a station of their own.
namespace YRL {

/// A batch operation: its messages (YRL::UpdateOperationProgressMessage,
/// OperationCompleteMessage, OperationFailedMessage) arrive on its station, on the thread
/// the operation works on.
class IBatchOperation : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000200}");  // ours
    /// The station of the run that the next Start begins (of the running one while it runs).
    /// Every run has its own station.
    virtual qelcore::utility::ImmutableString GetStation() const = 0;
    /// Begins a run; false when it cannot start (or one already runs).
    virtual bool Start() = 0;
    /// Stops the run: it sends nothing more. Nothing happens when none runs.
    virtual void Cancel() = 0;
    virtual qelcore::UTF16String GetDescription() const = 0;
};

/// The cleaner of the media cache database (its class: kMediaCacheCleanerClassID). Also
/// answers IBatchOperation.
class IMediaCacheCleaner : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{72369F05-706F-4E24-BD79-6FA013A8D411}");
};

inline constexpr auto kMediaCacheCleanerClassID = qelcore::utility::GuidLiteral("{102BFB4C-1980-4e77-87DF-17B03D5B09DB}");

/// The media cache database's file inside the preferences' database folder.
inline constexpr const char* kMediaCacheDatabaseFileName = "Media Cache Database.sqlite";

namespace testing {

/// The cleaner's worker waits before each entry while held (a cancel still ends it).
void SetMediaCacheCleanerHeld(bool held);
/// The next runs fail (OperationFailedMessage) instead of cleaning.
void SetMediaCacheCleanerFails(bool fails);
/// Start answers false.
void SetMediaCacheCleanerStartFails(bool fails);
void ResetMediaCacheCleaner();

/// A batch operation driven by a test: Start answers what the test set and the test sends
/// its messages, from any thread. Register it as the cleaner class with
/// RegisterScriptedCleaner (it then answers IMediaCacheCleaner too).
class ScriptedBatchOperation : public IBatchOperation, public IMediaCacheCleaner {
public:
    ScriptedBatchOperation();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelcore::utility::ImmutableString GetStation() const override;
    bool Start() override;
    void Cancel() override;
    qelcore::UTF16String GetDescription() const override;

    void SetStartResult(bool result);
    void SetDescription(const qelcore::UTF16String& text);
    /// Broadcasts on the current run's station, synchronously on the calling thread.
    void SendProgress(float fraction);
    void SendComplete();
    void SendFailed();
    /// Broadcasts on the station of an earlier run (run 1 is the first).
    void SendCompleteForRun(int run);
    int GetStartCount() const;
    int GetCancelCount() const;
    bool IsRunning() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// The cleaner class makes `operation` until ResetMediaCacheCleaner.
void RegisterScriptedCleaner(const std::shared_ptr<ScriptedBatchOperation>& operation);
/// Registers the cleaner class again (after a test removed it).
void RegisterMediaCacheCleanerClass();

}  // namespace testing
}  // namespace YRL

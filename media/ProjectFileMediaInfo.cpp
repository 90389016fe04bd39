/*
 * Creates a project file's media information on an I/O executor while the main thread sits in a
 * modal progress dialog. Run starts a repeating tick and the job, then waits until the job, the
 * user or the time limit ends the dialog. The job stores its results under lock_ and then queues a
 * main-thread call that closes the dialog. The dialog pointer, the percentage and the tick count
 * are used on the main thread alone and need no lock.
 */
#include "media/ProjectFileMediaInfo.h"

#include <cmath>

#include "qelcore/Executor.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Threads.h"
#include "qelui/ProgressDialog.h"
#include "qelworkspace/Workspace.h"

namespace tbs {
namespace {

namespace codes = qelcore::codes;
using qelworkspace::workspace::WorkspaceUtils;

// Must be owned by a shared_ptr before Run is called, since weak_from_this would otherwise be
// empty and neither tick nor job would do anything. After a cancel or timeout the job may still be
// running, and its own reference keeps the object alive until it ends.
class FakeMediaInfoProgressDialog : public std::enable_shared_from_this<FakeMediaInfoProgressDialog> {
public:
    FakeMediaInfoProgressDialog(std::shared_ptr<OpenMessages> messages, bool quiet, UTF16String path,
                                MF::BinaryData privateData)
        : messages_(std::move(messages)), quiet_(quiet), path_(std::move(path)), privateData_(std::move(privateData)) {}

    int32_t Run() {
        auto* window = WorkspaceUtils::FindMainTopLevelWindow();
        auto* workspace = window ? window->GetWorkspace() : nullptr;
        if (!workspace) return codes::kGeneralFailure;

        // The dialog offers a cancel: a project that never finishes opening must not hold the
        // application in a modal loop.
        dialog_ = new qelui::dialogs::UI_ProgressDialog(workspace->GetDrawingSupplier(), path_, u"",
                                                        WorkspaceUtils::GetModalDialogParentNode(), true, false, false);
        dialog_->AddUseCount();
        dialog_->SetShowsPercent(true);
        dialog_->SetIndeterminate(false);
        dialog_->Display(true);

        // Tick and job capture a weak pointer, so a pending callback does not prolong the object's
        // life and does nothing once it is gone.
        std::weak_ptr<FakeMediaInfoProgressDialog> weak = weak_from_this();
        qelcore::threads::CallConditionalRepeatDelayFunctionAsynchronously(
            qelcore::threads::GetRegisteredMainThread(),
            [weak] {
                auto self = weak.lock();
                return self && self->Tick();
            },
            1000);
        io_ = qelcore::threads::CreateSubExecutor(qelcore::threads::CreateIOBoundExecutor(), 1);
        io_->Post([weak] {
            if (auto self = weak.lock()) self->CreateMediaInfoJob(std::move(self));
        });

        const bool cancelled = dialog_->RunModal();
        dialog_->ReleaseUseCount();
        // A late tick or completion call may still come while the job holds the object; the null
        // pointer makes it leave the dialog alone.
        dialog_ = nullptr;

        // The job may be storing its results at this moment. A cancel wins even over a finished
        // job.
        qelcore::threads::RecursiveMutexGuard guard(lock_);
        if (!guard) return codes::kLockTimeout;
        if (cancelled) return codes::kUserCancelled;
        if (!done_) return codes::kLockTimeout;  // the time limit ended the dialog
        return code_;
    }

    // Call only after Run has returned a non-negative code: Run has then seen done_ under the
    // lock, so the job's write is complete.
    InterfaceRef<BE::IMediaInfo> TakeMediaInfo() { return std::move(mediaInfo_); }
    MF::BinaryData GetPrivateData() {
        qelcore::threads::RecursiveMutexGuard guard(lock_);
        return guard ? privateData_ : MF::BinaryData();
    }

private:
    void CreateMediaInfoJob(std::shared_ptr<FakeMediaInfoProgressDialog> self) {
        InterfaceRef<BE::IMediaInfo> info;
        // The job works on a copy, so the lock is not held during the long import.
        MF::BinaryData data = GetPrivateData();
        std::map<UTF16String, UTF16String> scratch;
        const int32_t code = CreateMediaInfoDirect(*messages_, quiet_, path_, info, data, scratch);
        {
            qelcore::threads::RecursiveMutexGuard guard(lock_);
            if (guard) {
                mediaInfo_ = std::move(info);
                privateData_ = std::move(data);
                code_ = code;
                done_ = true;
            }
        }
        // The last reference may be this one: hand it to the main thread so the object (and
        // its I/O executor) never goes on the executor's own thread.
        qelcore::threads::AsyncCallFromMainThread(
            [self = std::move(self)]() mutable {
                // Dropping the strong reference first and locking again tells whether anyone else
                // still owns the object. If not, it is destroyed here, on the main thread, and
                // there is no dialog left to close.
                std::weak_ptr<FakeMediaInfoProgressDialog> weak = self;
                self.reset();
                if (auto alive = weak.lock()) alive->OnMediaInfoCreated();
            },
            0);
    }

    void OnMediaInfoCreated() {
        SetProgress(100.0);
        if (dialog_) dialog_->EndModal();
    }

    // Each step shrinks as the value grows, so the bar keeps moving without claiming to be done.
    // It takes 26 ticks to reach 26, passes 50 at tick 59, 75 at tick 108, 90 at tick 168 and 95
    // at tick 216. From there it gains 0.001 a tick and is still below 96 when the 600th tick ends
    // the dialog.
    bool Tick() {
        if (++ticks_ >= kProjectFileMediaInfoTimeLimitSeconds) {
            if (dialog_) dialog_->EndModal();
            return false;
        }
        const double p = percent_;
        double next = p;
        if (p > 99) next = p;
        else if (p > 95) next = p + 0.001;
        else if (p > 90) next = p + 0.1;
        else if (p > 75) next = p + 0.25;
        else if (p > 50) next = p + 0.5;
        else if (p > 25) next = p + 0.75;
        else next = p + 1.0;
        SetProgress(next);
        return true;
    }

    void SetProgress(double percent) {
        if (percent == percent_) return;
        percent_ = percent;
        // The dialog counts in hundredths of a percent, rounded: 95.05 is sent as 9505 of 10000.
        if (dialog_) dialog_->SetProgress(uint32_t(percent * 100 + 0.5), 10000, u"");
    }

    std::shared_ptr<OpenMessages> messages_;
    bool quiet_;
    UTF16String path_;
    MF::BinaryData privateData_;          // under lock_
    InterfaceRef<BE::IMediaInfo> mediaInfo_;  // written by the job before done_
    int32_t code_ = codes::kGeneralFailure;  // under lock_
    bool done_ = false;                     // under lock_
    double percent_ = 0;
    int ticks_ = 0;
    qelui::dialogs::UI_ProgressDialog* dialog_ = nullptr;
    qelcore::threads::RecursiveMutex lock_;
    qelcore::threads::ExecutorRef io_;
};

}  // namespace

int32_t CreateMediaInfoBehindProgressDialog(const std::shared_ptr<OpenMessages>& messages, bool quiet,
                                            const UTF16String& path, MF::BinaryData& privateData,
                                            InterfaceRef<BE::IMediaInfo>& mediaInfo) {
    auto dialog = std::make_shared<FakeMediaInfoProgressDialog>(messages, quiet, path, privateData);
    const int32_t code = dialog->Run();
    // The caller's two outputs stay untouched when the code is negative.
    if (code >= 0) {
        mediaInfo = dialog->TakeMediaInfo();
        privateData = dialog->GetPrivateData();
    }
    return code;
}

}  // namespace tbs

/*
 * Turns the progress messages of audio sources under preparation into percent steps on a progress
 * object, and lets the main window work off its waiting messages in between. The object's lifetime
 * frames the phase: messages move it forward, and destruction ends it.
 */
#include "rendering/MixerProgressListener.h"

#include <atomic>

#include "ml/RenderedAudioSourceMessages.h"
#include "qelworkspace/Workspace.h"

namespace tbs::project {

using qelworkspace::workspace::WorkspaceUtils;

CompilerMixerScopedProgress::CompilerMixerScopedProgress(
    qelcore::classref::InterfaceRef<BE::IProgress> progress)
    : progress_(std::move(progress)) {}

CompilerMixerScopedProgress::~CompilerMixerScopedProgress() {
    if (progress_) progress_->EndProgress();
    progress_.Reset();
}

void CompilerMixerScopedProgress::HandleMessage(const qelcore::messaging::Message& message) {
    static std::atomic<qelcore::messaging::MessageIdentifier> progressId{0};
    if (message.GetMessageID() !=
        qelcore::messaging::MessageID<ML::RenderedAudioSourceProcessingProgress>(progressId))
        return;
    const auto* progress = dynamic_cast<const ML::RenderedAudioSourceProcessingProgress*>(&message);
    if (progress == nullptr) return;

    if (progress_) {
        const float percentage = progress->GetProgress() * 100.0f;
        // Growth is measured from the last value reported, not the last received: after 10.0, a
        // 10.9 is dropped and 11.2 goes out as 11. 100 is not reported here.
        if (percentage < 100.0f && percentage - lastPercentage_ > 1.0f) {
            lastPercentage_ = percentage;
            progress_->UpdateProgress(static_cast<uint64_t>(percentage));
        }
    }
    // Reached for progress messages that reported no step too, and without a progress object.
    if (auto* window = WorkspaceUtils::FindMainTopLevelWindow())
        if (auto* osWindow = window->GetOSWindow()) osWindow->UI_HandleStartupMessages();
}

}  // namespace tbs::project

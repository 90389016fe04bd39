/*
 * Mixes the placed audio of a renderable into caller buffers, one block per call. Start has to
 * succeed first: it takes the placement and the end time, and GetNextBuffer then mixes from
 * position_ and moves it on. A process-wide set of controls, shared by all mixers, records starts
 * and lets tests override the start result, the progress, silent channels and the number of
 * buffers.
 */
#include "ml/CompilerMixer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "ml/RenderedAudioSourceMessages.h"
#include "qelcore/Messaging.h"

namespace ML {
namespace {

using qelmediatypes::TickTime;

// The mutex guards the vectors, while the atomics are read without it. A negative abortAfter means
// no limit.
struct MixerControls {
    std::mutex mutex;
    std::vector<testing::MixerStart> starts;
    std::vector<uint32_t> silent;
    std::vector<float> startProgress;
    std::atomic<int32_t> startResult{0};
    std::atomic<int64_t> abortAfter{-1};
    std::atomic<size_t> made{0};
};

MixerControls& Controls() {
    static MixerControls controls;
    return controls;
}

}  // namespace

CompilerMixer::CompilerMixer(qelcore::classref::InterfaceRef<BE::IAudioRenderable> renderable,
                             qelmediatypes::FrameRate rate, qelmediatypes::AudioChannelLayout layout,
                             TickTime start, qelmediatypes::RenderQuality quality)
    : renderable_(std::move(renderable)),
      rate_(rate),
      layout_(std::move(layout)),
      position_(start),
      quality_(quality) {
    Controls().made.fetch_add(1);
}

int32_t CompilerMixer::Start(uint32_t count, qelcore::classref::InterfaceRef<MF::IAbort> abort,
                             const qelcore::utility::ImmutableString& station, bool flag) {
    auto& controls = Controls();
    {
        std::lock_guard lock(controls.mutex);
        controls.starts.push_back({count, position_.GetTicks(), station.ToString(), flag});
    }
    // Read once, so a concurrent change of the control cannot alter the answer halfway through
    // this call.
    const int32_t result = controls.startResult.load();
    abort_ = std::move(abort);
    // Cleared before the checks, so a failed restart leaves the mixer delivering nothing.
    // position_ and buffersDelivered_ keep their values, so a second Start goes on from the
    // position already reached.
    started_ = false;
    placed_.clear();
    // The minimum forces a negative answer: a result of 0 with no renderable gives -1, while a
    // configured -5 stays -5.
    if (result < 0 || !renderable_ || rate_.GetTicks() <= 0 || rate_.IsUnset()) return std::min<int32_t>(result, -1);

    std::vector<float> fractions;
    {
        // Copied out so that the lock is not held while progress is broadcast; a receiver may then
        // call the testing functions without deadlocking.
        std::lock_guard lock(controls.mutex);
        fractions = controls.startProgress;
    }
    const auto aborted = [this] { return abort_ && abort_->GetAbort(); };
    const auto report = [&station](float fraction) {
        qelcore::messaging::BroadcastMessage(station, RenderedAudioSourceProcessingProgress(fraction));
    };
    // Preparing a source is taking its placement (and with it the reader of its media).
    auto placed = renderable_->GetPlacedAudio();
    if (fractions.empty()) {
        for (size_t i = 0; i < placed.size(); ++i) {
            if (aborted()) return -1;
            // Four placed items report 0.25, 0.5, 0.75 and 1.0. With none, the loop sends nothing
            // and Start can still succeed.
            report(float(double(i + 1) / double(placed.size())));
        }
    } else {
        for (float fraction : fractions) {
            if (aborted()) return -1;
            report(fraction);
        }
    }
    // Catches an abort raised by a receiver of the last progress message, before any state is
    // committed.
    if (aborted()) return -1;
    placed_ = std::move(placed);
    end_ = renderable_->GetDuration();
    started_ = true;
    return result;
}

void CompilerMixer::GetNextBuffer(dsp::AudioBuffer& buffer) {
    auto& controls = Controls();
    const int64_t limit = controls.abortAfter.load();
    // With a limit of 2, two calls deliver and the third gets 0 frames; a limit of 0 delivers
    // none.
    const bool aborted =
        (abort_ && abort_->GetAbort()) || (limit >= 0 && int64_t(buffersDelivered_) >= limit);
    if (!started_ || aborted) {
        buffer.SetUseSize(0);
        return;
    }
    // Adding one tick less than a frame rounds the remainder up, so a partial last frame is still
    // delivered: at 10 ticks a frame with 25 left, 34 ticks give 3 frames.
    const int64_t left = position_ < end_ ? (end_ - position_ + rate_ - TickTime(1)).ToFrame64(rate_) : 0;
    const uint32_t frames = uint32_t(std::min<int64_t>(buffer.GetUseSize(), left));
    // Buffer channels beyond the layout are not mixed into; they stay zeroed and end up flagged
    // silent.
    const uint32_t channels = std::min<uint32_t>(buffer.GetNumChannels(), uint32_t(layout_.size()));
    std::vector<float*> out;
    for (uint32_t c = 0; c < buffer.GetNumChannels(); ++c) {
        std::fill(buffer.GetChannel(c), buffer.GetChannel(c) + frames, 0.0f);
        out.push_back(buffer.GetChannel(c));
    }
    std::vector<bool> touched(buffer.GetNumChannels(), false);
    BE::MixPlacedAudio(placed_, position_, rate_, frames, out.data(), channels, touched);
    std::vector<uint32_t> forced;
    {
        std::lock_guard lock(controls.mutex);
        forced = controls.silent;
    }
    // Indexes beyond the buffer are ignored, and untouched channels are silent already.
    for (uint32_t c : forced)
        if (c < touched.size() && touched[c]) {
            std::fill(out[c], out[c] + frames, 0.0f);
            touched[c] = false;
        }
    for (uint32_t c = 0; c < touched.size(); ++c) buffer.SetChannelSilent(c, !touched[c]);
    buffer.SetUseSize(frames);
    // Advances by the frames delivered, not those asked for. After a rounded-up last frame the
    // position may lie past end_, which the comparison above turns into 0 frames left.
    position_ += TickTime::FromFrames(frames, rate_);
    ++buffersDelivered_;
}

namespace testing {

std::vector<MixerStart> GetMixerStarts() {
    std::lock_guard lock(Controls().mutex);
    return Controls().starts;
}

void SetMixerStartResult(int32_t result) { Controls().startResult.store(result); }

void SetMixerStartProgress(std::vector<float> fractions) {
    std::lock_guard lock(Controls().mutex);
    Controls().startProgress = std::move(fractions);
}

void SetMixerSilentChannels(std::vector<uint32_t> channels) {
    std::lock_guard lock(Controls().mutex);
    Controls().silent = std::move(channels);
}

void SetMixerAbortAfterBuffers(int64_t n) { Controls().abortAfter.store(n); }

size_t GetMixerCount() { return Controls().made.load(); }

// Mixers that already exist keep their own state, but they read the restored controls on their
// next call.
void ResetCompilerMixer() {
    auto& controls = Controls();
    std::lock_guard lock(controls.mutex);
    controls.starts.clear();
    controls.silent.clear();
    controls.startProgress.clear();
    controls.startResult.store(0);
    controls.abortAfter.store(-1);
    controls.made.store(0);
}

}  // namespace testing
}  // namespace ML

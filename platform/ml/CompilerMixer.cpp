#include "ml/CompilerMixer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace ML {
namespace {

using qelmediatypes::TickTime;

struct MixerControls {
    std::mutex mutex;
    std::vector<testing::MixerStart> starts;
    std::vector<uint32_t> silent;
    std::atomic<int32_t> startResult{0};
    std::atomic<int64_t> abortAfter{-1};
    std::atomic<size_t> made{0};
};

MixerControls& Controls() {
    static MixerControls controls;
    return controls;
}

/// The media sample frame under timeline time `t` of a placed clip.
int64_t MediaFrameAt(const BE::PlacedAudio& p, TickTime t) {
    return (p.inPoint + (t - p.start)).ToFrame64(p.mediaRate);
}

/// Adds the part of `p` that falls into the `frames` output frames from `position`.
void MixPlaced(const BE::PlacedAudio& p, TickTime position, TickTime rate, uint32_t frames, float* const* out,
               uint32_t outChannels, std::vector<bool>& touched) {
    if (!p.read || p.mediaChannels == 0 || p.mediaRate.GetTicks() <= 0 || p.end <= p.start) return;
    const TickTime blockEnd = TickTime::FromFrames(frames, rate) + position;
    if (p.end <= position || p.start >= blockEnd) return;
    // Output frames whose time lies in [start, end).
    const int64_t first = std::max<int64_t>(0, (p.start - position + rate - TickTime(1)).ToFrame64(rate));
    const int64_t last = std::min<int64_t>(frames, (p.end - position + rate - TickTime(1)).ToFrame64(rate));
    if (first >= last) return;
    const int64_t mediaFirst = MediaFrameAt(p, position + TickTime::FromFrames(first, rate));
    const int64_t mediaLast = MediaFrameAt(p, position + TickTime::FromFrames(last - 1, rate));
    if (mediaLast < mediaFirst) return;
    const uint64_t span = uint64_t(mediaLast - mediaFirst + 1);
    std::vector<std::vector<float>> media(p.mediaChannels, std::vector<float>(span, 0.0f));
    std::vector<float*> pointers;
    for (auto& channel : media) pointers.push_back(channel.data());
    const uint64_t got = p.read(mediaFirst, span, pointers.data(), p.mediaChannels);
    for (int64_t k = first; k < last; ++k) {
        const uint64_t i = uint64_t(MediaFrameAt(p, position + TickTime::FromFrames(k, rate)) - mediaFirst);
        if (i >= got) break;
        for (const auto& [source, output] : p.routes) {
            if (source >= p.mediaChannels || output >= outChannels) continue;
            out[output][k] += media[source][i] * p.gain;
            touched[output] = true;
        }
    }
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
    if (renderable_) {
        placed_ = renderable_->GetPlacedAudio();
        end_ = renderable_->GetDuration();
    }
    Controls().made.fetch_add(1);
}

int32_t CompilerMixer::Start(uint32_t count, qelcore::classref::InterfaceRef<MF::IAbort> abort,
                             const qelcore::utility::ImmutableString& station, bool flag) {
    auto& controls = Controls();
    {
        std::lock_guard lock(controls.mutex);
        controls.starts.push_back({count, position_.GetTicks(), station.ToString(), flag});
    }
    const int32_t result = controls.startResult.load();
    abort_ = std::move(abort);
    started_ = result >= 0 && renderable_ && rate_.GetTicks() > 0 && !rate_.IsUnset();
    return started_ ? result : std::min<int32_t>(result, -1);
}

void CompilerMixer::GetNextBuffer(dsp::AudioBuffer& buffer) {
    auto& controls = Controls();
    const int64_t limit = controls.abortAfter.load();
    const bool aborted =
        (abort_ && abort_->GetAbort()) || (limit >= 0 && int64_t(buffersDelivered_) >= limit);
    if (!started_ || aborted) {
        buffer.SetUseSize(0);
        return;
    }
    const int64_t left = position_ < end_ ? (end_ - position_ + rate_ - TickTime(1)).ToFrame64(rate_) : 0;
    const uint32_t frames = uint32_t(std::min<int64_t>(buffer.GetUseSize(), left));
    const uint32_t channels = std::min<uint32_t>(buffer.GetNumChannels(), uint32_t(layout_.size()));
    std::vector<float*> out;
    for (uint32_t c = 0; c < buffer.GetNumChannels(); ++c) {
        std::fill(buffer.GetChannel(c), buffer.GetChannel(c) + frames, 0.0f);
        out.push_back(buffer.GetChannel(c));
    }
    std::vector<bool> touched(buffer.GetNumChannels(), false);
    for (const auto& p : placed_) MixPlaced(p, position_, rate_, frames, out.data(), channels, touched);
    std::vector<uint32_t> forced;
    {
        std::lock_guard lock(controls.mutex);
        forced = controls.silent;
    }
    for (uint32_t c : forced)
        if (c < touched.size() && touched[c]) {
            std::fill(out[c], out[c] + frames, 0.0f);
            touched[c] = false;
        }
    for (uint32_t c = 0; c < touched.size(); ++c) buffer.SetChannelSilent(c, !touched[c]);
    buffer.SetUseSize(frames);
    position_ += TickTime::FromFrames(frames, rate_);
    ++buffersDelivered_;
}

namespace testing {

std::vector<MixerStart> GetMixerStarts() {
    std::lock_guard lock(Controls().mutex);
    return Controls().starts;
}

void SetMixerStartResult(int32_t result) { Controls().startResult.store(result); }

void SetMixerSilentChannels(std::vector<uint32_t> channels) {
    std::lock_guard lock(Controls().mutex);
    Controls().silent = std::move(channels);
}

void SetMixerAbortAfterBuffers(int64_t n) { Controls().abortAfter.store(n); }

size_t GetMixerCount() { return Controls().made.load(); }

void ResetCompilerMixer() {
    auto& controls = Controls();
    std::lock_guard lock(controls.mutex);
    controls.starts.clear();
    controls.silent.clear();
    controls.startResult.store(0);
    controls.abortAfter.store(-1);
    controls.made.store(0);
}

}  // namespace testing
}  // namespace ML

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "be/AudioRenderable.h"
#include "mf/Abort.h"
#include "qelaudiodsp/AudioBuffer.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/RenderQuality.h"

namespace ML {

/// Renders the audio of a renderable block by block, from a start time on, at a given rate
/// in a given channel layout. One thread uses a mixer at a time.
class CompilerMixer {
public:
    CompilerMixer(qelcore::classref::InterfaceRef<BE::IAudioRenderable> renderable,
                  qelmediatypes::FrameRate rate, qelmediatypes::AudioChannelLayout layout,
                  qelmediatypes::TickTime start, qelmediatypes::RenderQuality quality);
    CompilerMixer(const CompilerMixer&) = delete;
    CompilerMixer& operator=(const CompilerMixer&) = delete;

    /// Prepares the renderable's sources, sending RenderedAudioSourceProcessingProgress to
    /// `station` synchronously on the calling thread after each one; `count` and `flag` are
    /// recorded only. Answers 0, or a negative code (the mixer then delivers nothing): no
    /// renderable, no usable rate, or `abort` seen during the preparation. `abort` is also
    /// polled before every buffer.
    int32_t Start(uint32_t count, qelcore::classref::InterfaceRef<MF::IAbort> abort,
                  const qelcore::utility::ImmutableString& station, bool flag);

    /// Fills the use size of `buffer` with the next frames and advances by what it filled:
    /// the use size becomes the frames delivered (fewer at the end, 0 when unstarted or
    /// aborted); channels that got no audio are zeroed and flagged silent.
    void GetNextBuffer(dsp::AudioBuffer& buffer);

    /// Up to where audio was delivered.
    qelmediatypes::TickTime GetPosition() const { return position_; }
    qelmediatypes::RenderQuality GetRenderQuality() const { return quality_; }

private:
    qelcore::classref::InterfaceRef<BE::IAudioRenderable> renderable_;
    std::vector<BE::PlacedAudio> placed_;
    qelmediatypes::TickTime end_;
    qelmediatypes::FrameRate rate_;
    qelmediatypes::AudioChannelLayout layout_;
    qelmediatypes::TickTime position_;
    qelmediatypes::RenderQuality quality_;
    qelcore::classref::InterfaceRef<MF::IAbort> abort_;
    bool started_ = false;
    uint64_t buffersDelivered_ = 0;
};

namespace testing {
struct MixerStart {
    uint32_t count = 0;
    int64_t startTicks = 0;  ///< the mixer's start time
    std::string station;
    bool flag = false;
};
/// Every Start since the reset, in order.
std::vector<MixerStart> GetMixerStarts();
/// What Start answers from now on (default 0).
void SetMixerStartResult(int32_t result);
/// The progress fractions every Start sends from now on instead of one per source it
/// prepares (empty: back to that).
void SetMixerStartProgress(std::vector<float> fractions);
/// Channels every buffer flags silent (and zeroes) from now on.
void SetMixerSilentChannels(std::vector<uint32_t> channels);
/// Each mixer delivers at most `n` buffers, then behaves as aborted (negative: no limit).
void SetMixerAbortAfterBuffers(int64_t n);
/// How many mixers were made since the reset.
size_t GetMixerCount();
void ResetCompilerMixer();
}  // namespace testing

}  // namespace ML

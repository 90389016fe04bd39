#include "rendering/AudioMixdown.h"

#include <limits>
#include <memory>
#include <new>

#include "ar/SilenceBuffer.h"
#include "rendering/WaveSampleConverters.h"

namespace tbs::project {

int WriteAudioBufferToWaveFile(dsp::AudioBuffer& buffer, uint32_t framePosition, int32_t* writerError,
                               qelaudiofile::WaveFile* writer) {
    if (writer == nullptr) return kRenderBlockUnassembled;
    const int32_t channels = writer->GetNumChannels();
    const int32_t bytesPerSample = writer->GetBytesPerSample();
    if (channels < 1 || uint32_t(channels) != buffer.GetNumChannels() || bytesPerSample < 1)
        return kRenderBlockUnassembled;
    const uint32_t frames = buffer.GetUseSize();
    const uint64_t frameBytes = uint64_t(bytesPerSample) * uint64_t(channels);
    const uint64_t byteOffset = frameBytes * framePosition;
    const uint64_t byteCount = frameBytes * frames;
    if (byteCount > uint64_t(std::numeric_limits<int32_t>::max())) return kRenderBlockUnassembled;

    // The mixer delivers float; the file takes its own format, so integer files are converted
    // (never float bytes under an integer header).
    const auto convert =
        qelaudiofile::GetWriteConverter(bytesPerSample, writer->GetBitsPerSample(), writer->GetSampleType());
    if (convert == nullptr) return kRenderBlockUnassembled;

    const auto samples = [&](uint32_t c) -> const float* {
        return buffer.IsChannelSilent(c) ? AR::GetSilenceBufferPtr(frames) : buffer.GetChannel(c);
    };
    const void* data = nullptr;
    std::unique_ptr<uint8_t[]> interleaved;
    const bool plainFloat = writer->GetSampleType() == qelaudiofile::kSampleKindFloat && bytesPerSample == 4;
    if (channels == 1 && plainFloat) {
        data = samples(0);
        if (data == nullptr && frames > 0) return kRenderBlockUnassembled;
    } else if (frames > 0) {
        interleaved.reset(new (std::nothrow) uint8_t[byteCount]);
        if (!interleaved) return kRenderBlockUnassembled;
        for (int32_t c = 0; c < channels; ++c) {
            const float* source = samples(uint32_t(c));
            if (source == nullptr) return kRenderBlockUnassembled;
            convert(source, interleaved.get() + size_t(c) * size_t(bytesPerSample), frames, size_t(channels));
        }
        data = interleaved.get();
    }

    if (!writer->WriteSampleBytes(byteOffset, int32_t(byteCount), data, writerError)) return kRenderFailed;
    if (!writer->UpdateHeader()) return kRenderFailed;
    return kRenderDone;
}

}  // namespace tbs::project

#include "rendering/AudioMixdown.h"

#include <limits>
#include <memory>
#include <new>

#include "ar/SilenceBuffer.h"
#include "be/AudioRenderable.h"
#include "frame/StaticConstants.h"
#include "ml/CompilerMixer.h"
#include "qelcore/Messaging.h"
#include "qelcore/SafeSave.h"
#include "rendering/MixerProgressListener.h"
#include "rendering/RenderClipTimes.h"
#include "rendering/RenderHandles.h"
#include "rendering/RenderSource.h"
#include "rendering/WaveSampleConverters.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

constexpr uint32_t kMixerStartFlags = 0x40000;
constexpr uint64_t kMaxRenderFrames = uint64_t(1) << 32;

struct WriterFormat {
    int32_t bits;
    int32_t bytes;
    int32_t kind;
};

/// The file format for the sample type code of the proxy's audio group.
WriterFormat FormatForSampleType(int32_t code) {
    switch (code) {
        case 1:
        case 2:
            return {8, 1, qelaudiofile::kSampleKindInteger};
        case 3:
        case 11:
            return {16, 2, qelaudiofile::kSampleKindInteger};
        case 4:
        case 12:
            return {24, 3, qelaudiofile::kSampleKindInteger};
        case 6:
        case 14:
            return {32, 4, qelaudiofile::kSampleKindFloat};
        default:
            return {32, 4, qelaudiofile::kSampleKindInteger};
    }
}

/// Sample frames per second at a duration of `rate` ticks per frame; 0 when unset or unusable.
uint32_t SampleRateOf(qelmediatypes::FrameRate rate) {
    if (rate.IsUnset() || rate.GetTicks() <= 0) return 0;
    return uint32_t(double(TickTime::kTicksPerSecond) / double(rate.GetTicks()));
}

/// Pulls `frames` from the mixer into the buffer. A mixer that delivers fewer was aborted or
/// ran dry: the file would have a gap, so the block fails.
int PullBlock(ML::CompilerMixer& mixer, dsp::AudioBuffer& buffer, uint32_t frames,
              const InterfaceRef<MF::IAbort>& abort) {
    buffer.Zero();
    buffer.SetUseSize(frames);
    mixer.GetNextBuffer(buffer);
    if (buffer.GetUseSize() == frames) return kRenderDone;
    return abort && abort->GetAbort() ? kRenderAborted : kRenderFailed;
}

/// Renders the proxy's audio group into a safe save of `path`; commits only a complete file.
int RenderProxyToFile(const InterfaceRef<BE::ISequence>& proxy, const qelcore::UTF16String& path,
                      const InterfaceRef<BE::IProgress>& progress) {
    auto group = proxy->GetTrackGroup(BE::kMediaType_Audio);
    auto audioGroup = Query<BE::IAudioTrackGroup>(group);
    auto renderable = Query<BE::IAudioRenderable>(group);
    if (!group || !audioGroup || !renderable) return kRenderFailed;

    const WriterFormat format = FormatForSampleType(audioGroup->GetSampleFormat());
    const auto layout = audioGroup->GetChannelLayout();
    const uint32_t channels = uint32_t(layout.size());
    const auto rate = proxy->GetAudioFrameRate();
    const uint32_t sampleRate = SampleRateOf(rate);
    if (sampleRate == 0 || channels == 0 || channels > dsp::AudioBuffer::kMaxChannels) return kRenderFailed;
    // Frame counts of a render are 32-bit: a longer source is refused, never cut short.
    const int64_t length = std::max<int64_t>(0, proxy->GetDuration().ToFrame64(rate));
    if (uint64_t(length) >= kMaxRenderFrames) return kRenderFailed;
    const uint32_t total = uint32_t(length);

    const qelcore::filesupport::File file(path);
    std::unique_ptr<qelcore::filesupport::SafeSave> save;
    try {
        save = std::make_unique<qelcore::filesupport::SafeSave>(file);
    } catch (const qelcore::filesupport::file_exception&) {
        return kRenderFileError;
    }
    int32_t writerError = 0;
    auto writer = qelaudiofile::WaveFile::CreateWithAudioFormat(save->GetTempFile().FullPath(), sampleRate,
                                                                channels, format.bytes, format.bits,
                                                                format.kind, layout, 1, &writerError, true);
    if (!writer || writerError != 0)
        return writerError == qelaudiofile::kWaveErrorCreate ||
                       writerError == qelaudiofile::kWaveErrorSampleWrite
                   ? kRenderFileError
                   : kRenderFailed;

    auto abort = Query<MF::IAbort>(progress);
    ML::CompilerMixer mixer(renderable, rate, audioGroup->GetChannelLayout(), TickTime{0},
                            qelmediatypes::kRenderQuality_High);
    int32_t started = 0;
    {
        CompilerMixerScopedProgress listener(progress);
        qelcore::messaging::AddRawListener(constants::kStationRenderedAudioSource, &listener);
        if (progress) progress->StartProgress(1, 100);
        started = mixer.Start(kMixerStartFlags, abort, constants::kStationRenderedAudioSource, false);
    }
    // A mixer that did not start delivers nothing: there is no file to make.
    int result = abort && abort->GetAbort() ? kRenderAborted : started < 0 ? kRenderFailed : kRenderDone;

    dsp::AudioBuffer buffer(channels, kMixdownBlockFrames);
    if (progress) progress->StartProgress(1, total);
    uint32_t position = 0;
    if (total > kMixdownBlockFrames) {
        do {
            if (result != kRenderDone) break;
            result = PullBlock(mixer, buffer, kMixdownBlockFrames, abort);
            if (result == kRenderDone)
                result = WriteAudioBufferToWaveFile(buffer, position, &writerError, writer.get());
            // The blocks written so far go to the device while the mixer works on, so the
            // commit's sync finds little left.
            if (result == kRenderDone) save->StartWriteBack();
            position += kMixdownBlockFrames;
            // An abort replaces whatever the block answered.
            if (progress && progress->UpdateProgress(position)) result = kRenderAborted;
        } while (uint64_t(position) + kMixdownBlockFrames < total);
    }
    if (position < total && result == kRenderDone) {
        result = PullBlock(mixer, buffer, total - position, abort);
        if (result == kRenderDone)
            result = WriteAudioBufferToWaveFile(buffer, position, &writerError, writer.get());
    }
    if (result == kRenderDone) {
        if (!writer->CloseDataChunk() || !writer->Close()) {
            result = kRenderFailed;
        } else {
            try {
                save->Commit();
            } catch (const qelcore::filesupport::file_exception&) {
                result = kRenderFailed;
            }
        }
    }
    if (progress) progress->EndProgress();
    // The writer goes before the safe save, which removes an uncommitted temporary file.
    writer.reset();
    save.reset();
    return result;
}

}  // namespace

RenderSourceOptions GetClipRenderOptions(const InterfaceRef<BE::ITrackItem>& item) {
    RenderSourceOptions options;
    options.effectsMode = 0;
    options.stripClipVolume = true;
    options.keepTrackEffects = true;
    options.handleSeconds = GetRenderHandleSeconds(item);
    return options;
}

namespace {

/// Prepares the item's render source and renders it to `path`; on success `inPoint` is where
/// the file is to be played from. Leaves the item's clip as it is.
int RenderItem(const InterfaceRef<BE::ISequence>& sourceSequence, const qelcore::UTF16String& path,
               const InterfaceRef<BE::ITrackItem>& item,
               boost::intrusive_ptr<ReadTranslationContext>& context, TickTime& inPoint) {
    const RenderSourceOptions options = GetClipRenderOptions(item);
    qelcore::UTF16String assetName;
    InterfaceRef<BE::ISequence> proxy;
    const bool prepared = PrepareTrackItemAudioRender(sourceSequence, item, options, assetName, proxy);

    const InterfaceRef<BE::IProgress> progress = context ? context->progress : InterfaceRef<BE::IProgress>();
    if (progress) progress->StartProgress(1, 2);
    const int result = prepared && proxy ? RenderProxyToFile(proxy, path, progress) : kRenderFailed;
    if (result == kRenderDone) inPoint = GetRenderedClipInPoint(item);
    if (progress) progress->EndProgress();
    return result;
}

}  // namespace

int RenderClipAudioToFile(const InterfaceRef<BE::ISequence>& sourceSequence, const qelcore::UTF16String& path,
                          const InterfaceRef<BE::ITrackItem>& item,
                          boost::intrusive_ptr<ReadTranslationContext>& context) {
    // A render that commits no file never answers done.
    if (!sourceSequence || !item || path.empty()) return kRenderFailed;
    SetDefaultClipInPoint(item);
    TickTime inPoint{0};
    int result = RenderItem(sourceSequence, path, item, context, inPoint);
    // The session clip plays the file from the lead it holds before the clip's in point (an
    // in point already there is left alone: the back end refuses it on an empty clip).
    if (result == kRenderDone && IsFileBasedClip(item)) {
        if (auto clip = GetClip(item); clip && inPoint != clip->GetInPoint())
            result = SetClipInPoint(item, inPoint);
    }
    return result;
}

int RenderClipAudioForRead(const InterfaceRef<BE::ISequence>& sourceSequence,
                           const qelcore::UTF16String& path, const InterfaceRef<BE::ITrackItem>& item,
                           boost::intrusive_ptr<ReadTranslationContext>& context, TickTime& sessionInPoint) {
    if (!sourceSequence || !item || path.empty()) return kRenderFailed;
    return WithDefaultClipInPoint(
        item, [&] { return RenderItem(sourceSequence, path, item, context, sessionInPoint); });
}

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
        const float* sources[dsp::AudioBuffer::kMaxChannels];
        if (uint32_t(channels) > dsp::AudioBuffer::kMaxChannels) return kRenderBlockUnassembled;
        for (int32_t c = 0; c < channels; ++c) {
            sources[c] = samples(uint32_t(c));
            if (sources[c] == nullptr) return kRenderBlockUnassembled;
        }
        // All channels in one pass, so the converter runs over contiguous samples.
        qelaudiofile::ConvertChannelsInterleaved(convert, size_t(bytesPerSample), sources, size_t(channels), frames,
                                                 interleaved.get());
        data = interleaved.get();
    }

    if (!writer->WriteSampleBytes(byteOffset, int32_t(byteCount), data, writerError)) return kRenderFailed;
    if (!writer->UpdateHeader()) return kRenderFailed;
    return kRenderDone;
}

}  // namespace tbs::project

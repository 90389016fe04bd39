// The mixdown of a track item to a wave file beside outside tools and its own floor, in one run:
// (1) 10 minutes of 48 kHz stereo from a file-based clip rendered to 24-bit, beside sox
// converting the same file to 24-bit and beside the same mixer blocks written straight through
// the wave writer (no proxy, safe save or progress); (2) a nested sequence of 16 one-clip tracks
// of 10 minutes each rendered to float, beside sox mixing the same 16 files. sox rows are skipped
// when sox is not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "RunTimesReporter.h"
#include "ScratchDir.h"
#include "be/AudioRenderable.h"
#include "be/Project.h"
#include "be/SequenceEditing.h"
#include "be/model/MediaModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "ml/CompilerMixer.h"
#include "qelcore/Threads.h"
#include "rendering/AudioMixdown.h"
#include "rendering/WaveFile.h"

namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int64_t kFrames = int64_t(kRate) * 600;
constexpr int kTracks = 16;
constexpr int64_t kSampleFrameTicks = TickTime::kTicksPerSecond / kRate;
constexpr int32_t kSampleType24 = 4;
constexpr int32_t kSampleTypeFloat = 6;

const std::filesystem::path& Dir() { return ScratchDir("render"); }

std::string PathOf(const std::string& name) { return (Dir() / name).string(); }
qelcore::UTF16String WidePathOf(const std::string& name) { return qelcore::string::UTF8to16(PathOf(name)); }
std::string TrackFile(int i) { return "t" + std::to_string(i) + ".wav"; }

bool HaveSox() {
    static const bool have = std::system("sox --version >/dev/null 2>&1") == 0;
    return have;
}

/// 10 minutes of 16-bit stereo: a tone of its own per file.
void WriteSource(const std::string& path, double frequency) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::abort();
    std::vector<float> block(size_t(kRate) * kChannels);
    for (int64_t f = 0; f < kFrames; f += kRate) {
        for (int64_t n = 0; n < kRate; ++n) {
            const float v = 0.5f * std::sin(float(2.0 * M_PI * frequency * double(f + n) / kRate));
            block[size_t(n) * 2] = v;
            block[size_t(n) * 2 + 1] = -v;
        }
        if (sf_writef_float(file, block.data(), kRate) != kRate) std::abort();
    }
    sf_close(file);
}

/// The sample projects: one file-based clip of 10 minutes, and a nested sequence of 16 tracks.
struct Scene {
    std::shared_ptr<BE::model::ProjectImpl> project;
    std::shared_ptr<BE::model::SequenceImpl> clipSequence;
    std::shared_ptr<BE::model::SequenceImpl> nestSequence;
    std::shared_ptr<BE::model::SequenceImpl> outerSequence;
};

std::shared_ptr<BE::model::SequenceImpl> NewSequence(const Scene& scene, const qelcore::UTF16String& name,
                                                     int32_t sampleType) {
    auto sequence = BE::model::CreateSequence(scene.project, name);
    sequence->audioRate = TickTime(kSampleFrameTicks);
    sequence->videoRate = TickTime(TickTime::kTicksPerSecond / 25);
    auto group = sequence->EnsureGroup(BE::kMediaType_Audio);
    group->frameRate = sequence->audioRate;
    group->sampleFormat = sampleType;
    return sequence;
}

void PlaceWhole(const std::shared_ptr<BE::model::SequenceImpl>& sequence,
                const std::shared_ptr<BE::model::MasterClipImpl>& clip,
                const qelcore::UTF16String& trackName) {
    auto track = sequence->EnsureGroup(BE::kMediaType_Audio)->AddTrack(trackName);
    BE::model::AddClipItem(track, clip, TickTime(0), TickTime(kFrames * kSampleFrameTicks), TickTime(0));
}

Scene& TheScene() {
    static Scene scene = [] {
        Scene s;
        WriteSource(PathOf("in.wav"), 440.0);
        for (int i = 0; i < kTracks; ++i) WriteSource(PathOf(TrackFile(i)), 110.0 * (i + 1));
        s.project = BE::model::ImplOf<BE::model::ProjectImpl>(
            BE::GetBackend()->CreateProject(WidePathOf("bench.sproj"), {}, {}, {}, false));
        s.clipSequence = NewSequence(s, u"Clip", kSampleType24);
        PlaceWhole(s.clipSequence,
                   BE::model::CreateOpenedMediaMasterClip(s.project, u"In", WidePathOf("in.wav")), u"A1");
        s.nestSequence = NewSequence(s, u"Nest", kSampleTypeFloat);
        for (int i = 0; i < kTracks; ++i)
            PlaceWhole(s.nestSequence,
                       BE::model::CreateOpenedMediaMasterClip(
                           s.project, qelcore::string::UTF8to16(TrackFile(i)), WidePathOf(TrackFile(i))),
                       u"N" + qelcore::string::UTF8to16(std::to_string(i)));
        s.outerSequence = NewSequence(s, u"Outer", kSampleTypeFloat);
        PlaceWhole(s.outerSequence, BE::model::CreateSequenceMasterClip(s.project, s.nestSequence), u"O1");
        return s;
    }();
    return scene;
}

int Render(const std::shared_ptr<BE::model::SequenceImpl>& sequence, const std::string& out) {
    // The proxy sequence's audio group reports the sample type of the sequence rendered.
    BE::testing::SetBuiltAudioSampleFormat(sequence->FindGroup(BE::kMediaType_Audio)->sampleFormat);
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->sequence = BE::model::Ref<BE::ISequence>(sequence);
    auto item =
        BE::model::Ref<BE::ITrackItem>(sequence->FindGroup(BE::kMediaType_Audio)->tracks[0]->items[0]);
    return tbs::project::RenderClipAudioToFile(context->sequence, WidePathOf(out), item, context);
}

void RenderClip(benchmark::State& state) {
    auto& scene = TheScene();
    for (auto _ : state)
        if (Render(scene.clipSequence, "render-24.wav") != 0) state.SkipWithError("render failed");
}

void RenderNested(benchmark::State& state) {
    auto& scene = TheScene();
    for (auto _ : state)
        if (Render(scene.outerSequence, "render-nested.wav") != 0) state.SkipWithError("render failed");
}

/// The mixer's blocks of the clip's own sequence written straight through the wave writer;
/// `sync` also forces the file to the device at the end, as the render's safe save does.
void StraightWrite(benchmark::State& state, bool sync) {
    auto& scene = TheScene();
    auto group = scene.clipSequence->FindGroup(BE::kMediaType_Audio);
    const auto convert = qelaudiofile::GetWriteConverter(3, 24, qelaudiofile::kSampleKindInteger);
    for (auto _ : state) {
        auto renderable = Query<BE::IAudioRenderable>(BE::model::Ref<BE::ITrackGroup>(group));
        ML::CompilerMixer mixer(renderable, TickTime(kSampleFrameTicks), group->layout, TickTime(0),
                                qelmediatypes::kRenderQuality_High);
        mixer.Start(0x40000, {}, qelcore::utility::ImmutableString("Bench.Station"), false);
        int32_t error = 0;
        auto file = qelaudiofile::WaveFile::CreateWithAudioFormat(
            WidePathOf("straight-24.wav"), kRate, kChannels, 3, 24, qelaudiofile::kSampleKindInteger,
            group->layout, 1, &error, true);
        if (!file) std::abort();
        dsp::AudioBuffer buffer(kChannels, tbs::project::kMixdownBlockFrames);
        std::vector<uint8_t> interleaved(size_t(tbs::project::kMixdownBlockFrames) * kChannels * 3);
        uint64_t offset = 0;
        for (int64_t done = 0; done < kFrames;) {
            const uint32_t frames =
                uint32_t(std::min<int64_t>(tbs::project::kMixdownBlockFrames, kFrames - done));
            buffer.Zero();
            buffer.SetUseSize(frames);
            mixer.GetNextBuffer(buffer);
            for (uint32_t c = 0; c < kChannels; ++c)
                convert(buffer.GetChannel(c), interleaved.data() + c * 3, frames, kChannels);
            const int32_t bytes = int32_t(frames) * kChannels * 3;
            if (!file->WriteSampleBytes(offset, bytes, interleaved.data(), &error) || !file->UpdateHeader())
                std::abort();
            offset += uint64_t(bytes);
            done += frames;
        }
        if (!file->CloseDataChunk() || !file->Close()) std::abort();
        if (sync) {
            const int fd = ::open(PathOf("straight-24.wav").c_str(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0) std::abort();
            ::close(fd);
        }
    }
}

void Sox(benchmark::State& state, bool mix) {
    TheScene();
    if (!HaveSox()) {
        state.SkipWithError("sox is not installed");
        for (auto _ : state) {
        }
        return;
    }
    std::string command = "sox ";
    if (mix) {
        command += "-m";
        for (int i = 0; i < kTracks; ++i) command += " '" + PathOf(TrackFile(i)) + "'";
        command += " -e floating-point -b 32 '" + PathOf("sox-nested.wav") + "'";
    } else {
        command += "'" + PathOf("in.wav") + "' -b 24 '" + PathOf("sox-24.wav") + "'";
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
}

#define RENDER_BENCH(registration) registration->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

RENDER_BENCH(BENCHMARK(RenderClip));
RENDER_BENCH(BENCHMARK_CAPTURE(Sox, sox_24, false));
RENDER_BENCH(BENCHMARK_CAPTURE(StraightWrite, straight_24, false));
RENDER_BENCH(BENCHMARK_CAPTURE(StraightWrite, straight_24_synced, true));
RENDER_BENCH(BENCHMARK(RenderNested));
RENDER_BENCH(BENCHMARK_CAPTURE(Sox, sox_mix_float, true));

class RatioReporter : public RunTimesReporter {
public:
    void PrintRatios() const {
        auto t = [&](const char* name) { return TimeOf(std::string(name) + "/iterations:3/real_time"); };
        const double render = t("RenderClip"), sox = t("Sox/sox_24"),
                     straight = t("StraightWrite/straight_24");
        const double synced = t("StraightWrite/straight_24_synced");
        const double nested = t("RenderNested"), soxMix = t("Sox/sox_mix_float");
        std::printf("\n%-22s %10s %10s %12s %12s\n", "row", "ours ms", "sox ms", "ours/sox", "ours/straight");
        std::printf("%-22s %10.1f %10.1f %12.2f %12.2f   (goal: < 1, <= 1.25)\n", "clip to 24-bit", render,
                    sox, render / sox, render / straight);
        std::printf("%-22s %10.1f %10.1f %12.2f %12s   (goal: < 1)\n", "16 nested to float", nested, soxMix,
                    nested / soxMix, "-");
        std::printf(
            "straight write of the same blocks: %.1f ms; also forced to the device: %.1f ms (ours/that "
            "%.2f)\n",
            straight, synced, render / synced);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The render runs on the application's main thread, as in the application.
    qelcore::threads::RegisterMainThread();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
    benchmark::Shutdown();
    return 0;
}

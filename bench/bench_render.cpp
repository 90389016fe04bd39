// The mixdown of a track item to a wave file beside outside tools and its own floors, all rows
// in one run, each repeated (in an interleaved order) and reported as the median with its
// spread: (1) 10 minutes of 48 kHz stereo from a file-based clip rendered to 24-bit, durable
// (the safe save syncs the file and its folder) and with the sync switched off; beside sox
// converting the same file to 24-bit, alone and followed by a sync of its file and folder; and
// beside the same mixer blocks written straight through the wave writer (no proxy, safe save or
// progress), with and without a sync. (2) A nested sequence of 16 one-clip tracks of 10 minutes
// each rendered to float, beside sox mixing the same 16 files at unity gain, as our mix does.
// The sources are written and synced before any row; every output is removed before and synced
// after its timed part, so that no row's write-back falls on another. The folder is in the build
// tree, on a disk; its file system is printed beside the figures. sox rows are skipped when sox
// is not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/vfs.h>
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
#include "qelcore/SafeSave.h"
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

constexpr int kRepetitions = 5;

const std::filesystem::path& Dir() {
    static const std::filesystem::path dir = MakeScratchDir(TBS_BENCH_DISK_DIR, "render");
    return dir;
}

/// The file system of the benchmark's folder, by its statfs magic number.
std::string FileSystemOf(const std::filesystem::path& dir) {
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return "unknown";
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53: return "ext2/3/4";
        case 0x01021994: return "tmpfs (no device: the sync rows measure nothing)";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        case 0x794C7630: return "overlay";
        case 0x2FC12FC1: return "zfs";
        case 0x6969: return "nfs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(fs.f_type));
            return hex;
        }
    }
}

std::string PathOf(const std::string& name) { return (Dir() / name).string(); }
qelcore::UTF16String WidePathOf(const std::string& name) { return qelcore::string::UTF8to16(PathOf(name)); }
std::string TrackFile(int i) { return "t" + std::to_string(i) + ".wav"; }

/// Forces the file and then its folder to the device, as the safe save's commit does.
void SyncFileAndFolder(const std::string& path) {
    for (const std::string& p : {path, std::filesystem::path(path).parent_path().string()}) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) std::abort();
        ::close(fd);
    }
}

/// Runs `timed` once per iteration on a fresh output: the old one removed before it and the
/// new one synced after it, neither timed, so that its write-back falls on no later row.
template <typename F>
void EachIteration(benchmark::State& state, const std::string& out, F timed) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(PathOf(out));
        state.ResumeTiming();
        if (!timed()) {
            state.SkipWithError("the row failed");
            break;
        }
        state.PauseTiming();
        SyncFileAndFolder(PathOf(out));
        state.ResumeTiming();
    }
}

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
        // Written and forced to the device before any row, so no row pays their write-back.
        WriteSource(PathOf("in.wav"), 440.0);
        SyncFileAndFolder(PathOf("in.wav"));
        for (int i = 0; i < kTracks; ++i) {
            WriteSource(PathOf(TrackFile(i)), 110.0 * (i + 1));
            SyncFileAndFolder(PathOf(TrackFile(i)));
        }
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

/// The render as the library does it; `durable` false switches the safe save's sync off (the
/// comparison row only).
void RenderClip(benchmark::State& state, bool durable) {
    auto& scene = TheScene();
    qelcore::filesupport::testing::SetSyncSwitchedOff(!durable);
    EachIteration(state, "render-24.wav", [&] { return Render(scene.clipSequence, "render-24.wav") == 0; });
    qelcore::filesupport::testing::SetSyncSwitchedOff(false);
}

void RenderNested(benchmark::State& state) {
    auto& scene = TheScene();
    EachIteration(state, "render-nested.wav", [&] { return Render(scene.outerSequence, "render-nested.wav") == 0; });
}

/// The mixer's blocks of the clip's own sequence written straight through the wave writer, in
/// the render's blocks and conversion; `sync` also forces the file and its folder to the device
/// at the end, as the render's safe save does.
void StraightWrite(benchmark::State& state, bool sync) {
    auto& scene = TheScene();
    auto group = scene.clipSequence->FindGroup(BE::kMediaType_Audio);
    const auto convert = qelaudiofile::GetWriteConverter(3, 24, qelaudiofile::kSampleKindInteger);
    const std::string out = "straight-24.wav";
    EachIteration(state, out, [&] {
        auto renderable = Query<BE::IAudioRenderable>(BE::model::Ref<BE::ITrackGroup>(group));
        ML::CompilerMixer mixer(renderable, TickTime(kSampleFrameTicks), group->layout, TickTime(0),
                                qelmediatypes::kRenderQuality_High);
        mixer.Start(0x40000, {}, qelcore::utility::ImmutableString("Bench.Station"), false);
        int32_t error = 0;
        auto file = qelaudiofile::WaveFile::CreateWithAudioFormat(WidePathOf(out), kRate, kChannels, 3, 24,
                                                                  qelaudiofile::kSampleKindInteger, group->layout,
                                                                  1, &error, true);
        if (!file) return false;
        dsp::AudioBuffer buffer(kChannels, tbs::project::kMixdownBlockFrames);
        std::vector<uint8_t> interleaved(size_t(tbs::project::kMixdownBlockFrames) * kChannels * 3);
        uint64_t offset = 0;
        for (int64_t done = 0; done < kFrames;) {
            const uint32_t frames = uint32_t(std::min<int64_t>(tbs::project::kMixdownBlockFrames, kFrames - done));
            buffer.Zero();
            buffer.SetUseSize(frames);
            mixer.GetNextBuffer(buffer);
            const float* channels[kChannels] = {buffer.GetChannel(0), buffer.GetChannel(1)};
            qelaudiofile::ConvertChannelsInterleaved(convert, 3, channels, kChannels, frames, interleaved.data());
            const int32_t bytes = int32_t(frames) * kChannels * 3;
            if (!file->WriteSampleBytes(offset, bytes, interleaved.data(), &error) || !file->UpdateHeader())
                return false;
            offset += uint64_t(bytes);
            done += frames;
        }
        if (!file->CloseDataChunk() || !file->Close()) return false;
        if (sync) SyncFileAndFolder(PathOf(out));
        return true;
    });
}

/// sox on the same sources: the clip converted to 24-bit, or the 16 files mixed to float with
/// every input at unity gain (by default sox scales each by 1/16, which our mix does not);
/// `sync` forces its output and folder to the device afterwards.
void Sox(benchmark::State& state, bool mix, bool sync) {
    TheScene();
    if (!HaveSox()) {
        state.SkipWithError("sox is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const std::string out = mix ? "sox-nested.wav" : "sox-24.wav";
    // -V1: the unity-gain mix clips where the tones add up beyond full scale; no warnings.
    std::string command = "sox -V1 ";
    if (mix) {
        command += "-m";
        for (int i = 0; i < kTracks; ++i) command += " -v 1 '" + PathOf(TrackFile(i)) + "'";
        command += " -e floating-point -b 32 '" + PathOf(out) + "'";
    } else {
        command += "'" + PathOf("in.wav") + "' -b 24 '" + PathOf(out) + "'";
    }
    EachIteration(state, out, [&] {
        if (std::system(command.c_str()) != 0) return false;
        if (sync) SyncFileAndFolder(PathOf(out));
        return true;
    });
}

#define RENDER_BENCH(registration) \
    registration->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepetitions)

RENDER_BENCH(BENCHMARK_CAPTURE(RenderClip, durable, true));
RENDER_BENCH(BENCHMARK_CAPTURE(RenderClip, sync_off, false));
RENDER_BENCH(BENCHMARK_CAPTURE(Sox, sox_24, false, false));
RENDER_BENCH(BENCHMARK_CAPTURE(Sox, sox_24_synced, false, true));
RENDER_BENCH(BENCHMARK_CAPTURE(StraightWrite, straight_24, false));
RENDER_BENCH(BENCHMARK_CAPTURE(StraightWrite, straight_24_synced, true));
RENDER_BENCH(BENCHMARK(RenderNested));
RENDER_BENCH(BENCHMARK_CAPTURE(Sox, sox_mix_float, true, false));

class RatioReporter : public RunTimesReporter {
public:
    void PrintRatios() const {
        std::printf("\nfolder %s on %s; median of %d runs, spread = (max - min) / median\n", Dir().c_str(),
                    FileSystemOf(Dir()).c_str(), kRepetitions);
        std::printf("%-38s %10s %10s %10s %8s\n", "row", "median ms", "min ms", "max ms", "spread");
        const std::pair<const char*, const char*> rows[] = {
            {"RenderClip/durable", "clip render to 24-bit (durable)"},
            {"RenderClip/sync_off", "  the same, its sync switched off"},
            {"Sox/sox_24", "sox in.wav -b 24 out.wav"},
            {"Sox/sox_24_synced", "  followed by a sync of file, folder"},
            {"StraightWrite/straight_24", "straight mixer and writer"},
            {"StraightWrite/straight_24_synced", "  followed by a sync of file, folder"},
            {"RenderNested", "16 nested tracks to float (durable)"},
            {"Sox/sox_mix_float", "sox -m, -v 1 before each input"},
        };
        for (const auto& [name, label] : rows) {
            const auto& times = RepetitionsOf(name);
            const double median = MedianOf(name);
            const double lo = times.empty() ? NAN : *std::min_element(times.begin(), times.end());
            const double hi = times.empty() ? NAN : *std::max_element(times.begin(), times.end());
            std::printf("%-38s %10.1f %10.1f %10.1f %7.0f%%\n", label, median, lo, hi, 100.0 * (hi - lo) / median);
        }
        const double render = MedianOf("RenderClip/durable"), unsynced = MedianOf("RenderClip/sync_off");
        const double sox = MedianOf("Sox/sox_24"), soxSynced = MedianOf("Sox/sox_24_synced");
        const double straight = MedianOf("StraightWrite/straight_24");
        const double nested = MedianOf("RenderNested"), soxMix = MedianOf("Sox/sox_mix_float");
        std::printf("\n");
        Goal("durable clip render / the same with its sync off", render / unsynced, "<= 1.10", render / unsynced <= 1.10);
        Goal("durable clip render / sox followed by its sync", render / soxSynced, "< 1", render < soxSynced);
        Goal("16 nested tracks / sox -m at unity gain", nested / soxMix, "<= 0.5", nested / soxMix <= 0.5);
        Goal("clip render with its sync off / sox -b 24", unsynced / sox, "< 1", unsynced < sox);
        Goal("durable clip render / unsynced straight write", render / straight, "<= 1.25", render / straight <= 1.25);
        // What the device gave the straight write's own sync: no durable render of these bytes
        // can end before the device has taken them.
        const double bytes = double(kFrames) * kChannels * 3;
        const double rate = bytes / (MedianOf("StraightWrite/straight_24_synced") - straight) / 1e3;
        std::printf("device: the straight write's sync took the %.0f MB at %.0f MB/s, %.0f ms for the bytes alone\n",
                    bytes / 1e6, rate, bytes / rate / 1e3);
    }

private:
    static void Goal(const char* what, double ratio, const char* goal, bool met) {
        std::printf("goal: %-50s %6.2f  (%s)  %s\n", what, ratio, goal, MetOrMissed(met));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the rows interleave, so that a busy spell of the machine spreads over all
    // rows instead of falling on one; an explicit flag on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // The render runs on the application's main thread, as in the application.
    qelcore::threads::RegisterMainThread();
    TheScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
    benchmark::Shutdown();
    return 0;
}

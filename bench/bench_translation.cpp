// Sequence read against its floor: a bare walk over the same back-end objects through the same
// interfaces (tracks, clip items, child clips, clips, media, chains, parameters and keyframes,
// transitions) that builds no session. 100 tracks of 100 and of 1,000 clips, each clip with
// volume keyframes and an effect and every other pair crossfaded, so that a cost growing
// faster than the clips shows as a time per clip that grows with them.
//
// Sequence write against its floor: a bare pass that makes the same sequence, tracks and clips
// through the same back-end actions (track adds, outputs, master-clip ranges, selections and
// their placement, clip names and gains, the project item) without reading a session. 100
// tracks of 100 and of 1,000 clips, each clip from its own range of its track's file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <tbs/project/SequenceRead.h>
#include <tbs/project/SequenceWrite.h>

#include "RunTimesReporter.h"
#include "qelcore/Threads.h"
#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "qelcore/ClassRegistry.h"
#include "support/ProjectBuilder.h"
#include "support/WriteSessionFixture.h"
#include "translation/BackendAccess.h"
#include "tbses/MemorySession.h"

namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int kTracks = 100;
constexpr double kClipSeconds = 2.0;

struct BenchSequence {
    ProjectBuilder builder{u"/tmp/tbs-bench-translation.sproj"};
    BE::InterfaceRef<BE::ISequence> sequence;
};

MF::Keyframe<float> Key(double seconds, float value) {
    MF::Keyframe<float> key;
    key.time = ProjectBuilder::Seconds(seconds);
    key.value = value;
    return key;
}

std::unique_ptr<BenchSequence> MakeSequence(int clipsPerTrack) {
    auto made = std::make_unique<BenchSequence>();
    auto& b = made->builder;
    auto s = b.Sequence(u"Bench");
    const double length = clipsPerTrack * kClipSeconds + 1;
    for (int t = 0; t < kTracks; ++t) {
        const std::u16string media = u"Media " + qelcore::string::UTF8to16(std::to_string(t));
        b.MediaClip(media, length);
        s.AudioTrack(u"T" + qelcore::string::UTF8to16(std::to_string(t)), {});
        const auto track = s.AudioTrackImpl(t);
        const auto clip = b.MasterClipImpl(media);
        for (int c = 0; c < clipsPerTrack; ++c) {
            const double start = c * kClipSeconds;
            BE::model::AddClipItem(track, clip, ProjectBuilder::Seconds(start),
                                   ProjectBuilder::Seconds(start + kClipSeconds),
                                   ProjectBuilder::Seconds(start + 0.5));
            auto volume = b.Volume(1);
            volume->params[1]->floatKeys = {Key(start, tbs::testsupport::kUnityVolumeLevel),
                                            Key(start + 1, tbs::testsupport::kUnityVolumeLevel * 0.5f)};
            s.Chain(t, c, {volume, b.ChannelVolume(2), b.Effect("Bench Effect", 3, {b.FloatParam(0.5f)})});
        }
        for (int c = 0; c + 1 < clipsPerTrack; c += 2) {
            const double edge = (c + 1) * kClipSeconds;
            s.Crossfade(t, c, "Constant Power", edge - 0.25, edge + 0.25);
        }
    }
    made->sequence = s.Build();
    return made;
}

const BenchSequence& SequenceOf(int clipsPerTrack) {
    static std::map<int, std::unique_ptr<BenchSequence>> made;
    auto& entry = made[clipsPerTrack];
    if (!entry) entry = MakeSequence(clipsPerTrack);
    return *entry;
}

void ReadSequence(benchmark::State& state) {
    const auto& bench = SequenceOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<tbses::MemorySession>();
        tbs::project::ReadTranslationContextPtr context(new tbs::project::ReadTranslationContext);
        context->project = bench.builder.Project();
        context->sequence = bench.sequence;
        auto edit = session->Edit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tbs::project::ReadSequence(bench.sequence, context, edit));
        state.PauseTiming();
        context.reset();  // before the session it holds a use of
        edit = {};
        session.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

/// What a read must at least look at, and nothing more.
double WalkParam(const BE::InterfaceRef<BE::IComponentParam>& param) {
    double sum = 0;
    if (param->GetValueType() == 9) {
        MF::Keyframe<float> value;
        param->GetStaticValue(value);
        sum += value.value;
        if (!param->IsConstant()) {
            MF::KeyframeRange<float> keys;
            param->GetKeyframes(TickTime::FromSeconds(-360000), TickTime::FromSeconds(360000), keys);
            for (const auto& key : keys) sum += key.value + double(key.time.GetTicks() % 7);
        }
    }
    return sum;
}

double WalkItem(const BE::InterfaceRef<BE::ITrackItem>& item) {
    double sum = double(item->GetStart().GetTicks() % 13) + double(item->GetEnd().GetTicks() % 11);
    const auto clipItem = Query<BE::IClipTrackItem>(item);
    const auto child = clipItem->GetChildClip();
    sum += double(child->GetName().size());
    const auto clip = child->GetClip();
    sum += double(clip->GetInPoint().GetTicks() % 5) + clip->GetSpeed();
    if (const auto media = Query<BE::IMediaContent>(clip->GetContent()); !media.IsEmpty())
        sum += double(media->GetMedia()->GetPath().size());
    if (const auto audio = Query<BE::IAudioClip>(clip); !audio.IsEmpty()) sum += audio->GetChannelCount();
    std::vector<BE::InterfaceRef<BE::IComponent>> components;
    Query<BE::IComponentOwner>(item)->GetComponentChain()->GetComponents(components);
    for (const auto& component : components) {
        sum += double(component->GetMatchName().ToString().size());
        std::vector<BE::InterfaceRef<BE::IComponentParam>> params;
        component->GetParams(params);
        for (const auto& param : params) sum += WalkParam(param);
    }
    for (const auto& transition : {clipItem->GetLeadingTransition(), clipItem->GetTrailingTransition()})
        if (!transition.IsEmpty())
            sum += double(transition->GetEnd().GetTicks() - transition->GetStart().GetTicks());
    return sum;
}

void BareWalk(benchmark::State& state) {
    const auto& bench = SequenceOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        const auto group = bench.sequence->GetTrackGroup(BE::kMediaType_Audio);
        for (const auto& track : group->GetTracks())
            for (const auto& item : Query<BE::IClipTrack>(track)->GetTrackItems()) sum += WalkItem(item);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

constexpr int64_t kWriteClipFrames = 96000;  // 2 s at 48 kHz

/// A session of 100 tracks of `clipsPerTrack` clips, each track playing its own file.
struct WriteBench {
    explicit WriteBench(int clipsPerTrack) : clips(clipsPerTrack) {
        const double seconds = clipsPerTrack * 2.0 * kClipSeconds + 1;
        for (int t = 0; t < kTracks; ++t) {
            const uint32_t file = uint32_t(t + 1);
            masterClips[file] = media.MediaClip(u"W" + qelcore::string::UTF8to16(std::to_string(t)), seconds);
            tbs::testsupport::AddSessionTrack(fixture.session, file, 1, 2,
                                              (u"T" + qelcore::string::UTF8to16(std::to_string(t))).c_str());
            for (int c = 0; c < clipsPerTrack; ++c)
                tbs::testsupport::AddSessionClip(fixture.session, file, uint32_t(c),
                                                 {.file = file, .start = c * kWriteClipFrames,
                                                  .length = kWriteClipFrames, .offset = c * 2 * kWriteClipFrames});
        }
    }
    int clips;
    ProjectBuilder media{u"/tmp/tbs-bench-write-media.sproj"};
    tbs::testsupport::WriteFixture fixture;
    std::map<uint32_t, BE::InterfaceRef<BE::IMasterClip>> masterClips;
};

WriteBench& WriteBenchOf(int clipsPerTrack) {
    static std::map<int, std::unique_ptr<WriteBench>> made;
    auto& entry = made[clipsPerTrack];
    if (!entry) entry = std::make_unique<WriteBench>(clipsPerTrack);
    return *entry;
}

void WriteSequence(benchmark::State& state) {
    auto& bench = WriteBenchOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<ProjectBuilder>(u"/tmp/tbs-bench-write.sproj");
        auto target = project->Project();
        tbs::project::WriteTranslationContextPtr context(new tbs::project::WriteTranslationContext);
        context->masterClips = bench.masterClips;
        const auto session = bench.fixture.session.Query();
        state.ResumeTiming();
        if (tbs::project::WriteSequence(session, context, target) != 0) state.SkipWithError("the write failed");
        state.PauseTiming();
        context.reset();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

/// The back-end actions a write makes, straight from the numbers the session holds.
void BareWrite(benchmark::State& state) {
    auto& bench = WriteBenchOf(static_cast<int>(state.range(0)));
    using tbs::project::ExecuteAction;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<ProjectBuilder>(u"/tmp/tbs-bench-write.sproj");
        state.ResumeTiming();
        const TickTime frame(TickTime::kTicksPerSecond / 48000);
        const auto sourceFactory = qelcore::classref::CreateInstance<BE::ISourceFactory>(BE::ids::kSourceFactoryClassID);
        BE::SequenceFactory::SequenceBuilder builder(u"Bare", false);
        builder.CreateVideoTrackGroup(TickTime(TickTime::kTicksPerSecond / 25), {0, 0, 720, 576},
                                      qelmediatypes::kPixelAspectRatio_DVPAL, 0, {}, MF::WorkingSpace::OR709, {});
        builder.CreateAudioTrackGroup(frame, 1, 2, sourceFactory);
        builder.CreateDataTrackGroup(TickTime(TickTime::kTicksPerSecond / 25));
        const auto sequence = builder.Build();
        const auto masterClip = BE::MasterClipFactory::CreateMasterClip(sequence, sourceFactory, true);
        const auto editor = Query<BE::ISequenceEditor>(sequence);
        const auto sequenceExecutor = Query<BE::IExecutor>(sequence);
        const auto group = Query<BE::IAudioTrackGroup>(sequence->GetAudioTrackGroup());
        const auto videoGroup = sequence->GetVideoTrackGroup();
        ExecuteAction(videoGroup->CreateAddTrackAction(BE::TrackFactory::CreateVideoClipTrack(sequence->GetVideoFrameRate())),
                      Query<BE::IExecutor>(videoGroup));
        const uint32_t masterId = group->GetMasterTrack()->GetID();
        for (int t = 0; t < kTracks; ++t) {
            const auto track =
                BE::TrackFactory::CreateAudioClipTrack(qelmediatypes::CreateStereoChannelLayout(), 2, frame, sourceFactory);
            ExecuteAction(editor->CreateAddTrackAction(track), sequenceExecutor);
            ExecuteAction(group->CreateSetTrackOutputAction(track, masterId), Query<BE::IExecutor>(group));
            const auto& file = bench.masterClips.at(uint32_t(t + 1));
            const auto fileExecutor = Query<BE::IExecutor>(file);
            for (int c = 0; c < bench.clips; ++c) {
                const TickTime in = TickTime::FromFrames(c * 2 * kWriteClipFrames, frame);
                ExecuteAction(file->CreateSetInPointAction(BE::kMediaType_Audio, in), fileExecutor);
                ExecuteAction(file->CreateSetOutPointAction(BE::kMediaType_Audio,
                                                            in + TickTime::FromFrames(kWriteClipFrames, frame)),
                              fileExecutor);
                const auto selection = BE::TrackItemSelectionFactory::CreateSelection(
                    file, frame, sourceFactory, TickTime::FromFrames(c * kWriteClipFrames, frame), false, true, false,
                    BE::TrackItemSelectionMode::kNone, true);
                std::vector<BE::InterfaceRef<BE::ITrackItem>> placed;
                if (editor->CanPlaceSelection(selection, TickTime(0), 0, t, false, false, BE::kMediaType_Audio, true, 0) != 0)
                    state.SkipWithError("refused");
                ExecuteAction(editor->CreatePlaceSelectionAction(selection, TickTime(0), 0, t, false, false, false,
                                                                 BE::kMediaType_Audio, false, placed),
                              sequenceExecutor);
                const auto item = placed.at(0);
                const auto child = Query<BE::IClipTrackItem>(item)->GetChildClip();
                ExecuteAction(child->CreateSetNameAction(u""), Query<BE::IExecutor>(item));
                ExecuteAction(Query<BE::IAudioClip>(child->GetClip())->CreateSetGainAction(1.0f),
                              Query<BE::IExecutor>(item));
            }
        }
        auto projectItem = BE::ProjectItemFactory::CreateClipProjectItem(masterClip, false);
        auto selection = qelcore::classref::CreateInstance<BE::IProjectItemSelection>(BE::ids::kProjectItemSelectionClassID);
        selection->Add(projectItem, true);
        auto target = project->Project();
        ExecuteAction(target->CreateAddAction(selection, Query<BE::IProjectItemContainer>(target->GetRootItem()), true),
                      Query<BE::IExecutor>(target));
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

// Prints time per clip at both sizes, the growth from 10x the clips, and the ratio to the walk.
class TranslationReporter : public RunTimesReporter {
public:
    void PrintSummary() const {
        std::printf("\n%-12s %14s %14s %12s\n", "clips", "read us/clip", "walk us/clip", "read/walk");
        for (const int perTrack : {100, 1000}) {
            const double clips = double(kTracks) * perTrack;
            const double read = TimeOf("ReadSequence/" + std::to_string(perTrack)) / clips;
            const double walk = TimeOf("BareWalk/" + std::to_string(perTrack)) / clips;
            std::printf("%-12.0f %14.3f %14.3f %12.2f\n", clips, read * 1e3, walk * 1e3, read / walk);
        }
        const double growth = TimeOf("ReadSequence/1000") / TimeOf("ReadSequence/100");
        std::printf("10x the clips: %.2fx the time (goal at most 11x); read within 3x the walk is the goal\n",
                    growth);
        std::printf("\n%-12s %14s %14s %12s\n", "clips", "write us/clip", "bare us/clip", "write/bare");
        for (const int perTrack : {100, 1000}) {
            const double clips = double(kTracks) * perTrack;
            const double write = TimeOf("WriteSequence/" + std::to_string(perTrack)) / clips;
            const double bare = TimeOf("BareWrite/" + std::to_string(perTrack)) / clips;
            std::printf("%-12.0f %14.3f %14.3f %12.2f\n", clips, write * 1e3, bare * 1e3, write / bare);
        }
        std::printf("10x the clips: %.2fx the time (goal at most 11x); write within 3x the bare pass is the goal\n",
                    TimeOf("WriteSequence/1000") / TimeOf("WriteSequence/100"));
    }
};

}  // namespace

BENCHMARK(BareWalk)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSequence)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareWrite)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSequence)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qelcore::threads::RegisterMainThread();
    benchmark::Initialize(&argc, argv);
    TranslationReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

// Sequence read against its floor: a bare walk over the same back-end objects through the same
// interfaces (tracks, clip items, child clips, clips, media, chains, parameters and keyframes,
// transitions) that builds no session. 100 tracks of 100 and of 1,000 clips, each clip with
// volume keyframes and an effect and every other pair crossfaded, so that a cost growing
// faster than the clips shows as a time per clip that grows with them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <tbs/project/SequenceRead.h>

#include "RunTimesReporter.h"
#include "qelcore/Threads.h"
#include "support/ProjectBuilder.h"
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
    }
};

}  // namespace

BENCHMARK(BareWalk)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSequence)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qelcore::threads::RegisterMainThread();
    benchmark::Initialize(&argc, argv);
    TranslationReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

// Sequence read against its floors: a bare walk over the same back-end objects through the same
// interfaces (tracks, clip items, child clips, clips, media, chains, parameters and keyframes,
// transitions) that builds no session, and a floor that walks them once and makes the same
// session objects from what it read (tracks, clips, components, lanes with their keys, fades,
// racks) with no translation between. 100 tracks of 100 and of 1,000 clips, each clip with
// volume keyframes and an effect and every other pair crossfaded, so that a cost growing
// faster than the clips shows as a time per clip that grows with them.
//
// Sequence write against its floor: a bare pass that makes the same sequence, tracks and clips
// through the same back-end actions (track adds, outputs, master-clip ranges, selections and
// their placement, clip names and gains, the project item) without reading a session. 100
// tracks of 100 and of 1,000 clips, and 10 tracks of 10,000, each clip from its own range of
// its track's file, so that a cost growing with the clips of one track shows too.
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

// Shared by the read rows and the clip counts derived from them, so the per-clip figures in the
// summary follow a change here. The write rows take their track count from kWriteSizes instead.
constexpr int kTracks = 100;
constexpr double kClipSeconds = 2.0;

// The builder is declared before the sequence it builds, so the sequence reference is released
// first on destruction.
struct BenchSequence {
    ProjectBuilder builder{u"/tmp/tbs-bench-translation.sproj"};
    BE::InterfaceRef<BE::ISequence> sequence;
};

// Sets time and value alone; the key's other fields keep whatever MF::Keyframe gives them by
// default.
MF::Keyframe<float> Key(double seconds, float value) {
    MF::Keyframe<float> key;
    key.time = ProjectBuilder::Seconds(seconds);
    key.value = value;
    return key;
}

// Builds one sequence with kTracks audio tracks. Clips lie end to end, and the content is the same
// for a given count, so the rows that share it measure the same work.
std::unique_ptr<BenchSequence> MakeSequence(int clipsPerTrack) {
    auto made = std::make_unique<BenchSequence>();
    auto& b = made->builder;
    auto s = b.Sequence(u"Bench");
    // The extra second leaves room for the half-second source shift below. With 100 clips the
    // media lasts 201 s, while the last clip starts at 198 s on the track and plays from 198.5 s
    // to 200.5 s of its source.
    const double length = clipsPerTrack * kClipSeconds + 1;
    for (int t = 0; t < kTracks; ++t) {
        // One media file per track, shared by the track's clips. ReadFloor relies on this when it
        // takes a track's file path from the first clip alone.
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
            // The keys go on parameter 1 and use the clip's place on the track as their time base:
            // clip 3 starts at 6 s and gets keys at 6 s and 7 s. The second value is half the
            // first, so the level moves within the clip.
            auto volume = b.Volume(1);
            volume->params[1]->floatKeys = {Key(start, tbs::testsupport::kUnityVolumeLevel),
                                            Key(start + 1, tbs::testsupport::kUnityVolumeLevel * 0.5f)};
            // FloorClip picks these components by position and skips the chain unless it holds
            // exactly three. Adding, dropping or reordering one here must be matched there, or the
            // floor does less work than the read it is compared with.
            s.Chain(t, c, {volume, b.ChannelVolume(2), b.Effect("Bench Effect", 3, {b.FloatParam(0.5f)})});
        }
        // Steps by two so that clips pair up as 0-1, 2-3 and so on, and a clip has a transition on
        // one side only. The first pair meets at 2 s and fades from 1.75 s to 2.25 s. The bound c
        // + 1 keeps a last unpaired clip out when the count is odd. Runs after the clip loop
        // because a crossfade needs both neighbours in place.
        for (int c = 0; c + 1 < clipsPerTrack; c += 2) {
            const double edge = (c + 1) * kClipSeconds;
            s.Crossfade(t, c, "Constant Power", edge - 0.25, edge + 0.25);
        }
    }
    made->sequence = s.Build();
    return made;
}

// Builds a sequence on first request for a size and keeps it until the program ends. The benchmark
// library may call a row's function several times while it settles on an iteration count, and the
// three read rows use the same sizes, so without the cache the slow build would be repeated.
const BenchSequence& SequenceOf(int clipsPerTrack) {
    static std::map<int, std::unique_ptr<BenchSequence>> made;
    // operator[] inserts an empty pointer for a new size, which is what the next line tests. The
    // returned reference stays valid when other sizes are added, since it points at the heap
    // object and not into the map.
    auto& entry = made[clipsPerTrack];
    if (!entry) entry = MakeSequence(clipsPerTrack);
    return *entry;
}

// Times the real translation alone. Every iteration reads into a fresh session, so nothing left by
// an earlier read makes a later one cheaper or dearer.
void ReadSequence(benchmark::State& state) {
    const auto& bench = SequenceOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Session and context are made with the clock stopped; ReadFloor makes its session the
        // same way, which keeps the two figures comparable.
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
        // The edit interface comes from the session, so it is let go before the session is
        // destroyed.
        edit = {};
        session.reset();
        state.ResumeTiming();
    }
    // Total clips in the sequence, not a rate: 100 tracks of 1,000 give 100,000.
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

/// What a read must at least look at, and nothing more.
double WalkParam(const BE::InterfaceRef<BE::IComponentParam>& param) {
    double sum = 0;
    // Parameters of another value type add nothing to the sum. FloorComponent applies the same
    // test, so the walk and the floor read the same parameters.
    if (param->GetValueType() == 9) {
        MF::Keyframe<float> value;
        param->GetStaticValue(value);
        sum += value.value;
        // A constant parameter has been read in full by its static value. For the others the range
        // runs 100 hours either side of zero, far beyond the 2,001 s of the longest bench
        // sequence, so no key falls outside it.
        if (!param->IsConstant()) {
            MF::KeyframeRange<float> keys;
            param->GetKeyframes(TickTime::FromSeconds(-360000), TickTime::FromSeconds(360000), keys);
            for (const auto& key : keys) sum += key.value + double(key.time.GetTicks() % 7);
        }
    }
    return sum;
}

// Reads one clip item through the interfaces and folds what it finds into a number. The remainders
// by small primes just keep tick counts from swamping the sum; the result has no meaning beyond
// proving that the values were read.
double WalkItem(const BE::InterfaceRef<BE::ITrackItem>& item) {
    double sum = double(item->GetStart().GetTicks() % 13) + double(item->GetEnd().GetTicks() % 11);
    const auto clipItem = Query<BE::IClipTrackItem>(item);
    const auto child = clipItem->GetChildClip();
    sum += double(child->GetName().size());
    const auto clip = child->GetClip();
    sum += double(clip->GetInPoint().GetTicks() % 5) + clip->GetSpeed();
    // Content that is not backed by media gives an empty reference here and is passed over; the
    // audio query below is guarded in the same way.
    if (const auto media = Query<BE::IMediaContent>(clip->GetContent()); !media.IsEmpty())
        sum += double(media->GetMedia()->GetPath().size());
    if (const auto audio = Query<BE::IAudioClip>(clip); !audio.IsEmpty()) sum += audio->GetChannelCount();
    std::vector<BE::InterfaceRef<BE::IComponent>> components;
    // The component chain hangs off the track item itself, not off the child clip or its source
    // clip.
    Query<BE::IComponentOwner>(item)->GetComponentChain()->GetComponents(components);
    for (const auto& component : components) {
        sum += double(component->GetMatchName().ToString().size());
        std::vector<BE::InterfaceRef<BE::IComponentParam>> params;
        component->GetParams(params);
        for (const auto& param : params) sum += WalkParam(param);
    }
    // An empty reference means no transition on that side. A crossfade is met twice in a full
    // walk, once as the trailing transition of its first clip and once as the leading transition
    // of its second.
    for (const auto& transition : {clipItem->GetLeadingTransition(), clipItem->GetTrailingTransition()})
        if (!transition.IsEmpty())
            sum += double(transition->GetEnd().GetTicks() - transition->GetStart().GetTicks());
    return sum;
}

// Needs no pauses inside the loop, because the walk builds nothing that must be set up or torn
// down.
void BareWalk(benchmark::State& state) {
    const auto& bench = SequenceOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        const auto group = bench.sequence->GetTrackGroup(BE::kMediaType_Audio);
        for (const auto& track : group->GetTracks())
            for (const auto& item : Query<BE::IClipTrack>(track)->GetTrackItems()) sum += WalkItem(item);
        // Hands the sum to the benchmark library so that the compiler has to produce it.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

/// A track item's times in session frames, by plain division.
int64_t Frames(TickTime time, int64_t ticksPerFrame) { return time.GetTicks() / ticksPerFrame; }

// Copies the type 9 parameters of one back-end component into a session component. A null target
// makes it return without reading anything, so callers can pass a getter's result straight in.
void FloorComponent(tbses::IEditAudioComponent* edit, const BE::InterfaceRef<BE::IComponent>& component,
                    tbses::IEditSession& session, int64_t ticksPerFrame) {
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> target(edit);
    if (!target) return;
    std::vector<BE::InterfaceRef<BE::IComponentParam>> params;
    component->GetParams(params);
    for (uint32_t i = 0; i < params.size(); ++i) {
        const auto& param = params[i];
        // A skipped parameter still uses up its index. If parameter 0 has another type, parameter
        // 1 still goes to slot 1 of the session component.
        if (param->GetValueType() != 9) continue;
        MF::Keyframe<float> value;
        param->GetStaticValue(value);
        // The static value is written as it stands, whereas the lane keys below pass through the
        // session's MapGain first.
        target->SetParameter(i, value.value);
        if (param->IsConstant()) continue;
        MF::KeyframeRange<float> keys;
        param->GetKeyframes(TickTime::FromSeconds(-360000), TickTime::FromSeconds(360000), keys);
        // A lane is asked for only when the parameter changes over time, so constant parameters
        // leave none requested. A null lane drops the keys but keeps the static value set above.
        tbsdk::InterfacePtr<tbses::IEditLane> lane(target->GetParameterLane(i));
        if (!lane) continue;
        for (const auto& key : keys)
            lane->AddKey(session.MapGain(key.value), Frames(key.time, ticksPerFrame), false, false);
    }
}

// Writes a fade that starts at 0 and ends at the transition's length, so its times are relative
// and not places in the sequence. The bench crossfades last 0.5 s, which is 24,000 frames at 48
// kHz. Shape and curve are fixed here and not read from the transition, as MakeSequence uses one
// kind of crossfade throughout.
void FloorFade(tbses::IEditFade* edit, const BE::InterfaceRef<BE::ITransitionTrackItem>& transition, int64_t ticksPerFrame) {
    tbsdk::InterfacePtr<tbses::IEditFade> fade(edit);
    if (!fade) return;
    fade->SetStart(0);
    fade->SetEnd(Frames(transition->GetEnd() - transition->GetStart(), ticksPerFrame));
    fade->SetConstantPower(true);
    fade->SetCurveType(19);
}

/// One clip item made into a session clip, field by field from what the walk reads.
void FloorClip(tbses::IEditSession& session, tbses::IEditAudioTrack& track, uint32_t index, uint32_t file,
               const BE::InterfaceRef<BE::ITrackItem>& item, int64_t ticksPerFrame) {
    tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(track.NewClip(index));
    const auto clipItem = Query<BE::IClipTrackItem>(item);
    const auto child = clipItem->GetChildClip();
    const auto source = child->GetClip();
    clip->SetFileIndex(file);
    // Start, length and source offset come from two objects: the first two from the track item,
    // the offset from the source clip's in point. Clip 3 starts at 6 s and plays from 6.5 s of its
    // file, giving start 288,000, duration 96,000 and offset 312,000.
    clip->SetStart(Frames(item->GetStart(), ticksPerFrame));
    clip->SetDuration(Frames(item->GetEnd() - item->GetStart(), ticksPerFrame));
    clip->SetSourceOffset(Frames(source->GetInPoint(), ticksPerFrame));
    clip->SetName(child->GetName().c_str());
    clip->SetFlag(true);
    // Maps channels one to one: channel 0 plays source channel 0, channel 1 plays source channel
    // 1. A clip without the audio interface gets no map.
    if (const auto audio = Query<BE::IAudioClip>(source); !audio.IsEmpty())
        for (uint32_t c = 0; c < audio->GetChannelCount(); ++c) clip->SetChannelSource(c, c);
    tbsdk::InterfacePtr<tbses::IEditStretch>(clip->GetStretch())->SetRatio(source->GetSpeed());
    std::vector<BE::InterfaceRef<BE::IComponent>> components;
    Query<BE::IComponentOwner>(item)->GetComponentChain()->GetComponents(components);
    // The bench chain: clip volume, channel volume, one effect.
    if (components.size() == 3) {
        // The three components go to three different places: the clip's volume, the clip's state
        // and a new effect in the clip's rack.
        FloorComponent(clip->GetVolume(), components[0], session, ticksPerFrame);
        FloorComponent(clip->GetState(), components[1], session, ticksPerFrame);
        tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
        tbsdk::InterfacePtr<tbses::IEditRackEffect> effect(rack->AddRackEffect());
        effect->SetPosition(0);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> component(effect->GetComponent());
        // The back-end match name serves as both the effect's id and its display name.
        const qelcore::UTF16String name = qelcore::string::UTF8to16(components[2]->GetMatchName().ToString());
        component->SetEffectId(name.c_str());
        component->SetDisplayName(name.c_str());
        // A new GUID per effect, so that two clips with the same effect still carry different
        // instance ids.
        component->SetInstanceId(qelcore::string::UTF8to16(qelcore::utility::Guid::Create().AsString()).c_str());
        // Asks for the component again because FloorComponent wraps the raw pointer it is given in
        // an InterfacePtr of its own.
        FloorComponent(effect->GetComponent(), components[2], session, ticksPerFrame);
    }
    // Outside the chain test above, so a clip gets its panner whatever its chain holds.
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(clip->GetPanner());
    panner->SetEffectId(u"Tembrel.StereoPanner");
    panner->SetParameter(0, 0);
    // A leading transition implies a clip before this one. The index is unsigned, so index - 1
    // depends on clip 0 having none; MakeSequence ensures that, since its crossfades lead into
    // clips 1, 3, 5 and so on.
    if (const auto lead = clipItem->GetLeadingTransition(); !lead.IsEmpty()) {
        FloorFade(clip->GetFadeIn(), lead, ticksPerFrame);
        clip->SetFadeInPartner(index - 1);
    }
    // The partner is named by number, as the clip at index + 1 has not been made yet when the
    // items are walked in order.
    if (const auto trail = clipItem->GetTrailingTransition(); !trail.IsEmpty()) {
        FloorFade(clip->GetFadeOut(), trail, ticksPerFrame);
        clip->SetFadeOutPartner(index + 1);
    }
}

/// The read's floor: the walk above, making from what it reads the session objects a read makes
/// (files, tracks, clips, components, lanes with their keys, fades, racks) with no translation
/// between the two. What the read costs beyond it is the translation's own.
void ReadFloor(benchmark::State& state) {
    const auto& bench = SequenceOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<tbses::MemorySession>();
        auto edit = session->Edit();
        state.ResumeTiming();
        // Must agree with the sample rate set on the next line, since every time written below is
        // divided by this value. The division is done on integers, so frame counts are exact only
        // as far as a second's ticks divide evenly by 48,000.
        const int64_t ticksPerFrame = TickTime::kTicksPerSecond / 48000;
        edit->SetSampleRate(48000);
        const auto group = bench.sequence->GetTrackGroup(BE::kMediaType_Audio);
        uint32_t t = 0;
        for (const auto& track : group->GetTracks()) {
            // Session tracks are filled from number 1 and files from number 0. The first back-end
            // track therefore becomes track 1 playing file 0, and t - 1 below is the file that
            // belongs to the current track.
            tbsdk::InterfacePtr<tbses::IEditAudioTrack> target(edit->GetAudioTrack(++t));
            target->SetType(1);
            target->SetName(track->GetName().c_str());
            target->SetChannelCount(2);
            tbsdk::InterfacePtr<tbses::IEditEffectsRack>(target->GetEffectsRack())->SetPreFader(true);
            tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(target->GetPanner());
            panner->SetEffectId(u"Tembrel.StereoPanner");
            panner->SetParameter(0, 0);
            uint32_t index = 0;
            for (const auto& item : Query<BE::IClipTrack>(track)->GetTrackItems()) {
                // The path is written once per track, from its first clip. A track without clips
                // would leave its file without a path.
                if (index == 0) {
                    const auto clip = Query<BE::IClipTrackItem>(item)->GetChildClip()->GetClip();
                    const auto media = Query<BE::IMediaContent>(clip->GetContent())->GetMedia();
                    tbsdk::InterfacePtr<tbses::IEditFile>(edit->GetFile(t - 1))->SetPath(media->GetPath().c_str());
                }
                FloorClip(*edit, *target, index, t - 1, item, ticksPerFrame);
                ++index;
            }
        }
        state.PauseTiming();
        // Released before the session it came from, with the clock stopped as in ReadSequence.
        edit = {};
        session.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = double(kTracks) * double(state.range(0));
}

// Has to stay equal to kClipSeconds at 48 kHz: WriteBench sizes its media from kClipSeconds but
// places its clips with this constant. Being 64-bit, it also keeps the products of clip number and
// length out of int arithmetic.
constexpr int64_t kWriteClipFrames = 96000;  // 2 s at 48 kHz
/// Tracks and clips per track of the write rows: 10x the clips, then 10x the clips per track.
constexpr std::pair<int, int> kWriteSizes[] = {{100, 100}, {100, 1000}, {10, 10000}};

/// A session of `trackCount` tracks of `clipsPerTrack` clips, each track playing its own file.
struct WriteBench {
    // Clips touch on the track but take every other 2 s stretch of the file, so no two share a
    // source range. Clip 3 starts at frame 288,000 with offset 576,000, which is 12 s to 14 s of
    // the source. For 100 clips the media lasts 401 s and the last range ends at 398 s.
    WriteBench(int trackCount, int clipsPerTrack) : tracks(trackCount), clips(clipsPerTrack) {
        const double seconds = clipsPerTrack * 2.0 * kClipSeconds + 1;
        for (int t = 0; t < tracks; ++t) {
            // One number, counted from 1, serves as the session's track, its file and the key into
            // masterClips. BareWrite looks files up by the same t + 1.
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
    int tracks;
    int clips;
    ProjectBuilder media{u"/tmp/tbs-bench-write-media.sproj"};
    tbs::testsupport::WriteFixture fixture;
    // Declared last, so these references go before the builder that made the clips.
    std::map<uint32_t, BE::InterfaceRef<BE::IMasterClip>> masterClips;
};

// Keeps one session and its media per size for the whole run, as SequenceOf does for the read
// rows. WriteSequence and BareWrite thus work from the same master clips, which live in a project
// apart from the one written to.
WriteBench& WriteBenchOf(const benchmark::State& state) {
    static std::map<std::pair<int, int>, std::unique_ptr<WriteBench>> made;
    const int tracks = int(state.range(0)), clips = int(state.range(1));
    auto& entry = made[{tracks, clips}];
    if (!entry) entry = std::make_unique<WriteBench>(tracks, clips);
    return *entry;
}

// Writes into a new project on every iteration, so the target does not grow from one to the next.
void WriteSequence(benchmark::State& state) {
    auto& bench = WriteBenchOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<ProjectBuilder>(u"/tmp/tbs-bench-write.sproj");
        auto target = project->Project();
        tbs::project::WriteTranslationContextPtr context(new tbs::project::WriteTranslationContext);
        // The write is handed the master clips ready made, so importing media is no part of the
        // time; BareWrite starts from the same map.
        context->masterClips = bench.masterClips;
        const auto session = bench.fixture.session.Query();
        state.ResumeTiming();
        // Any result but 0 marks the row as failed, so a write that broke off early is not
        // reported as a fast one.
        if (tbs::project::WriteSequence(session, context, target) != 0) state.SkipWithError("the write failed");
        state.PauseTiming();
        // The context is dropped before the project it was used to write into.
        context.reset();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = double(bench.tracks) * double(bench.clips);
}

/// The back-end actions a write makes, straight from the numbers the session holds.
void BareWrite(benchmark::State& state) {
    auto& bench = WriteBenchOf(state);
    using tbs::project::ExecuteAction;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<ProjectBuilder>(u"/tmp/tbs-bench-write.sproj");
        state.ResumeTiming();
        // Length of one audio frame at 48 kHz. It serves as the audio group's frame rate and as
        // the unit in which clip positions and source ranges are turned into ticks.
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
        // Adds a single video track, through the video group's own executor. The audio tracks
        // below go through the sequence's editor and executor instead.
        ExecuteAction(videoGroup->CreateAddTrackAction(BE::TrackFactory::CreateVideoClipTrack(sequence->GetVideoFrameRate())),
                      Query<BE::IExecutor>(videoGroup));
        // Looked up once, before the loop, because every audio track is routed to the same master
        // track.
        const uint32_t masterId = group->GetMasterTrack()->GetID();
        for (int t = 0; t < bench.tracks; ++t) {
            const auto track =
                BE::TrackFactory::CreateAudioClipTrack(qelmediatypes::CreateStereoChannelLayout(), 2, frame, sourceFactory);
            // The track has to be in the sequence before the next action can point its output at
            // the master.
            ExecuteAction(editor->CreateAddTrackAction(track), sequenceExecutor);
            ExecuteAction(group->CreateSetTrackOutputAction(track, masterId), Query<BE::IExecutor>(group));
            const auto& file = bench.masterClips.at(uint32_t(t + 1));
            const auto fileExecutor = Query<BE::IExecutor>(file);
            for (int c = 0; c < bench.clips; ++c) {
                const TickTime in = TickTime::FromFrames(c * 2 * kWriteClipFrames, frame);
                // The selection below is given the master clip but no range, so in and out points
                // must be set first. The master clip is shared by the whole track and by later
                // iterations; setting both points for every clip overwrites what the previous one
                // left. Clip 3 takes 12 s to 14 s of the file and is placed at 6 s.
                ExecuteAction(file->CreateSetInPointAction(BE::kMediaType_Audio, in), fileExecutor);
                ExecuteAction(file->CreateSetOutPointAction(BE::kMediaType_Audio,
                                                            in + TickTime::FromFrames(kWriteClipFrames, frame)),
                              fileExecutor);
                const auto selection = BE::TrackItemSelectionFactory::CreateSelection(
                    file, frame, sourceFactory, TickTime::FromFrames(c * kWriteClipFrames, frame), false, true, false,
                    BE::TrackItemSelectionMode::kNone, true);
                // Fresh for each clip, so placed.at(0) below is the item this placement made and
                // not an earlier one. It is read only after the action has run.
                std::vector<BE::InterfaceRef<BE::ITrackItem>> placed;
                if (editor->CanPlaceSelection(selection, TickTime(0), 0, t, false, false, BE::kMediaType_Audio, true, 0) != 0)
                    state.SkipWithError("refused");
                ExecuteAction(editor->CreatePlaceSelectionAction(selection, TickTime(0), 0, t, false, false, false,
                                                                 BE::kMediaType_Audio, false, placed),
                              sequenceExecutor);
                const auto item = placed.at(0);
                const auto child = Query<BE::IClipTrackItem>(item)->GetChildClip();
                // Name and gain are changed through the placed item's executor, not the
                // sequence's.
                ExecuteAction(child->CreateSetNameAction(u""), Query<BE::IExecutor>(item));
                ExecuteAction(Query<BE::IAudioClip>(child->GetClip())->CreateSetGainAction(1.0f),
                              Query<BE::IExecutor>(item));
            }
        }
        // The sequence enters the project last, wrapped in the master clip made from it, when its
        // tracks are already filled.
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
    state.counters["clips"] = double(bench.tracks) * double(bench.clips);
}

// Prints time per clip at each size against its floor, and the growth from 10x the clips, each
// goal with met or missed.
class TranslationReporter : public RunTimesReporter {
public:
    // Call after the benchmarks have run, since it works from the times the reporter collected.
    void PrintSummary() const {
        std::printf("\n%-10s %12s %12s %12s %10s %10s\n", "clips", "read us/clip", "floor us/clip", "walk us/clip",
                    "read/floor", "read/walk");
        for (const int perTrack : {100, 1000}) {
            const double clips = double(kTracks) * perTrack;
            // Looks times up by function name and arguments, so renaming a benchmark or changing
            // its sizes means changing the strings here too.
            const double read = TimeOf("ReadSequence/" + std::to_string(perTrack)) / clips;
            const double floor = TimeOf("ReadFloor/" + std::to_string(perTrack)) / clips;
            const double walk = TimeOf("BareWalk/" + std::to_string(perTrack)) / clips;
            // The factor 1e3 turns milliseconds per clip into microseconds, in step with the
            // kMillisecond unit of the rows. A read of 600 ms over 10,000 clips prints as 60.000.
            std::printf("%-10.0f %12.3f %12.3f %12.3f %10.2f %10.2f   read within 1.5x the floor: %s\n", clips,
                        read * 1e3, floor * 1e3, walk * 1e3, read / floor, read / walk, MetOrMissed(read / floor <= 1.5));
        }
        // Compares whole times, not times per clip: a cost exactly in line with the clips gives
        // 10, and the goal leaves 5% on top.
        const double readGrowth = TimeOf("ReadSequence/1000") / TimeOf("ReadSequence/100");
        std::printf("read, 10x the clips: %.2fx the time (goal at most 10.5x): %s\n", readGrowth,
                    MetOrMissed(readGrowth <= 10.5));

        std::printf("\n%-16s %14s %14s %12s\n", "tracks x clips", "write us/clip", "bare us/clip", "write/bare");
        // One slot per entry of kWriteSizes, filled in that order. The growth figures below pick
        // entries by position, so the table and this array have to change together.
        double perClip[3] = {};
        int row = 0;
        for (const auto& [tracks, perTrack] : kWriteSizes) {
            const std::string name = std::to_string(tracks) + "/" + std::to_string(perTrack);
            const double clips = double(tracks) * perTrack;
            const double write = TimeOf("WriteSequence/" + name) / clips;
            const double bare = TimeOf("BareWrite/" + name) / clips;
            perClip[row++] = write;
            std::printf("%5d x %-8d %14.3f %14.3f %12.2f   write within 1.15x the bare pass: %s\n", tracks, perTrack,
                        write * 1e3, bare * 1e3, write / bare, MetOrMissed(write / bare <= 1.15));
        }
        // 10x the clips per track: 100 to 1,000 on 100 tracks (10x the time allowed 10.5x), and
        // 1,000 to 10,000 at the same clip count overall (the time per clip allowed 1.05x).
        const double growth = perClip[1] * 10 / perClip[0], perTrackGrowth = perClip[2] * 10 / perClip[1];
        // Multiplying by 10 turns a ratio of times per clip into the growth for ten times the
        // clips. At 50 us and then 52 us per clip it is 10.4 and meets the goal; going on from 52
        // us to 55 us gives 10.58 and misses it.
        std::printf("write, 10x the clips per track (100 -> 1,000 on 100 tracks): %.2fx the time (goal at most 10.5x): %s\n",
                    growth, MetOrMissed(growth <= 10.5));
        std::printf("write, 10x the clips per track (1,000 on 100 tracks -> 10,000 on 10): %.2fx the time per track (goal at most 10.5x): %s\n",
                    perTrackGrowth, MetOrMissed(perTrackGrowth <= 10.5));
    }
};

}  // namespace

// The rows of 1,000 clips a track take seconds each: three iterations at least, so that one
// slow iteration does not make the figure.
BENCHMARK(BareWalk)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BareWalk)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFloor)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFloor)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSequence)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSequence)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
// Arguments are tracks, then clips per track, as WriteBenchOf reads them. The pairs must be those
// in kWriteSizes, from which the summary builds the names it looks up.
BENCHMARK(BareWrite)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BareWrite)->Args({100, 1000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BareWrite)->Args({10, 10000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSequence)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSequence)->Args({100, 1000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSequence)->Args({10, 10000})->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Comes before any benchmark runs, and so before the first project or sequence is built, as
    // those are made on demand inside the rows.
    qelcore::threads::RegisterMainThread();
    // Takes the library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    TranslationReporter reporter;
    // Passing the reporter makes it receive the results of the run, which the summary on the next
    // line needs.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

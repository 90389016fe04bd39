/*
 * Builds a small audio project in the back end's model, translates its volume, pan, fader and mute
 * automation into an editing session, and then translates the clip's volume back. Small helpers
 * make the keys, parameters and components that are put together into one track with one clip.
 * Reading goes through a context bound to the session's edit side; printing and the write-back
 * take their data from the query side. The reads therefore have to come first, since the later
 * stages show and reuse what they stored.
 */
#include "ParamsDemo.h"

#include <cstdio>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>
#include <tbs/project/TranslationContext.h>
#include <tbs/project/VolumeTranslation.h>

#include "be/Project.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/StringConversion.h"
#include "tbses/MemorySession.h"

// The sample sequence is made directly in the stand-in back end's model, as a project opened
// from a file would hold it.
namespace host {
namespace {

using BE::InterfaceRef;
using BE::model::ComponentParamImpl;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

constexpr int64_t kSampleRate = 48000;
// Whole ticks in one audio frame. The same value places the sample's keys and is handed to the
// read context, so both sides agree on what a frame is.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / kSampleRate;

// Takes the time in audio frames: frame 72000 is 72000 / 48000 = 1.5 s. The interpolation code is
// stored as given; the codes printed at the end of the run can be compared with the ones passed
// here.
MF::Keyframe<float> FloatKey(int64_t frame, float value, uint32_t code) {
    MF::Keyframe<float> key;
    key.time = TickTime(frame * kTicksPerFrame);
    key.interpolation = code;
    key.value = value;
    return key;
}

MF::Keyframe<bool> BoolKey(int64_t frame, bool value) {
    MF::Keyframe<bool> key;
    key.time = TickTime(frame * kTicksPerFrame);
    key.value = value;
    return key;
}

std::shared_ptr<ComponentParamImpl> Param(float value, std::vector<MF::Keyframe<float>> keys = {}) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    param->floatKeys = std::move(keys);
    return param;
}

std::shared_ptr<ComponentParamImpl> Param(bool value, std::vector<MF::Keyframe<bool>> keys = {}) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    param->boolKeys = std::move(keys);
    return param;
}

// The order of params matters, because parameters are addressed by index: the clip volume
// components made here hold a switch at 0 and the level at 1. The match name doubles as the
// display name.
std::shared_ptr<BE::model::ComponentImpl> Component(const char* matchName, std::vector<std::shared_ptr<ComponentParamImpl>> params) {
    auto component = MakeObject<BE::model::ComponentImpl>();
    component->matchName = qelcore::utility::ImmutableString::Create(matchName);
    component->displayName = qelcore::string::UTF8to16(matchName);
    component->params = std::move(params);
    return component;
}

// Carries the project along with the track and item, because the component made for the write-back
// has to be attached to the same project.
struct Sample {
    InterfaceRef<BE::IProject> project;
    std::shared_ptr<BE::model::TrackImpl> track;
    std::shared_ptr<BE::model::TrackItemImpl> item;
};

Sample MakeSample() {
    Sample sample;
    // Built from the outside in: the media needs the project, the master clip needs the media, and
    // the item needs both the master clip and a track to lie on.
    sample.project = BE::GetBackend()->CreateProject(u"/tmp/tbs-host-params.sproj", {}, {}, {}, false);
    const auto project = BE::model::ImplOf<BE::model::ProjectImpl>(sample.project);
    auto media = project->AddMedia(u"/media/dialogue.wav");
    auto clip = BE::model::CreateMediaMasterClip(project, u"Dialogue", media, TickTime::FromMilliseconds(4000), true, false, 2);
    auto sequence = BE::model::CreateSequence(project, u"Scene 1");
    sample.track = sequence->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"Dialogue");
    sample.item = BE::model::AddClipItem(sample.track, clip, TickTime(0), TickTime::FromMilliseconds(4000), TickTime(0));

    // The clip: its volume fades up by 6 dB and back, its pan swings from the left to the centre.
    const float unity = tbs::project::GetUnityVolumeLevel();
    // The level keys are unity at 0 s, twice unity at 1 s (20 * log10(2) is about 6 dB) and unity
    // again at 2 s. Each has a different interpolation code, so a code lost on the way back would
    // show in the output.
    sample.item->chain->components = {
        Component("Internal Volume Stereo", {Param(false), Param(unity, {FloatKey(0, unity, 0), FloatKey(48000, 2.0f * unity, 5),
                                                                        FloatKey(96000, unity, 4)})}),
    };
    // The pan's static value equals its first key, 0.25, and the second key reaches 0.5 at frame
    // 72000, which is 1.5 s.
    sample.item->panner->SetProcessor("StereoToStereoPanProcessor", {});
    sample.item->panner->params = {Param(0.25f, {FloatKey(0, 0.25f, 0), FloatKey(72000, 0.5f, 0)})};

    // The track: own component, its fader at -6 dB, muted for one second in the middle.
    auto own = Component("Track Config", {});
    // The fader component below has its level at index 0 and its on/off switch at index 1, the
    // reverse of the clip's volume component. The switch is on when true, so its keys turn the
    // track off at frame 48000 and on again at 96000, seconds 1 to 2.
    own->hasAudioConfig = true;
    own->configFlags = 1;
    sample.track->chain->components = {own, Component(BE::kTrackFaderMatchName,
                                                      {Param(0.5f), Param(true, {BoolKey(48000, false), BoolKey(96000, true)})})};
    return sample;
}

void PrintComponent(const char* what, const tbses::IQueryAudioComponent& component, uint32_t index) {
    tbsdk::InterfacePtr<tbses::IQueryString> effectId(component.GetEffectId());
    float value = 0;
    std::printf("  params   %-12s", what);
    // The effect part is left out for a component without an identifier or with an empty one.
    if (effectId && effectId->GetLength() > 0)
        std::printf(" effect %s,", qelcore::string::UTF16to8(std::u16string(effectId->GetData(), effectId->GetLength())).c_str());
    if (component.GetParameter(index, value))
        std::printf(" parameter %u static %.4f", index, double(value));
    else
        std::printf(" parameter %u no static value", index);
    // The lane is looked up even when there is no static value, as a parameter may have either
    // without the other.
    tbsdk::InterfacePtr<tbses::IQueryLane> lane(component.GetParameterLane(index));
    if (!lane) {
        std::puts(", no lane");
        return;
    }
    std::printf(", lane%s:", lane->GetCurve() ? " (curve)" : "");
    for (uint32_t i = 0; i < lane->GetKeyCount(); ++i) {
        float keyValue = 0;
        int64_t frame = 0;
        bool hold = false;
        bool second = false;
        lane->GetKey(i, keyValue, frame, hold, second);
        std::printf(" %.4f@%lld%s", double(keyValue), static_cast<long long>(frame), hold ? " hold" : "");
    }
    std::puts("");
}

// Expects the translation functions' convention, where 0 is success, and turns it into a bool that
// can be gathered into one result.
bool Step(int result, const char* what) {
    std::printf("  params   %s: %s\n", what, result == 0 ? "done" : "failed");
    return result == 0;
}

}  // namespace

bool RunParamsDemo() {
    const Sample sample = MakeSample();
    tbses::MemorySession session;
    session.SetSampleRate(static_cast<uint32_t>(kSampleRate));

    boost::intrusive_ptr<tbs::project::ReadTranslationContext> read(new tbs::project::ReadTranslationContext);
    read->BindEditSession(session.Edit());
    // Keys are stored in ticks but lanes are printed in frames; this is the factor between them,
    // so a key made at frame 48000 should be shown at 48000.
    read->ticksPerFrame = kTicksPerFrame;

    auto& track = session.Track(1);
    auto* clip = track.NewClip(0);
    const auto volume = Query<BE::IComponent>(sample.item->chain->GetComponentAt(0));
    // This one back-end component supplies both the fader level and the mute. The session keeps
    // them apart, so it is read twice below, into the track's volume and into its on/off
    // component.
    const auto fader = Query<BE::IAudioTrack>(BE::model::Ref<BE::ITrack>(sample.track))->GetVolumeComponent();
    const auto clipPanner = Query<BE::IAudioClipTrackItem>(BE::model::Ref<BE::ITrackItem>(sample.item))->GetPannerComponent();

    bool ok = Step(tbs::project::ReadVolumeLevelKeyframes(volume, read, clip->GetVolume()), "clip volume read");
    // The non-short-circuit &= lets the remaining steps run and report after one has failed, while
    // the final answer still becomes false.
    ok &= Step(tbs::project::ReadPannerComponent(clipPanner, read, clip->GetPanner()), "clip pan read");
    ok &= Step(tbs::project::ReadFloatParamToLane(fader, read, track.GetVolume()), "track fader read");
    ok &= Step(tbs::project::CopyBoolParamKeyframes(fader, read, track.GetOnOff()), "track mute read");
    for (const auto& warning : read->warnings)
        std::printf("  params   warning %s\n", qelcore::string::UTF16to8(warning).c_str());

    const auto* queryClip = session.QuerySide().GetAudioTrack(0)->GetClip(0);
    const auto* queryTrack = session.QuerySide().GetAudioTrack(0);
    // The index is the session's, not the back end's: the clip level sits at 1 in its back-end
    // component but is shown from parameter 0 here. The mute is shown from parameter 1.
    PrintComponent("clip volume", *queryClip->GetVolume(), 0);
    PrintComponent("clip pan", *queryClip->GetPanner(), 0);
    PrintComponent("track fader", *queryTrack->GetVolume(), 0);
    PrintComponent("track mute", *queryTrack->GetOnOff(), 1);

    // The clip's volume lane goes back into a new volume component.
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> write(new tbs::project::WriteTranslationContext);
    write->BindQuerySession(session.Query());
    // Starts with a level of 0 and no keys, so whatever is printed below for parameter 1 was put
    // there by the write. The component and that parameter are attached to the sample's project
    // before the write.
    auto written = Component("Internal Volume Stereo", {Param(false), Param(0.0f)});
    written->SetProjectImpl(BE::model::ImplOf<BE::model::ProjectImpl>(sample.project));
    written->params[1]->SetProjectImpl(written->GetProjectImpl());
    ok &= Step(tbs::project::WriteVolumeLevelKeyframes(queryClip->GetVolume(), write, BE::model::Ref<BE::IComponent>(written)),
               "clip volume written back");
    std::printf("  params   back-end level static %.6f, keys:", double(written->params[1]->floatValue));
    for (const auto& key : written->params[1]->floatKeys)
        std::printf(" %.6f@%lld code %u", double(key.value), static_cast<long long>(key.time.GetTicks()), key.interpolation);
    std::puts("");
    return ok;
}

}  // namespace host

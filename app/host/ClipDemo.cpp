/*
 * Builds a small audio track in the back end's model and sends it through the clip translation
 * into an in-memory session. MakeSample prepares the project, the two clips and the crossfade they
 * share. RunClipDemo then sets up a session and a translation context that agree with that sample
 * on sample rate, media paths and crossfade span, and translates the clips one by one through the
 * same context. The printing helpers work from the session's query side alone, so the output shows
 * what the translation stored and not what the model held.
 */
#include "ClipDemo.h"

#include <cstdio>
#include <string>
#include <vector>

#include <tbs/project/ClipTranslation.h>
#include <tbs/project/TranslationContext.h>
#include <tbs/project/VolumeTranslation.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Project.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/StringConversion.h"
#include "tbses/MemorySession.h"

// The sample track is made directly in the stand-in back end's model, as a project opened
// from a file would hold it.
namespace host {
namespace {

using BE::InterfaceRef;
using BE::model::ComponentParamImpl;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using qelmediatypes::TickTime;

constexpr int64_t kSampleRate = 48000;
// Integer ticks per audio frame. AtFrame multiplies by it and RunClipDemo hands the same number to
// the translation context, so model times and session frames are counted on one scale.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / kSampleRate;

TickTime AtFrame(int64_t frame) { return TickTime(frame * kTicksPerFrame); }

MF::Keyframe<float> Key(int64_t frame, float value) {
    MF::Keyframe<float> key;
    key.time = AtFrame(frame);
    key.value = value;
    return key;
}

// Sets a static value and, when given, keys on the same parameter. Without keys the parameter
// keeps only its static value.
std::shared_ptr<ComponentParamImpl> Param(float value, std::vector<MF::Keyframe<float>> keys = {}) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    param->floatKeys = std::move(keys);
    return param;
}

std::shared_ptr<ComponentParamImpl> Switch(bool value) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    return param;
}

/// A component of an audio filter of the match name, its bypass switch off at parameter 0.
std::shared_ptr<BE::model::ComponentImpl> Filter(const char* matchName, uint32_t id,
                                                 std::vector<std::shared_ptr<ComponentParamImpl>> params) {
    // The match name also serves as the display name, and the same string is put on the component
    // and on its filter.
    auto component = MakeObject<BE::model::ComponentImpl>();
    component->matchName = qelcore::utility::ImmutableString::Create(matchName);
    component->displayName = qelcore::string::UTF8to16(matchName);
    component->componentId = id;
    // Inserting the switch at the front moves the caller's parameters up by one: the single Param
    // passed for "Tone Shaper" ends up at index 1, behind the bypass at index 0.
    params.insert(params.begin(), Switch(false));
    component->params = std::move(params);
    component->filter = MakeObject<BE::model::AudioFilterImpl>();
    component->filter->matchName = component->matchName;
    return component;
}

// What MakeSample hands to RunClipDemo: the project, its two track items in track order, and the
// crossfade span that the translation context has to be told.
struct Sample {
    InterfaceRef<BE::IProject> project;
    std::vector<std::shared_ptr<BE::model::TrackItemImpl>> items;
    /// Where the two clips cross, in frames.
    int64_t crossStart = 0;
    int64_t crossEnd = 0;
};

Sample MakeSample() {
    Sample sample;
    sample.project = BE::GetBackend()->CreateProject(u"/tmp/tbs-host-clips.sproj", {}, {}, {}, false);
    const auto project = BE::model::ImplOf<BE::model::ProjectImpl>(sample.project);
    // Both master clips are 10 s long. The media paths must match the ones RunClipDemo gives to
    // the session files and to mediaFileIndices, since the path is what links a clip to its file
    // number.
    const auto intro = BE::model::CreateMediaMasterClip(
        project, u"Intro", project->AddMedia(u"/media/intro.wav"), AtFrame(10 * kSampleRate), true, false, 2);
    const auto dialogue =
        BE::model::CreateMediaMasterClip(project, u"Dialogue", project->AddMedia(u"/media/dialogue.wav"),
                                         AtFrame(10 * kSampleRate), true, false, 2);
    auto track =
        BE::model::CreateSequence(project, u"Scene 1")->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"Voice");
    // 0 to 3 s and 3 to 6 s; the second clip's media starts 4 s in.
    sample.items.push_back(
        BE::model::AddClipItem(track, intro, TickTime(0), AtFrame(3 * kSampleRate), TickTime(0)));
    // At twice the speed, set below, 3 s of track take 6 s of media, so media from 4 s on runs to
    // 4 + 6 = 10 s, just the end of the master clip.
    sample.items.push_back(BE::model::AddClipItem(track, dialogue, AtFrame(3 * kSampleRate),
                                                  AtFrame(6 * kSampleRate), AtFrame(4 * kSampleRate)));
    // These refer to the shared items themselves and not to the vector's slots, so all changes
    // made through them are in the returned sample.
    auto& first = *sample.items[0];
    auto& second = *sample.items[1];

    // Half a second of constant-power crossfade either side of the cut.
    sample.crossStart = 5 * kSampleRate / 2;
    sample.crossEnd = 7 * kSampleRate / 2;
    auto crossfade = MakeObject<BE::model::TransitionItemImpl>();
    crossfade->matchName = qelcore::utility::ImmutableString::Create("Constant Power");
    crossfade->start = AtFrame(sample.crossStart);
    crossfade->end = AtFrame(sample.crossEnd);
    crossfade->track = track;
    crossfade->SetProjectImpl(project);
    // One transition object serves both clips: it ends the first and begins the second, so both
    // sides see the same span.
    first.trailing = crossfade;
    second.leading = crossfade;

    // The first clip: green, its volume rising by 6 dB over the first second.
    const float unity = tbs::project::GetUnityVolumeLevel();
    first.childClip->clip->Properties().Write(BE::IProperties::Key("yrl.clip.label.name"),
                                              BE::SerializeableValue<std::string>("BE.Prefs.LabelColor4"), 1);
    // The keys run from unity at frame 0 to twice unity at frame 48000; doubling a linear gain is
    // 20 * log10(2), about 6.02 dB.
    first.chain->components = {
        Filter("Internal Volume Stereo", 1, {Param(unity, {Key(0, unity), Key(kSampleRate, 2.0f * unity)})})};
    // Filter leaves this field alone, so the volume component is marked here, while "Tone Shaper"
    // keeps the default.
    first.chain->components[0]->filter->intrinsic = BE::model::AudioFilterImpl::kIntrinsicVolume;

    // The second clip: blue, twice the speed, panned from the left to the centre, through an
    // effect whose amount moves.
    second.childClip->clip->Properties().Write(BE::IProperties::Key("yrl.clip.label.name"),
                                               BE::SerializeableValue<std::string>("BE.Prefs.LabelColor7"),
                                               1);
    second.childClip->clip->speed = 2.0;
    second.panner->SetProcessor("StereoToStereoPanProcessor", {});
    // The panner's list is set directly and not through Filter, so there is no bypass switch in
    // front and the pan value sits at index 0.
    second.panner->params = {Param(0.25f, {Key(0, 0.25f), Key(kSampleRate, 0.5f)})};
    second.chain->components = {
        Filter("Tone Shaper", 7, {Param(0.3f, {Key(0, 0.3f), Key(kSampleRate / 2, 0.8f)})})};
    // Objects from MakeObject get their project here. The loop walks the finished lists, bypass
    // switches included, so it has to come after the components and panner parameters are in
    // place.
    for (auto* item : {&first, &second}) {
        for (auto& component : item->chain->components) {
            component->SetProjectImpl(project);
            for (auto& param : component->params) param->SetProjectImpl(project);
        }
        for (auto& param : item->panner->params) param->SetProjectImpl(project);
    }
    return sample;
}

// A null string or null data gives empty text. The length is passed on explicitly, so no
// terminator is relied on.
std::string Text(const tbses::IQueryString* text) {
    return text && text->GetData()
               ? qelcore::string::UTF16to8(std::u16string(text->GetData(), text->GetLength()))
               : "";
}

void PrintLane(const char* what, const tbses::IQueryAudioComponent* component, uint32_t index) {
    if (!component) return;
    float value = 0;
    const bool hasValue = component->GetParameter(index, value);
    tbsdk::InterfacePtr<tbses::IQueryLane> lane(component->GetParameterLane(index));
    if (!hasValue && !lane) return;
    std::printf("  clip       %s:", what);
    if (hasValue) std::printf(" static %.4f", double(value));
    for (uint32_t i = 0; lane && i < lane->GetKeyCount(); ++i) {
        float keyValue = 0;
        int64_t frame = 0;
        // GetKey fills these two along with the value and frame; the printed line leaves them out.
        bool hold = false, second = false;
        lane->GetKey(i, keyValue, frame, hold, second);
        std::printf(" %.4f@%lld", double(keyValue), static_cast<long long>(frame));
    }
    std::puts("");
}

// The partner is passed separately because the clip knows it, not the fade. A null fade prints
// nothing.
void PrintFade(const char* what, const tbses::IQueryFade* fade, int32_t partner) {
    if (!fade) return;
    std::printf("  clip       %s %lld..%lld curve %d%s, partner %d\n", what,
                static_cast<long long>(fade->GetStart()), static_cast<long long>(fade->GetEnd()),
                fade->GetCurveType(), fade->IsConstantPower() ? " constant power" : "", partner);
}

// Prints one session clip. The state, volume, panner, rack, stretch and fades may each be null,
// and a null part is left out of the output.
void PrintClip(const tbses::IQueryAudioClip& clip) {
    tbsdk::InterfacePtr<tbses::IQueryString> name(clip.GetName());
    std::printf("  clip     %u \"%s\": start %lld, duration %lld, offset %lld, file %u, hue %.1f\n",
                clip.GetIndex(), Text(name.Get()).c_str(), static_cast<long long>(clip.GetStart()),
                static_cast<long long>(clip.GetDuration()), static_cast<long long>(clip.GetSourceOffset()),
                clip.GetFileIndex(), clip.GetColorHue());
    float state = 0, gain = 0;
    if (const auto* component = clip.GetState(); component && component->GetParameter(1, state))
        std::printf("  clip       state %.1f\n", double(state));
    // Parameter 1 of the volume component is shown as the gain, while the volume lane printed next
    // is its parameter 0.
    if (const auto* volume = clip.GetVolume(); volume && volume->GetParameter(1, gain))
        std::printf("  clip       gain %.4f\n", double(gain));
    PrintLane("volume", clip.GetVolume(), 0);
    if (const auto* panner = clip.GetPanner()) {
        tbsdk::InterfacePtr<tbses::IQueryString> id(panner->GetEffectId());
        // The label is a temporary string that lives until the full call has ended, so the pointer
        // from c_str() stays valid inside PrintLane.
        PrintLane(("pan (" + Text(id.Get()) + ")").c_str(), panner, 0);
    }
    if (const auto* rack = clip.GetEffectsRack()) {
        for (uint32_t i = 0; i < rack->GetEffectCount(); ++i) {
            tbsdk::InterfacePtr<tbses::IQueryRackEffect> effect(rack->GetEffect(i));
            const auto* component = effect ? effect->GetComponent() : nullptr;
            // An effect slot without an effect or component is passed over, and the rest of the
            // rack is still printed.
            if (!component) continue;
            tbsdk::InterfacePtr<tbses::IQueryString> display(component->GetDisplayName());
            const std::string what = "effect " + std::to_string(effect->GetPosition()) + " \"" +
                                     Text(display.Get()) + "\"" + (effect->IsBypassed() ? " bypassed" : "") +
                                     " parameter 0";
            PrintLane(what.c_str(), component, 0);
        }
    }
    if (const auto* stretch = clip.GetStretch())
        std::printf("  clip       stretch mode %d ratio %.3f\n", stretch->GetMode(), stretch->GetRatio());
    std::printf("  clip       channels");
    // Each pair reads clip channel <- source channel, so "1<-0" means that the clip's channel 1
    // takes source channel 0.
    for (uint32_t c = 0; c < clip.GetChannelCount(); ++c) std::printf(" %u<-%d", c, clip.GetSourceChannel(c));
    std::puts("");
    PrintFade("fade in", clip.GetFadeIn(), clip.GetFadeInPartner());
    PrintFade("fade out", clip.GetFadeOut(), clip.GetFadeOutPartner());
}

}  // namespace

bool RunClipDemo() {
    const Sample sample = MakeSample();
    tbses::MemorySession session;
    session.SetSampleRate(static_cast<uint32_t>(kSampleRate));
    // File numbers 1 and 2 must agree with mediaFileIndices below, which maps the same paths to
    // the same numbers.
    tbsdk::InterfacePtr<tbses::IEditFile>(session.Edit()->GetFile(1))->SetPath(u"/media/intro.wav");
    tbsdk::InterfacePtr<tbses::IEditFile>(session.Edit()->GetFile(2))->SetPath(u"/media/dialogue.wav");

    // One context serves both clips. It is bound to the edit session and given the time scale,
    // project, file numbers and channels before the first translation; only its fade record
    // changes from clip to clip.
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->BindEditSession(session.Edit());
    context->ticksPerFrame = kTicksPerFrame;
    context->project = sample.project;
    context->mediaFileIndices = {{u"/media/intro.wav", 1}, {u"/media/dialogue.wav", 2}};
    context->trackChannels = {0, 1};

    bool ok = true;
    auto& track = session.Track(1);
    for (uint32_t i = 0; i < sample.items.size(); ++i) {
        // This host placed the crossfade itself, so it tells the clip reader where it lies.
        auto& record = context->trackFadeRecord;
        // The record lives in the shared context, so it is reset for each clip; otherwise the
        // second clip would still carry the first one's nextClipIndex.
        record = {};
        if (i == 0) record.nextClipIndex = 1;
        if (i == 1) record.previousClipIndex = 0;
        // Both ends get the span 120000 to 168000; the neighbour index set above tells on which
        // side the clip has a partner.
        record.trailingStart = record.leadingStart = sample.crossStart;
        record.trailingEnd = record.leadingEnd = sample.crossEnd;

        tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(track.NewClip(i));
        clip->SetIndex(i);
        const auto item = Query<BE::IAudioClipTrackItem>(BE::model::Ref<BE::ITrackItem>(sample.items[i]));
        const int result = tbs::project::TranslateAudioClipTrackItem(item, context, clip);
        std::printf("  clip     %u translated: %s\n", i, result == 0 ? "done" : "failed");
        // Zero means success. A failure is remembered but does not end the loop, so the other clip
        // is still translated and printed.
        ok &= result == 0;
    }
    // The context gathers the warnings of both clips, so they are printed once after the loop.
    // They do not change the answer.
    for (const auto& warning : context->warnings)
        std::printf("  clip     warning %s\n", qelcore::string::UTF16to8(warning).c_str());

    const auto* queryTrack = session.QuerySide().GetAudioTrack(0);
    for (uint32_t i = 0; queryTrack && i < queryTrack->GetClipCount(); ++i)
        if (const auto* clip = queryTrack->GetClip(i)) PrintClip(*clip);
    return ok;
}

}  // namespace host

/*
 * Builds panners, sends and track faders, finds them again on tracks and clip items, and makes the
 * actions that reroute a track or reset a panner or volume. Parameters are known by their index in
 * `params`, so the order in which they are built here is what the reset actions and the loader
 * count on. A track's fader is recognised by its match name and its own component by its place at
 * the head of the chain. The action makers change nothing themselves: the edit sits in a lambda
 * that runs with the action, and an empty reference means the request does not apply.
 */
#include "be/model/MixModel.h"

#include <cmath>

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "qelcore/ResultCodes.h"

namespace BE::model {

using qelcore::classref::MakeObject;

namespace {

std::shared_ptr<ComponentParamImpl> FloatParam(float value) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    return param;
}

std::shared_ptr<ComponentParamImpl> BoolParam(bool value) {
    auto param = MakeObject<ComponentParamImpl>();
    param->SetStatic(value);
    return param;
}

}  // namespace

// Layouts are compared for equality, so at most one of the pairs below matches. The values become
// the panner's parameters in the order given: mono into 5.1 yields four, stereo into stereo a
// single 0.5.
PanProcessorSetup PanProcessorFor(const qelmediatypes::AudioChannelLayout& source,
                                  const qelmediatypes::AudioChannelLayout& output) {
    const auto mono = qelmediatypes::CreateMonoChannelLayout();
    const auto stereo = qelmediatypes::CreateStereoChannelLayout();
    const auto surround = qelmediatypes::Create51ChannelLayout();
    const bool toMono = output == mono, toStereo = output == stereo, to51 = output == surround;
    if (source == mono && toStereo) return {"MonoToStereoPanProcessor", {0.5f}};
    if (source == stereo && toStereo) return {"StereoToStereoPanProcessor", {0.5f}};
    if (source == mono && to51) return {"MonoTo51PanProcessor", {0.5f, 0.5f, 1.0f, 0.0f}};
    if (source == stereo && to51) return {"StereoTo51PanProcessor", {0.5f, 0.5f, 0.0f, 0.0f}};
    // Down-mixes have nothing to pan.
    if (source == surround && toStereo) return {"S51ToStereoPanProcessor", {}};
    if (source == surround && toMono) return {"S51ToMonoPanProcessor", {}};
    if (source == stereo && toMono) return {"StereoToMonoPanProcessor", {}};
    // Takes the pairs not named above, such as mono into mono or 5.1 into 5.1, and gives them no
    // parameters.
    return {"DefaultPanProcessor", {}};
}

PannerImpl::PannerImpl() {
    hasAudioConfig = true;
    displayName = u"Panner";
    // The panner has no project yet, so this first parameter gets a null one.
    SetProcessor(kDefaultPanProcessorClass, {0.5f});
}

void* PannerImpl::QueryMap(const qelcore::utility::Guid& iid) {
    // The routing interface is offered only while a live track is linked, which
    // TrackImpl::GetPannerComponent does on first use; a clip item's or send's panner that was
    // never linked answers null. The cast matters because each base sits at its own address within
    // the object.
    if (iid == ids::kIDirectAudioPanProcessor)
        return track.expired() ? nullptr : static_cast<IDirectAudioPanProcessor*>(this);
    if (void* p = QueryInterfaces<ISerializeable>(this, iid)) return p;
    return ComponentImpl::QueryMap(iid);
}

void PannerImpl::SetProcessor(const std::string& className, const std::vector<float>& values) {
    classId = qelcore::utility::ImmutableString::Create(className);
    matchName = classId;
    // Parameters are replaced, not reset: a pointer kept to an old one no longer reaches this
    // panner.
    params.clear();
    for (float value : values) {
        params.push_back(FloatParam(value));
        // Uses the project the panner has at this moment, so set the project before calling this.
        params.back()->SetProjectImpl(GetProjectImpl());
    }
}

InterfaceRef<IAction> PannerImpl::CreateSetOutputAssignmentAction(const std::vector<int64_t>& outputs) {
    auto owner = track.lock();
    // Expects one output for each channel of the track's layout; a stereo track takes exactly two.
    if (!owner || outputs.size() != owner->layout.size()) return {};
    // Held weakly, so a stored action does not keep a removed track alive.
    std::weak_ptr<TrackImpl> weak = owner;
    return Ref<IAction>(MakeAction("BE.SetOutputAssignment", owner->GetProjectImpl(),
                                   [weak, outputs](ChangeSet& changes) -> int32_t {
                                       // Tested again because the track may have gone, or its
                                       // layout changed, between making the action and running it.
                                       auto t = weak.lock();
                                       if (!t || outputs.size() != t->layout.size()) return qelcore::codes::kGeneralFailure;
                                       // All outputs are checked before the first is stored, so a
                                       // refused action leaves the old routing whole. 4294967295
                                       // is still accepted, 4294967296 is not.
                                       for (int64_t o : outputs)
                                           if (o < 0 || o > int64_t(UINT32_MAX)) return qelcore::codes::kGeneralFailure;
                                       t->outputChannels = outputs;
                                       changes.modified = true;
                                       return 0;
                                   }));
}

SendComponentImpl::SendComponentImpl() : panner(MakeObject<PannerImpl>()) {
    hasAudioConfig = true;
    displayName = u"Send";
    matchName = qelcore::utility::ImmutableString::Create("Track Send");
    // Same order as in MakeTrackFader: level first, then switch.
    params = {FloatParam(1.0f), BoolParam(true)};
}

void* SendComponentImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = QueryInterfaces<IAudioSendComponent>(this, iid)) return p;
    return ComponentImpl::QueryMap(iid);
}

InterfaceRef<UnknownBase> SendComponentImpl::GetPannerComponent() const {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IComponent>(panner));
}

std::shared_ptr<ComponentImpl> MakeTrackFader(float level, bool on) {
    auto fader = MakeObject<ComponentImpl>();
    // GetVolumeComponent and the volume reset find the fader by this name, so a fader without it
    // is not seen as one.
    fader->matchName = qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    fader->displayName = u"Volume";
    fader->params = {FloatParam(level), BoolParam(on)};
    return fader;
}

void MakeNewTrackChain(ComponentChainImpl& chain) {
    auto own = MakeObject<ComponentImpl>();
    own->matchName = qelcore::utility::ImmutableString::Create("Track Config");
    own->displayName = u"Track";
    own->hasAudioConfig = true;
    // Replaces whatever the chain held. The track's own component has to come first, since
    // GetTrackComponent looks at the front entry alone.
    chain.components = {own, MakeTrackFader(1.0f, true)};
}

// ---- Owners of panners and the fader ---------------------------------------------

InterfaceRef<UnknownBase> TrackImpl::GetPannerComponent() const {
    if (mediaType != kMediaType_Audio || !hasPanner) return {};
    // The link is made here because a shared pointer to the track cannot be had while it is being
    // constructed. It runs once even when several threads ask, and being weak it forms no
    // ownership cycle with the panner the track holds.
    auto self = std::dynamic_pointer_cast<TrackImpl>(GetSharedFromThis());
    std::call_once(pannerLinked_, [&] { panner->track = self; });
    return InterfaceRef<UnknownBase>::FromObject(Ref<IComponent>(panner));
}

InterfaceRef<IComponent> TrackImpl::GetVolumeComponent() const {
    const auto fader = qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    // The first component with the fader's name wins; null entries are passed over.
    for (const auto& component : chain->components)
        if (component && component->matchName == fader) return Ref<IComponent>(component);
    return {};
}

InterfaceRef<IComponent> TrackImpl::GetTrackComponent() const {
    if (!chain || chain->components.empty()) return {};
    const auto& head = chain->components.front();
    // A send also has `hasAudioConfig` set, so the flag alone would take a send at the head for
    // the track's own component.
    if (!head || !head->hasAudioConfig || std::dynamic_pointer_cast<SendComponentImpl>(head)) return {};
    return Ref<IComponent>(head);
}

InterfaceRef<UnknownBase> TrackItemImpl::GetPannerComponent() const {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IComponent>(panner));
}

}  // namespace BE::model

namespace BE::AudioFilterUtilities {

namespace {

using model::ComponentParamImpl;

/// A static value without keys.
template <typename T>
void ResetParam(ComponentParamImpl& param, T value) {
    // Both key lists go, whatever the type of `value`, so no animation outlives the reset.
    param.floatKeys.clear();
    param.boolKeys.clear();
    param.SetStatic(value);
}

/// Runs `reset` over the component's parameters as one action of `kind`.
InterfaceRef<IAction> MakeResetAction(const char* kind, const std::shared_ptr<model::ComponentImpl>& component,
                                      std::function<void(model::ComponentImpl&)> reset) {
    // The lambda shares ownership of the component, so it is still there when the action runs,
    // even if it has left its chain.
    return model::Ref<IAction>(model::MakeAction(kind, component->GetProjectImpl(),
                                                 [component, reset](model::ChangeSet& changes) -> int32_t {
                                                     reset(*component);
                                                     changes.modified = true;
                                                     return 0;
                                                 }));
}

}  // namespace

InterfaceRef<IAction> CreateResetPannerComponentAction(const InterfaceRef<UnknownBase>& panner) {
    auto impl = std::dynamic_pointer_cast<model::PannerImpl>(panner.GetShared());
    if (!impl) return {};
    return MakeResetAction("BE.ResetPanner", impl, [](model::ComponentImpl& component) {
        for (const auto& param : component.params)
            if (param) ResetParam(*param, 0.5f);
    });
}

InterfaceRef<IAction> CreateResetVolumeComponentAction(const InterfaceRef<IComponent>& component, bool, int64_t) {
    auto impl = model::ImplOf<model::ComponentImpl>(component);
    if (!impl) return {};
    // Two kinds of volume are handled, with opposite layouts: a track fader has its level at 0 and
    // switch at 1, while the intrinsic filter below has a bool at 0 and levels after it.
    if (impl->matchName == qelcore::utility::ImmutableString::Create(kTrackFaderMatchName)) {
        return MakeResetAction("BE.ResetVolume", impl, [](model::ComponentImpl& fader) {
            if (fader.params.size() > 0 && fader.params[0]) ResetParam(*fader.params[0], 1.0f);
            if (fader.params.size() > 1 && fader.params[1]) ResetParam(*fader.params[1], true);
        });
    }
    // Components without a filter, or with one that is not intrinsic, get no action.
    if (!impl->filter || impl->filter->intrinsic == model::AudioFilterImpl::kNotIntrinsic) return {};
    return MakeResetAction("BE.ResetVolume", impl, [](model::ComponentImpl& volume) {
        volume.bypassed = false;
        // 10^0.75 is about 5.6234, so this is about 0.1778, whereas a track fader's unity is 1.0.
        const float unity = float(1.0 / std::pow(10.0, 0.75));
        for (size_t i = 0; i < volume.params.size(); ++i) {
            if (!volume.params[i]) continue;
            // With three parameters the result is false, 0.1778, 0.1778. A null entry is skipped
            // but still counts as an index.
            if (i == 0) ResetParam(*volume.params[i], false);
            else ResetParam(*volume.params[i], unity);
        }
    });
}

}  // namespace BE::AudioFilterUtilities

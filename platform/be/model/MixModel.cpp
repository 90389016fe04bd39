#include "be/model/MixModel.h"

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

PannerImpl::PannerImpl() {
    hasAudioConfig = true;
    displayName = u"Panner";
    SetProcessor(kDefaultPanProcessorClass, {0.5f});
}

void* PannerImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (iid == ids::kIDirectAudioPanProcessor)
        return track.expired() ? nullptr : static_cast<IDirectAudioPanProcessor*>(this);
    if (void* p = QueryInterfaces<ISerializeable>(this, iid)) return p;
    return ComponentImpl::QueryMap(iid);
}

void PannerImpl::SetProcessor(const std::string& className, const std::vector<float>& values) {
    classId = qelcore::utility::ImmutableString::Create(className);
    matchName = classId;
    params.clear();
    for (float value : values) {
        params.push_back(FloatParam(value));
        params.back()->SetProjectImpl(GetProjectImpl());
    }
}

InterfaceRef<IAction> PannerImpl::CreateSetOutputAssignmentAction(const std::vector<int64_t>& outputs) {
    auto owner = track.lock();
    if (!owner || outputs.size() != owner->layout.size()) return {};
    std::weak_ptr<TrackImpl> weak = owner;
    return Ref<IAction>(MakeAction("BE.SetOutputAssignment", owner->GetProjectImpl(),
                                   [weak, outputs](ChangeSet& changes) -> int32_t {
                                       auto t = weak.lock();
                                       if (!t || outputs.size() != t->layout.size()) return qelcore::codes::kGeneralFailure;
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
    fader->matchName = qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    fader->displayName = u"Volume";
    fader->params = {FloatParam(level), BoolParam(on)};
    return fader;
}

// ---- Owners of panners and the fader ---------------------------------------------

InterfaceRef<UnknownBase> TrackImpl::GetPannerComponent() const {
    if (mediaType != kMediaType_Audio || !hasPanner) return {};
    auto self = std::dynamic_pointer_cast<TrackImpl>(GetSharedFromThis());
    std::call_once(pannerLinked_, [&] { panner->track = self; });
    return InterfaceRef<UnknownBase>::FromObject(Ref<IComponent>(panner));
}

InterfaceRef<IComponent> TrackImpl::GetVolumeComponent() const {
    const auto fader = qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    for (const auto& component : chain->components)
        if (component && component->matchName == fader) return Ref<IComponent>(component);
    return {};
}

InterfaceRef<IComponent> TrackImpl::GetTrackComponent() const {
    if (!chain || chain->components.empty()) return {};
    const auto& head = chain->components.front();
    if (!head || !head->hasAudioConfig || std::dynamic_pointer_cast<SendComponentImpl>(head)) return {};
    return Ref<IComponent>(head);
}

InterfaceRef<UnknownBase> TrackItemImpl::GetPannerComponent() const {
    return InterfaceRef<UnknownBase>::FromObject(Ref<IComponent>(panner));
}

}  // namespace BE::model

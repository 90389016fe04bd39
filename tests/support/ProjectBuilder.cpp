#include "support/ProjectBuilder.h"

#include <cmath>
#include <stdexcept>

#include "be/model/MediaModel.h"
#include "ml/MediaBackend.h"
#include "qelcore/StringConversion.h"

namespace tbs::testsupport {

using BE::InterfaceRef;
using BE::model::Ref;
using qelcore::classref::MakeObject;

qelmediatypes::TickTime ProjectBuilder::Seconds(double seconds) {
    return qelmediatypes::TickTime::FromMilliseconds(std::llround(seconds * 1000.0));
}

ProjectBuilder::ProjectBuilder(const std::u16string& path) {
    project_ = BE::model::ImplOf<BE::model::ProjectImpl>(BE::GetBackend()->CreateProject(path, {}, {}, {}, false));
}

InterfaceRef<BE::IProject> ProjectBuilder::Project() const { return Ref<BE::IProject>(project_); }
InterfaceRef<BE::IProjectItem> ProjectBuilder::Root() const { return project_->GetRootItem(); }

std::shared_ptr<BE::model::ProjectItemImpl> ProjectBuilder::Parent(const InterfaceRef<BE::IProjectItem>& parent) const {
    auto impl = BE::model::ImplOf<BE::model::ProjectItemImpl>(parent);
    return impl ? impl : project_->GetRoot();
}

InterfaceRef<BE::IProjectItem> ProjectBuilder::Folder(const std::u16string& name, const InterfaceRef<BE::IProjectItem>& parent) {
    auto item = MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Bin, name);
    Parent(parent)->InsertChild(item);
    return Ref<BE::IProjectItem>(item);
}

InterfaceRef<BE::IProjectItem> ProjectBuilder::FileItem(const std::u16string& name, const std::u16string& path,
                                                        const InterfaceRef<BE::IProjectItem>& parent) {
    auto item = MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Clip, name);
    item->SetPath(path);
    Parent(parent)->InsertChild(item);
    return Ref<BE::IProjectItem>(item);
}

InterfaceRef<BE::IMasterClip> ProjectBuilder::MediaClip(const std::u16string& name, double lengthSeconds, uint32_t channels,
                                                        bool video, const std::u16string& path) {
    auto& clip = clips_[name];
    if (!clip) {
        auto media = project_->AddMedia(path.empty() ? u"/media/" + name + u".wav" : path);
        clip = BE::model::CreateMediaMasterClip(project_, name, media, Seconds(lengthSeconds), true, video, channels);
    }
    return Ref<BE::IMasterClip>(clip);
}

InterfaceRef<BE::IMasterClip> ProjectBuilder::SyntheticClip(const std::u16string& name, double lengthSeconds,
                                                            const std::u16string& path) {
    ML::testing::SetAcceptedPath(path, true);
    return MediaClip(name, lengthSeconds, 2, false, path);
}

InterfaceRef<BE::IMasterClip> ProjectBuilder::OpenedMediaClip(const std::u16string& name, const std::u16string& path) {
    auto& clip = clips_[name];
    if (!clip) clip = BE::model::CreateOpenedMediaMasterClip(project_, name, path);
    if (!clip) throw std::runtime_error("media does not open as audio: " + qelcore::string::UTF16toStdString(path));
    return Ref<BE::IMasterClip>(clip);
}

InterfaceRef<BE::IMasterClip> ProjectBuilder::PathlessClip(const std::u16string& name, double lengthSeconds) {
    auto& clip = clips_[name];
    if (!clip) clip = BE::model::CreateMediaMasterClip(project_, name, project_->AddMedia(u""), Seconds(lengthSeconds), true, false, 2);
    return Ref<BE::IMasterClip>(clip);
}

std::shared_ptr<BE::model::MasterClipImpl> ProjectBuilder::MasterClipImpl(const std::u16string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

ParamPtr ProjectBuilder::FloatParam(float value, std::vector<MF::Keyframe<float>> keys) const {
    auto param = MakeObject<BE::model::ComponentParamImpl>();
    param->SetStatic(value);
    param->floatKeys = std::move(keys);
    param->SetProjectImpl(project_);
    return param;
}

ParamPtr ProjectBuilder::BoolParam(bool value, std::vector<MF::Keyframe<bool>> keys) const {
    auto param = MakeObject<BE::model::ComponentParamImpl>();
    param->SetStatic(value);
    param->boolKeys = std::move(keys);
    param->SetProjectImpl(project_);
    return param;
}

ComponentPtr ProjectBuilder::Component(const std::string& matchName, uint32_t componentId, std::vector<ParamPtr> params) const {
    auto component = MakeObject<BE::model::ComponentImpl>();
    component->matchName = qelcore::utility::ImmutableString(matchName);
    component->displayName = qelcore::string::UTF8to16(matchName);
    component->componentId = componentId;
    component->params = std::move(params);
    component->filter = MakeObject<BE::model::AudioFilterImpl>();
    component->filter->matchName = component->matchName;
    component->SetProjectImpl(project_);
    return component;
}

ComponentPtr ProjectBuilder::Effect(const std::string& matchName, uint32_t componentId, std::vector<ParamPtr> params) const {
    params.insert(params.begin(), BoolParam(false));
    return Component(matchName, componentId, std::move(params));
}

ComponentPtr ProjectBuilder::Volume(uint32_t componentId, float level, const std::string& layout) const {
    auto component = Effect("Internal Volume " + layout, componentId, {FloatParam(level)});
    component->filter->intrinsic = BE::model::AudioFilterImpl::kIntrinsicVolume;
    return component;
}

ComponentPtr ProjectBuilder::ChannelVolume(uint32_t componentId, std::vector<float> levels, const std::string& layout) const {
    std::vector<ParamPtr> params;
    for (float level : levels) params.push_back(FloatParam(level));
    auto component = Effect("Internal Channel Volume " + layout, componentId, std::move(params));
    component->filter->intrinsic = BE::model::AudioFilterImpl::kIntrinsicChannelVolume;
    return component;
}

ComponentPtr ProjectBuilder::Fader(ParamPtr level, ParamPtr on) const {
    auto fader = Component(BE::kTrackFaderMatchName, 0, {std::move(level), std::move(on)});
    fader->displayName = u"Volume";
    return fader;
}

std::shared_ptr<BE::model::SendComponentImpl> ProjectBuilder::Send(uint32_t targetTrackId, ParamPtr level, ParamPtr on) const {
    auto send = MakeObject<BE::model::SendComponentImpl>();
    send->targetTrackId = targetTrackId;
    send->params = {std::move(level), std::move(on)};
    send->SetProjectImpl(project_);
    SetPanner(send->panner, BE::model::kDefaultPanProcessorClass, {FloatParam(0.5f)});
    return send;
}

void ProjectBuilder::SetPanner(const std::shared_ptr<BE::model::PannerImpl>& panner, const std::string& className,
                               std::vector<ParamPtr> params) const {
    panner->SetProcessor(className, {});
    panner->params = std::move(params);
    panner->SetProjectImpl(project_);
}

void ProjectBuilder::SetChain(const std::shared_ptr<BE::model::ComponentChainImpl>& chain, std::vector<ComponentPtr> components) {
    chain->components = std::move(components);
}

ProjectBuilder& ProjectBuilder::Clean() {
    project_->SetDirty(false);
    return *this;
}

SequenceBuilder::SequenceBuilder(ProjectBuilder& project, const std::u16string& name)
    : project_(project), sequence_(BE::model::CreateSequence(project.Impl(), name)) {}

SequenceBuilder& SequenceBuilder::Rates(int64_t videoFrameTicks, int64_t audioFrameTicks) {
    sequence_->videoRate = qelmediatypes::TickTime(videoFrameTicks);
    sequence_->audioRate = qelmediatypes::TickTime(audioFrameTicks);
    for (const auto& g : sequence_->groups)
        g->frameRate = g->mediaType == BE::kMediaType_Audio ? sequence_->audioRate : sequence_->videoRate;
    return *this;
}

std::shared_ptr<BE::model::TrackImpl> SequenceBuilder::Track(int32_t mediaType, const std::u16string& name,
                                                             std::initializer_list<ClipSpec> clips) {
    auto track = sequence_->EnsureGroup(mediaType)->AddTrack(name);
    for (const auto& wanted : clips) {
        const double needed = wanted.in + (wanted.end - wanted.start);
        auto clip = project_.MasterClipImpl(wanted.name);
        if (!clip) {
            project_.MediaClip(wanted.name, needed, 2, mediaType == BE::kMediaType_Video);
            clip = project_.MasterClipImpl(wanted.name);
        }
        if (mediaType == BE::kMediaType_Video && !clip->clips.count(BE::kMediaType_Video)) {
            auto video = clip->clips.at(BE::kMediaType_Audio)->Copy();
            video->mediaType = BE::kMediaType_Video;
            video->channelCount = 0;
            clip->clips[BE::kMediaType_Video] = video;
        }
        if (clip->content->length_ < ProjectBuilder::Seconds(needed)) {
            clip->content->length_ = ProjectBuilder::Seconds(needed);
            for (auto& [type, c] : clip->clips) c->outPoint = clip->content->length_;
        }
        BE::model::AddClipItem(track, clip, ProjectBuilder::Seconds(wanted.start), ProjectBuilder::Seconds(wanted.end),
                               ProjectBuilder::Seconds(wanted.in));
    }
    return track;
}

SequenceBuilder& SequenceBuilder::AudioTrack(const std::u16string& name, std::initializer_list<ClipSpec> clips,
                                             const qelmediatypes::AudioChannelLayout& layout) {
    Track(BE::kMediaType_Audio, name, clips)->layout = layout;
    return *this;
}

SequenceBuilder& SequenceBuilder::SubmixTrack(const std::u16string& name, const qelmediatypes::AudioChannelLayout& layout) {
    sequence_->EnsureGroup(BE::kMediaType_Audio)->AddSubmixTrack(name)->layout = layout;
    return *this;
}

SequenceBuilder& SequenceBuilder::MasterTrack(const std::u16string& name, const qelmediatypes::AudioChannelLayout& layout) {
    auto group = sequence_->EnsureGroup(BE::kMediaType_Audio);
    group->layout = layout;
    group->SetMasterTrack(name)->layout = layout;
    return *this;
}

SequenceBuilder& SequenceBuilder::VideoTrack(const std::u16string& name, std::initializer_list<ClipSpec> clips) {
    Track(BE::kMediaType_Video, name, clips);
    return *this;
}

SequenceBuilder& SequenceBuilder::Marker(const std::u16string& name, double start, double duration, const std::u16string& comment,
                                         const std::u16string& type) {
    auto marker = MakeObject<BE::model::MarkerImpl>();
    marker->type = type;
    marker->name = name;
    marker->comment = comment;
    marker->start = ProjectBuilder::Seconds(start);
    marker->duration = ProjectBuilder::Seconds(duration);
    marker->SetProjectImpl(project_.Impl());
    sequence_->markers.push_back(marker);
    return *this;
}

SequenceBuilder& SequenceBuilder::InProjectTree() {
    auto clip = BE::model::CreateSequenceMasterClip(project_.Impl(), sequence_);
    auto item = MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Clip, sequence_->name);
    item->SetMasterClip(clip);
    project_.Impl()->GetRoot()->InsertChild(item);
    project_.RegisterClip(sequence_->name, clip);
    return *this;
}

std::shared_ptr<BE::model::TrackItemImpl> SequenceBuilder::Item(size_t track, size_t item, int32_t mediaType) const {
    return sequence_->FindGroup(mediaType)->tracks.at(track)->items.at(item);
}

InterfaceRef<BE::ITrackItem> SequenceBuilder::ItemRef(size_t track, size_t item, int32_t mediaType) const {
    return Ref<BE::ITrackItem>(Item(track, item, mediaType));
}

SequenceBuilder& SequenceBuilder::ChannelSources(size_t track, size_t item, std::vector<int64_t> sources) {
    auto clip = Item(track, item)->childClip->clip;
    clip->channelSources.clear();
    for (int64_t source : sources)
        clip->channelSources.push_back({clip->content, source < 0 ? BE::IAudioClip::kUnroutedChannel : uint64_t(source)});
    return *this;
}

SequenceBuilder& SequenceBuilder::Speed(size_t track, size_t item, double speed, bool reversed) {
    auto clip = Item(track, item)->childClip->clip;
    clip->speed = speed;
    clip->reversed = reversed;
    return *this;
}

SequenceBuilder& SequenceBuilder::Remapped(size_t track, size_t item) {
    auto clip = Item(track, item)->childClip->clip;
    clip->timeRemapping = MakeObject<BE::model::TimeRemappingImpl>();
    clip->timeRemapping->plain = false;
    clip->timeRemapping->SetProjectImpl(project_.Impl());
    return *this;
}

SequenceBuilder& SequenceBuilder::Label(size_t track, size_t item, const std::string& labelKey) {
    Item(track, item)->childClip->clip->Properties().Write(BE::IProperties::Key("yrl.clip.label.name"),
                                                          BE::SerializeableValue<std::string>(labelKey), 1);
    return *this;
}

SequenceBuilder& SequenceBuilder::ProjectItemLabel(size_t track, size_t item, const std::string& labelKey) {
    auto clip = Item(track, item)->childClip->masterClip;
    auto projectItem = clip->projectItem.lock();
    if (!projectItem) {
        projectItem = MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Clip, clip->name);
        projectItem->SetMasterClip(clip);
        project_.Impl()->GetRoot()->InsertChild(projectItem);
    }
    projectItem->Properties().Write(BE::IProperties::Key("Column.PropertyText.Label"),
                                    BE::SerializeableValue<std::string>(labelKey), 1);
    return *this;
}

namespace {

std::shared_ptr<BE::model::TransitionItemImpl> MakeTransition(const std::shared_ptr<BE::model::TrackImpl>& track,
                                                              const std::string& matchName, double start, double end) {
    auto transition = MakeObject<BE::model::TransitionItemImpl>();
    transition->matchName = qelcore::utility::ImmutableString(matchName);
    transition->mediaType = track->mediaType;
    transition->start = ProjectBuilder::Seconds(start);
    transition->end = ProjectBuilder::Seconds(end);
    transition->track = track;
    transition->SetProjectImpl(track->GetProjectImpl());
    return transition;
}

}  // namespace

SequenceBuilder& SequenceBuilder::Transition(size_t track, size_t item, bool atStart, const std::string& matchName,
                                             double start, double end) {
    auto target = Item(track, item);
    auto transition = MakeTransition(target->track.lock(), matchName, start, end);
    (atStart ? target->leading : target->trailing) = transition;
    return *this;
}

SequenceBuilder& SequenceBuilder::Crossfade(size_t track, size_t item, const std::string& matchName, double start, double end) {
    auto outgoing = Item(track, item);
    auto transition = MakeTransition(outgoing->track.lock(), matchName, start, end);
    outgoing->trailing = transition;
    Item(track, item + 1)->leading = transition;
    return *this;
}

SequenceBuilder& SequenceBuilder::Chain(size_t track, size_t item, std::vector<ComponentPtr> components) {
    ProjectBuilder::SetChain(Item(track, item)->chain, std::move(components));
    return *this;
}

SequenceBuilder& SequenceBuilder::TrackChain(size_t track, std::vector<ComponentPtr> components) {
    ProjectBuilder::SetChain(AudioTrackImpl(track)->chain, std::move(components));
    return *this;
}

std::shared_ptr<BE::model::TrackImpl> SequenceBuilder::AudioTrackImpl(size_t track) const {
    auto group = sequence_->FindGroup(BE::kMediaType_Audio);
    if (track < group->tracks.size()) return group->tracks[track];
    track -= group->tracks.size();
    if (track < group->submixes.size()) return group->submixes[track];
    if (track == group->submixes.size() && group->master) return group->master;
    throw std::out_of_range("no audio track at that index");
}

SequenceBuilder& SequenceBuilder::Panner(size_t track, const std::string& className, std::vector<ParamPtr> params) {
    project_.SetPanner(AudioTrackImpl(track)->panner, className, std::move(params));
    return *this;
}

SequenceBuilder& SequenceBuilder::ItemPanner(size_t track, size_t item, const std::string& className,
                                             std::vector<ParamPtr> params) {
    project_.SetPanner(Item(track, item)->panner, className, std::move(params));
    return *this;
}

SequenceBuilder& SequenceBuilder::Outputs(size_t track, std::map<uint32_t, std::set<uint32_t>> outputs) {
    AudioTrackImpl(track)->outputSets = std::move(outputs);
    return *this;
}

SequenceBuilder& SequenceBuilder::OutputTo(size_t track, size_t target) {
    AudioTrackImpl(track)->outputTrackId = AudioTrackImpl(target)->trackId;
    return *this;
}

InterfaceRef<BE::ISequence> SequenceBuilder::Build() const { return Ref<BE::ISequence>(sequence_); }

}  // namespace tbs::testsupport

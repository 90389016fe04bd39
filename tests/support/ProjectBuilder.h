#pragma once

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tbs/project/VolumeTranslation.h>

#include "be/Project.h"
#include "be/Sequence.h"
#include "be/model/MixModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"

namespace tbs::testsupport {

/// A clip on a track: master clip name, placement in seconds, source in point in seconds.
struct ClipSpec {
    std::u16string name;
    double start = 0;
    double end = 0;
    double in = 0;
};

class ProjectBuilder;

using ComponentPtr = std::shared_ptr<BE::model::ComponentImpl>;
using ParamPtr = std::shared_ptr<BE::model::ComponentParamImpl>;

/// A back-end volume level of unity gain (levels are gains / 10^0.75): the library's.
inline const float kUnityVolumeLevel = tbs::project::GetUnityVolumeLevel();

/// Builds one sequence of a ProjectBuilder's project:
///   builder.Sequence(u"Seq").AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 12, 20}}).Build();
class SequenceBuilder {
public:
    SequenceBuilder(ProjectBuilder& project, const std::u16string& name);
    /// Frame durations in ticks (video frame, audio sample frame).
    SequenceBuilder& Rates(int64_t videoFrameTicks, int64_t audioFrameTicks);
    SequenceBuilder& AudioTrack(const std::u16string& name, std::initializer_list<ClipSpec> clips,
                                const qelmediatypes::AudioChannelLayout& layout = qelmediatypes::CreateStereoChannelLayout());
    SequenceBuilder& VideoTrack(const std::u16string& name, std::initializer_list<ClipSpec> clips);
    /// A submix of the audio group, after its other submixes, and the group's master; both
    /// without clips. The master also sets the group's master layout.
    SequenceBuilder& SubmixTrack(const std::u16string& name,
                                 const qelmediatypes::AudioChannelLayout& layout = qelmediatypes::CreateStereoChannelLayout());
    SequenceBuilder& MasterTrack(const std::u16string& name,
                                 const qelmediatypes::AudioChannelLayout& layout = qelmediatypes::CreateStereoChannelLayout());
    /// A marker (times in seconds) of a back-end marker type ("Cue", "Track", "Chapter", ...).
    SequenceBuilder& Marker(const std::u16string& name, double start, double duration, const std::u16string& comment = {},
                            const std::u16string& type = {});
    /// Also a clip item for the sequence in the project's root; its master clip is then found
    /// by the sequence's name, so a ClipSpec of that name on another sequence nests it.
    SequenceBuilder& InProjectTree();

    // Edits of one clip item: audio track `track` (from 0), item `item` in time order.
    std::shared_ptr<BE::model::TrackItemImpl> Item(size_t track, size_t item,
                                                   int32_t mediaType = BE::kMediaType_Audio) const;
    BE::InterfaceRef<BE::ITrackItem> ItemRef(size_t track, size_t item, int32_t mediaType = BE::kMediaType_Audio) const;
    /// Clip channel c takes source channel sources[c] of the clip's content (-1: unrouted).
    SequenceBuilder& ChannelSources(size_t track, size_t item, std::vector<int64_t> sources);
    SequenceBuilder& Speed(size_t track, size_t item, double speed, bool reversed = false);
    /// A time remapping that is not plain.
    SequenceBuilder& Remapped(size_t track, size_t item);
    /// The clip's label: a label-colour preference key ("yrl.clip.label.name").
    SequenceBuilder& Label(size_t track, size_t item, const std::string& labelKey);
    /// The master clip's label ("Column.PropertyText.Label" of its clip project item, which is
    /// made in the root when the master clip has none).
    SequenceBuilder& ProjectItemLabel(size_t track, size_t item, const std::string& labelKey);
    /// An audio transition of kind `matchName` (times in seconds) at the item's head
    /// (`atStart`) or tail.
    SequenceBuilder& Transition(size_t track, size_t item, bool atStart, const std::string& matchName, double start,
                                double end);
    /// One transition shared as the tail of `item` and the head of the item after it.
    SequenceBuilder& Crossfade(size_t track, size_t item, const std::string& matchName, double start, double end);
    /// The item's chain (layouts as in platform/be/README.md).
    SequenceBuilder& Chain(size_t track, size_t item, std::vector<ComponentPtr> components);
    /// The audio track's chain.
    SequenceBuilder& TrackChain(size_t track, std::vector<ComponentPtr> components);
    /// The audio track's panner, or the clip item's: a pan processor class and its parameters.
    SequenceBuilder& Panner(size_t track, const std::string& className, std::vector<ParamPtr> params);
    SequenceBuilder& ItemPanner(size_t track, size_t item, const std::string& className, std::vector<ParamPtr> params);
    /// An audio track in translation order: the group's tracks from 0, then its submixes, then
    /// its master. The track edits take that index.
    std::shared_ptr<BE::model::TrackImpl> AudioTrackImpl(size_t track) const;
    /// The audio track's output assignment: source channel → output channels (a set each, so a
    /// channel may fan out) of the track it outputs to.
    SequenceBuilder& Outputs(size_t track, std::map<uint32_t, std::set<uint32_t>> outputs);
    /// The audio track outputs to audio track `target`.
    SequenceBuilder& OutputTo(size_t track, size_t target);

    std::shared_ptr<BE::model::SequenceImpl> Impl() const { return sequence_; }
    BE::InterfaceRef<BE::ISequence> Build() const;

private:
    std::shared_ptr<BE::model::TrackImpl> Track(int32_t mediaType, const std::u16string& name, std::initializer_list<ClipSpec> clips);

    ProjectBuilder& project_;
    std::shared_ptr<BE::model::SequenceImpl> sequence_;
};

/// Makes a project of the stand-in back end and fills it directly (no actions, no messages):
/// folders, file items, media master clips and sequences, each in a line.
class ProjectBuilder {
public:
    explicit ProjectBuilder(const std::u16string& path = u"/tmp/tbs-test-project.sproj");

    BE::InterfaceRef<BE::IProject> Project() const;
    std::shared_ptr<BE::model::ProjectImpl> Impl() const { return project_; }
    BE::InterfaceRef<BE::IProjectItem> Root() const;

    /// Items under `parent` (the root when empty).
    BE::InterfaceRef<BE::IProjectItem> Folder(const std::u16string& name, const BE::InterfaceRef<BE::IProjectItem>& parent = {});
    BE::InterfaceRef<BE::IProjectItem> FileItem(const std::u16string& name, const std::u16string& path,
                                                const BE::InterfaceRef<BE::IProjectItem>& parent = {});
    /// A media master clip ("/media/<name>.wav" unless a path is given), found again by name.
    BE::InterfaceRef<BE::IMasterClip> MediaClip(const std::u16string& name, double lengthSeconds, uint32_t channels = 2,
                                                bool video = false, const std::u16string& path = {});
    std::shared_ptr<BE::model::MasterClipImpl> MasterClipImpl(const std::u16string& name) const;
    /// Media whose path names no file but that the importer registry accepts.
    BE::InterfaceRef<BE::IMasterClip> SyntheticClip(const std::u16string& name, double lengthSeconds,
                                                    const std::u16string& path);
    /// A master clip of media that the media layer opened from `path` (a synthetic descriptor
    /// set for it, or a real audio file), so the mixer reads its samples. Its length and
    /// channel count are the media's first audio stream's. Throws when the path does not open.
    BE::InterfaceRef<BE::IMasterClip> OpenedMediaClip(const std::u16string& name, const std::u16string& path);
    /// Media without a path.
    BE::InterfaceRef<BE::IMasterClip> PathlessClip(const std::u16string& name, double lengthSeconds);
    /// Makes `clip` the one a ClipSpec of `name` uses.
    void RegisterClip(const std::u16string& name, const std::shared_ptr<BE::model::MasterClipImpl>& clip) { clips_[name] = clip; }

    SequenceBuilder Sequence(const std::u16string& name) { return SequenceBuilder(*this, name); }
    // Components by the chain layouts of platform/be/README.md. Built-in volume, channel
    // volume and effects have their bypass switch (bool) as parameter 0 and their own
    // parameters from 1.
    ParamPtr FloatParam(float value, std::vector<MF::Keyframe<float>> keys = {}) const;
    ParamPtr BoolParam(bool value, std::vector<MF::Keyframe<bool>> keys = {}) const;
    /// A component by match name with exactly these parameters.
    ComponentPtr Component(const std::string& matchName, uint32_t componentId, std::vector<ParamPtr> params) const;
    /// An effect: the bypass switch (false) at 0, then `params`.
    ComponentPtr Effect(const std::string& matchName, uint32_t componentId, std::vector<ParamPtr> params = {}) const;
    /// "Internal Volume <layout>" with its level at 1; its filter is the intrinsic volume.
    ComponentPtr Volume(uint32_t componentId, float level = kUnityVolumeLevel, const std::string& layout = "Stereo") const;
    /// "Internal Channel Volume <layout>" with one level per channel from 1.
    ComponentPtr ChannelVolume(uint32_t componentId, std::vector<float> levels = {kUnityVolumeLevel, kUnityVolumeLevel},
                               const std::string& layout = "Stereo") const;
    /// A track fader (BE::kTrackFaderMatchName): level at 0, switch at 1.
    ComponentPtr Fader(ParamPtr level, ParamPtr on) const;
    /// A send to the track of `targetTrackId`: level at 0, switch at 1, a centred stereo panner.
    std::shared_ptr<BE::model::SendComponentImpl> Send(uint32_t targetTrackId, ParamPtr level, ParamPtr on) const;
    /// Makes `panner` one of the pan processor class with these parameters.
    void SetPanner(const std::shared_ptr<BE::model::PannerImpl>& panner, const std::string& className,
                   std::vector<ParamPtr> params) const;
    /// Replaces the chain's components.
    static void SetChain(const std::shared_ptr<BE::model::ComponentChainImpl>& chain, std::vector<ComponentPtr> components);

    /// The project marked clean (as after a save).
    ProjectBuilder& Clean();

    static qelmediatypes::TickTime Seconds(double seconds);

private:
    std::shared_ptr<BE::model::ProjectItemImpl> Parent(const BE::InterfaceRef<BE::IProjectItem>& parent) const;

    std::shared_ptr<BE::model::ProjectImpl> project_;
    std::map<std::u16string, std::shared_ptr<BE::model::MasterClipImpl>> clips_;
};

}  // namespace tbs::testsupport

#pragma once

#include <string>
#include <vector>

#include "be/AudioMixing.h"
#include "be/Properties.h"
#include "be/model/SequenceModel.h"

// Panners and sends of the stand-in (be/AudioMixing.h).
namespace BE::model {

/// The pan-processor class of a new panner.
inline constexpr const char* kDefaultPanProcessorClass = "StereoToStereoPanProcessor";

/// A panner: a component outside every chain. A new one is a stereo panner centred at 0.5. A
/// track's panner (`track` set) also carries the track's routing actions.
class PannerImpl : public ComponentImpl, public ISerializeable, public IDirectAudioPanProcessor {
public:
    PannerImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    qelcore::utility::ImmutableString GetClassID() const override { return classId; }
    InterfaceRef<IAction> CreateSetOutputAssignmentAction(const std::vector<int64_t>& outputs) override;
    InterfaceRef<IAction> CreateSetChannelMapAction(const std::map<uint64_t, std::set<uint64_t>>& map) override;

    /// Makes it a panner of another class with these float parameters (fixtures, loading).
    void SetProcessor(const std::string& className, const std::vector<float>& values);

    qelcore::utility::ImmutableString classId;
    std::weak_ptr<TrackImpl> track;
};

/// A send at the end of a track's chain: level (float) at 0, switch (bool) at 1, a panner of
/// its own. A new one feeds no track at unity level, switched on.
class SendComponentImpl : public ComponentImpl, public IAudioSendComponent {
public:
    SendComponentImpl();
    void* QueryMap(const qelcore::utility::Guid& iid) override;
    uint32_t GetTargetTrackID() const override { return targetTrackId; }
    InterfaceRef<UnknownBase> GetPannerComponent() const override;

    uint32_t targetTrackId = 0;
    std::shared_ptr<PannerImpl> panner;
};

/// The pan-processor class (and its parameters) of a new clip item's panner: by the clip's
/// layout and the layout it plays into.
struct PanProcessorSetup {
    std::string className;
    std::vector<float> values;
};
PanProcessorSetup PanProcessorFor(const qelmediatypes::AudioChannelLayout& source,
                                  const qelmediatypes::AudioChannelLayout& output);

/// A fader for a track's chain (BE::kTrackFaderMatchName): level at 0, switch at 1.
std::shared_ptr<ComponentImpl> MakeTrackFader(float level, bool on);
/// The chain of a new audio track: its own component (IAudioTrack::GetTrackComponent), then
/// a fader at unity, switched on.
void MakeNewTrackChain(ComponentChainImpl& chain);

}  // namespace BE::model

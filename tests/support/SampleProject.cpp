#include "support/SampleProject.h"

#include <string>

#include "be/LabelColors.h"
#include "qelcore/StringConversion.h"

namespace tbs::testsupport {
namespace {

using qelmediatypes::TickTime;

// Keys by text: the host builds this project too, beside the library rather than inside it.
const qelcore::utility::ImmutableString kMetadataKey("Seq.Metadata");
const qelcore::utility::ImmutableString kZeroPointKey("VX.ZeroPoint");
const qelcore::utility::ImmutableString kInPointKey("VX.InPoint");
const qelcore::utility::ImmutableString kOutPointKey("VX.OutPoint");
const qelcore::utility::ImmutableString kEditLineKey("VX.EditLine");
const qelcore::utility::ImmutableString kVideoTimeDisplayKey("VX.Sequence.VideoTimeDisplayFormat");
const qelcore::utility::ImmutableString kTrackNameKey("VX.TrackName");

constexpr int64_t kTicksPerSample = TickTime::kTicksPerSecond / 48000;

template <typename T>
MF::Keyframe<T> Key(double seconds, T value, uint32_t interpolation = 0) {
    MF::Keyframe<T> key;
    key.time = ProjectBuilder::Seconds(seconds);
    key.value = value;
    key.interpolation = interpolation;
    return key;
}

void SetTime(const std::shared_ptr<BE::model::SequenceImpl>& sequence,
             const qelcore::utility::ImmutableString& key, double seconds) {
    sequence->Properties().Write(key, BE::SerializeableValue<TickTime>(ProjectBuilder::Seconds(seconds)), 1);
}

constexpr const char* kMetadata = R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Sample</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";

}  // namespace

SampleProject::SampleProject() : builder_(u"/projects/Sample.sproj") {
    auto& b = builder_;
    b.MediaClip(u"Dialogue A", 20);
    b.MediaClip(u"Dialogue B", 20);
    b.MediaClip(u"Voice", 20, 1);
    b.MediaClip(u"Ambience", 20, 6);
    b.MediaClip(u"Crowd", 20, 4);
    b.MediaClip(u"Picture", 20, 2, true);

    auto s = b.Sequence(u"Sample");
    s.Rates(TickTime::kTicksPerSecond / 25, kTicksPerSample);
    s.AudioTrack(u"Dialogue", {{u"Dialogue A", 0, 6}, {u"Dialogue B", 6, 12, 1}})
        .AudioTrack(u"Voice", {{u"Voice", 2, 8}}, qelmediatypes::CreateMonoChannelLayout())
        .AudioTrack(u"Ambience", {{u"Ambience", 0, 12}}, qelmediatypes::Create51ChannelLayout())
        .AudioTrack(u"Crowd", {{u"Crowd", 1, 11, 0.5}}, qelmediatypes::CreateMultichannelChannelLayout(4))
        .SubmixTrack(u"Music Bus")
        .MasterTrack(u"Mix")
        .VideoTrack(u"Video 1", {{u"Picture", 0, 12}});

    // Dialogue: the crossfade, the faster second clip, the first clip's label, keys and effect.
    s.Crossfade(0, 0, "Constant Power", 5.75, 6.25).Speed(0, 1, 1.5);
    s.Label(0, 0, BE::GetPrefsLabelColorKeys()[4].ToString());
    auto volume = b.Volume(1);
    volume->params[1]->floatKeys = {Key(0.0, kUnityVolumeLevel), Key(2.0, kUnityVolumeLevel * 0.5f),
                                    Key(4.0, kUnityVolumeLevel, 4)};
    s.Chain(0, 0, {volume, b.ChannelVolume(2), b.Effect("Sample Delay", 3, {b.FloatParam(0.25f)})});
    const uint32_t busId = s.AudioTrackImpl(4)->trackId;
    // A limiter after the fader: the session's track rack is all before it, so this warns.
    auto own = b.Component("Track Own", 10, {});
    own->hasAudioConfig = true;  // what makes it the track's own component
    s.TrackChain(0,
                 {own, b.Effect("Track EQ", 11, {b.FloatParam(0.3f)}),
                  b.Fader(b.FloatParam(kUnityVolumeLevel), b.BoolParam(true)), b.Effect("Track Limiter", 12),
                  b.Send(busId, b.FloatParam(kUnityVolumeLevel * 0.5f), b.BoolParam(true))});
    // Crowd, four channels of the multichannel type, is split into one mono track per channel,
    // each with the fader at half gain.
    s.TrackChain(3, {b.Fader(b.FloatParam(kUnityVolumeLevel * 0.5f), b.BoolParam(true))});
    // Voice goes to the bus, its one channel to both of the bus's; the rest to the master.
    s.OutputTo(0, 5).OutputTo(1, 4).Outputs(1, {{0, {0, 1}}}).OutputTo(2, 5).OutputTo(3, 5).OutputTo(4, 5);
    // The editor keeps the names it shows as track properties.
    for (size_t t = 0; t < 6; ++t) {
        const auto track = s.AudioTrackImpl(t);
        track->Properties().Write(
            kTrackNameKey, BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(track->name)), 1);
    }

    s.Marker(u"Intro", 1, 0, u"The start", u"Cue")
        .Marker(u"Song", 2, 3, u"", u"Track")
        .Marker(u"Take", 4, 2, u"", u"InOut")
        .Marker(u"Part Two", 6, 0, u"", u"Chapter");

    const auto impl = s.Impl();
    impl->Properties().Write(kMetadataKey, BE::SerializeableValue<std::string>(kMetadata), 1);
    SetTime(impl, kZeroPointKey, 0.5);
    SetTime(impl, kInPointKey, 1);
    SetTime(impl, kOutPointKey, 9);
    SetTime(impl, kEditLineKey, 3);
    impl->Properties().Write(kVideoTimeDisplayKey, BE::SerializeableValue<unsigned int>(101), 1);
    impl->guid = *qelcore::utility::Guid::Parse("{5A3C1E00-0000-4000-8000-00000000CAFE}");
    sequence_ = s.Build();
}

}  // namespace tbs::testsupport

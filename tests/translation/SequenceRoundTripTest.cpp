#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <tbs/project/OfflineMedia.h>
#include <tbs/project/SequenceRead.h>
#include <tbs/project/SequenceWrite.h>
#include <nlohmann/json.hpp>

#include "be/LabelColors.h"
#include "be/model/ProjectFile.h"
#include "ml/AudioFilterFactory.h"
#include "qelcore/StringConversion.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"

// A sequence read into a session and written back compares with itself field by field, in
// the normalised JSON form, but for the differences listed beside the test.
namespace {

using nlohmann::json;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kTicksPerSample = TickTime::kTicksPerSecond / 48000;

constexpr const char* kMetadata = R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Fixture</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";

template <typename T>
MF::Keyframe<T> Key(double seconds, T value) {
    MF::Keyframe<T> key;
    key.time = ProjectBuilder::Seconds(seconds);
    key.value = value;
    return key;
}

void SetTime(const std::shared_ptr<BE::model::SequenceImpl>& sequence, const char* key, double seconds) {
    sequence->Properties().Write(qelcore::utility::ImmutableString(key),
                                 BE::SerializeableValue<TickTime>(ProjectBuilder::Seconds(seconds)), 1);
}

/// What both sides carry: a stereo and a mono track, a submix and the master with their
/// outputs, the mono track routed to the right side only, track volume (one fader at half the
/// level) and pan, clips with names, a label, a gain of 0.5, a volume level of twice unity,
/// volume and pan keys, a switched-off clip, a crossfade and fades, effects with their settings
/// (one bypassed), track effects before and after a fader, a video clip, the sequence's points,
/// metadata and markers; and what only the read side carries: a send, a clip at 150 % speed
/// and the keys of a fader's switch.
BE::InterfaceRef<BE::ISequence> BuildFixture(ProjectBuilder& b) {
    b.MediaClip(u"Dialogue A", 20);
    b.MediaClip(u"Dialogue B", 20);
    b.MediaClip(u"Voice", 20, 1);
    b.MediaClip(u"Picture", 20, 2, true);
    auto s = b.Sequence(u"Fixture");
    s.Rates(TickTime::kTicksPerSecond / 25, kTicksPerSample);
    s.AudioTrack(u"Dialogue", {{u"Dialogue A", 0, 6}, {u"Dialogue B", 6, 12, 1}})
        .AudioTrack(u"Voice", {{u"Voice", 2, 8, 3}}, qelmediatypes::CreateMonoChannelLayout())
        .SubmixTrack(u"Bus")
        .MasterTrack(u"Mix")
        .VideoTrack(u"Video 1", {{u"Picture", 0, 12}});
    s.Crossfade(0, 0, "Constant Power", 5.75, 6.25)
        .Transition(0, 1, false, "Constant Power", 11.5, 12.0)
        .Transition(1, 0, true, "Constant Power", 2.0, 2.5);
    auto volume = b.Volume(1);
    volume->params[1]->floatKeys = {Key(0.0f, tbs::testsupport::kUnityVolumeLevel),
                                    Key(2.0f, tbs::testsupport::kUnityVolumeLevel * 0.5f)};
    auto delay = b.Effect("Sample Delay", 3, {b.FloatParam(0.25f)});
    delay->filter->carriedOver = true;  // as the effect factory makes it
    delay->filter->SetState({9});
    s.Chain(0, 0, {volume, b.ChannelVolume(2), delay});
    auto eq = b.Effect("Sample EQ", 8, {b.FloatParam(0.5f), b.FloatParam(0.75f)});
    eq->filter->carriedOver = true;
    eq->bypassed = true;  // as the editor's bypass action leaves it
    s.Chain(0, 1, {b.Volume(4), b.ChannelVolume(5), eq});
    s.Label(0, 1, BE::GetPrefsLabelColorKeys()[4].ToString());
    s.Item(0, 1)->childClip->clip->gain = 0.5f;
    s.Item(1, 0)->enabled = false;
    s.Speed(0, 1, 1.5);
    s.Chain(1, 0,
            {b.Volume(6, tbs::testsupport::kUnityVolumeLevel * 2.0f, "Mono"),
             b.ChannelVolume(7, {tbs::testsupport::kUnityVolumeLevel}, "Mono")});
    s.ItemPanner(1, 0, "MonoToStereoPanProcessor", {b.FloatParam(0.5f)});
    s.ItemPanner(0, 0, "StereoToStereoPanProcessor",
                 {b.FloatParam(0.5f, {Key(1.0f, 0.25f), Key(3.0f, 0.75f)})});
    for (size_t t = 0; t < 4; ++t) {
        // The chain every audio track starts with; the second track's fader at half the level,
        // switched off for a second.
        auto& chain = *s.AudioTrackImpl(t)->chain;
        BE::model::MakeNewTrackChain(chain);
        if (t == 1) {
            chain.components[1]->params[0]->SetStatic(0.5f);
            chain.components[1]->params[1]->boolKeys = {Key(1.0, false), Key(2.0, true)};
        }
    }
    // The dialogue's effects on both sides of its fader, and a send to the bus at the chain's end.
    auto& dialogue = s.AudioTrackImpl(0)->chain->components;
    auto trackEQ = b.Effect("Track EQ", 11, {b.FloatParam(0.3f)});
    auto limiter = b.Effect("Track Limiter", 12, {b.FloatParam(0.9f)});
    trackEQ->filter->carriedOver = limiter->filter->carriedOver = true;
    dialogue.insert(dialogue.begin() + 1, trackEQ);
    dialogue.push_back(limiter);
    dialogue.push_back(b.Send(s.AudioTrackImpl(2)->trackId, b.FloatParam(tbs::testsupport::kUnityVolumeLevel),
                              b.BoolParam(true)));
    s.Panner(0, "StereoToStereoPanProcessor", {b.FloatParam(0.25f)});
    // The mono voice goes to the right side of the master only.
    s.Panner(1, "MonoToStereoPanProcessor", {b.FloatParam(1.0f)}).Outputs(1, {{0, {1}}});
    s.OutputTo(0, 2).OutputTo(1, 3).OutputTo(2, 3);
    // The editor keeps the names it shows, and the targeted and expanded states, as properties.
    for (size_t t = 0; t < 4; ++t) {
        auto& properties = s.AudioTrackImpl(t)->Properties();
        properties.Write(
            qelcore::utility::ImmutableString("VX.TrackName"),
            BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(s.AudioTrackImpl(t)->name)), 1);
        properties.Write(qelcore::utility::ImmutableString("VX.TrackTargeted"),
                         BE::SerializeableValue<int32_t>(t == 0), 1);
        properties.Write(qelcore::utility::ImmutableString("TL.SQTrackExpanded"),
                         BE::SerializeableValue<int32_t>(1), 2);
        properties.Write(qelcore::utility::ImmutableString("TL.SQTrackExpandedHeight"),
                         BE::SerializeableValue<int32_t>(200), 2);
    }
    const auto impl = s.Impl();
    // A video track has no channel layout, and the editor keeps its states as properties too;
    // every sequence has a data group.
    auto& video = *impl->FindGroup(BE::kMediaType_Video)->tracks.at(0);
    video.layout.clear();
    video.Properties().Write(qelcore::utility::ImmutableString("VX.TrackTargeted"),
                             BE::SerializeableValue<int32_t>(0), 1);
    video.Properties().Write(qelcore::utility::ImmutableString("TL.SQTrackExpanded"),
                             BE::SerializeableValue<int32_t>(1), 2);
    impl->EnsureGroup(BE::kMediaType_Data);
    impl->Properties().Write(qelcore::utility::ImmutableString("Seq.Metadata"),
                             BE::SerializeableValue<std::string>(kMetadata), 1);
    SetTime(impl, "VX.ZeroPoint", 0.5);
    SetTime(impl, "VX.InPoint", 1);
    SetTime(impl, "VX.OutPoint", 9);
    SetTime(impl, "VX.EditLine", 3);
    s.Marker(u"Intro", 1, 0, u"The start", u"Cue");
    return s.Build();
}

/// Where the written sequence may differ from the one read, and the step that makes it so.
/// Each must show: one that no longer does is taken off.
struct ListedDifference {
    const char* path;
    const char* why;
};
const ListedDifference kListedDifferences[] = {
    {"/name",
     "the read side never gives the session the sequence's name; the sequence is built with the "
     "session's (empty) name"},
    {"/audio/(tracks/[0-9]+|submixes/[0-9]+|master)/name",
     "a track's name travels as its \"VX.TrackName\" property, which matches; the back end's own name "
     "field of a new track stays empty"},
    {"/audio/tracks/1/mix/panner/class",
     "the stand-in gives every new track the stereo-to-stereo pan processor, whatever its layout; "
     "both map to the session's stereo panner, so the pan comes back"},
    {"/audio/tracks/0/items/1/childClip/clip/speed",
     "the read side turns a clip's speed into the session clip's stretch; the write side has no "
     "step that turns it back"},
    {"/audio/tracks/1/components/1/params/1/keyframes/[0-9]+",
     "a fader's switch goes back as its static state; its keys are not written back"},
    {"/video/tracks/0/name",
     "the video goes to the session as one clip of the whole sequence, and the session's video "
     "track gets no name from the read side"},
    {"/video/tracks/0/items/0/childClip/(masterClip|name)",
     "that clip links the sequence through the project file (the read side's linked video), so the "
     "written clip plays the link, named after the sequence"},
    {"/video/tracks/0/items/0/childClip/clip/frameRate",
     "the link's master clip is offline media made from the session's file entry, which holds no "
     "frame rate"},
    {"/properties/Seq.Metadata/value", "the packet gains the marker tracks the read side writes into it"},
    {"/vr",
     "the write side builds every sequence with its default VR configuration (360 by 180 capture, "
     "108 by 108 view); the fixture's sequence keeps the back end's empty one"},
};

/// The canonical original as the write side gives it back for what the session cannot hold:
/// a track's effects after its fader come back before it (the session's track rack has one
/// pre-fader switch; the read side warns), and its sends are not written back.
json Expected(json sequence) {
    for (const char* kind : {"tracks", "submixes"})
        for (auto& track : sequence["audio"][kind]) {
            auto& components = track["components"];
            json kept = json::array();
            json postFader = json::array();
            bool pastFader = false;
            for (const auto& component : components) {
                if (component.contains("send")) continue;
                if (component.value("matchName", "") == BE::kTrackFaderMatchName) {
                    pastFader = true;
                    kept.push_back(component);
                } else if (pastFader) {
                    postFader.push_back(component);
                } else {
                    kept.push_back(component);
                }
            }
            if (!postFader.empty()) {
                auto fader = kept.end() - 1;
                while ((*fader).value("matchName", "") != BE::kTrackFaderMatchName) --fader;
                kept.insert(fader, postFader.begin(), postFader.end());
            }
            components = kept;
        }
    return sequence;
}

/// Every group (by kind) and the sequence's own fields, identities dropped and track ids replaced by
/// the name of the track they name, so that what the write adds elsewhere renumbers nothing.
json Canonical(const json& sequence) {
    json out = sequence;
    out.erase("groups");
    std::map<std::string, std::string> names;
    for (const auto& group : sequence["groups"]) {
        const int mediaType = group["mediaType"];
        out[mediaType == 1 ? "video" : mediaType == 2 ? "audio" : mediaType == 3 ? "data" : "other"] = group;
        std::vector<json> tracks(group["tracks"].begin(), group["tracks"].end());
        for (const auto& t : group.value("submixes", json::array())) tracks.push_back(t);
        tracks.push_back(group.value("master", json()));
        for (const auto& t : tracks)
            if (t.is_object())
                names[t["trackId"].dump()] =
                    t["properties"].value("VX.TrackName", json::object()).value("value", "?");
    }
    std::function<void(json&)> walk = [&](json& node) {
        if (node.is_object()) {
            for (const char* key : {"id", "chainId", "componentId", "sharedId"}) node.erase(key);
            for (const char* key : {"trackId", "outputTrackId", "targetTrackId"})
                if (node.contains(key) && names.count(node[key].dump())) node[key] = names[node[key].dump()];
        }
        if (node.is_structured())
            for (auto& child : node) walk(child);
    };
    walk(out);
    return out;
}

/// Paths ("/groups/1/tracks/0/name") of the leaves where the two values differ.
void Diff(const json& a, const json& b, const std::string& path, std::vector<std::string>& out) {
    if (a.type() != b.type()) {
        out.push_back(path);
        return;
    }
    if (a.is_object()) {
        for (const auto& [key, value] : a.items())
            Diff(value, b.contains(key) ? b.at(key) : json(), path + "/" + key, out);
        for (const auto& [key, value] : b.items())
            if (!a.contains(key)) out.push_back(path + "/" + key);
    } else if (a.is_array()) {
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
            Diff(i < a.size() ? a[i] : json(), i < b.size() ? b[i] : json(), path + "/" + std::to_string(i),
                 out);
    } else if (a != b) {
        out.push_back(path);
    }
}

TEST(SequenceRoundTrip, ASequenceComesBackAsItWasButForTheListedDifferences) {
    ML::testing::AddKnownAudioFilter(u"Sample Delay", u"Sample Delay", {0.25f}, {9});
    ML::testing::AddKnownAudioFilter(u"Sample EQ", u"Sample EQ", {0.5f, 0.75f}, {});
    ML::testing::AddKnownAudioFilter(u"Track EQ", u"Track EQ", {0.3f}, {});
    ML::testing::AddKnownAudioFilter(u"Track Limiter", u"Track Limiter", {0.9f}, {});
    ProjectBuilder project;
    const auto original = BuildFixture(project);

    tbses::MemorySession session;
    {
        tbs::project::ReadTranslationContextPtr read(new tbs::project::ReadTranslationContext);
        read->project = project.Project();
        read->sequence = original;
        auto edit = session.Edit();
        ASSERT_EQ(tbs::project::ReadSequence(original, read, edit), 0);
        EXPECT_EQ(read->warnings, std::set<std::u16string>{
                                      u"One or more track effects have been set from Post- to Pre-Fader."});
    }
    tbs::project::WriteTranslationContextPtr write(new tbs::project::WriteTranslationContext);
    tbs::project::OfflineMediaMap files;
    tbs::project::MasterClipMap clips;
    ASSERT_EQ(tbs::project::ConvertFileInfo(session.Query(), files), 0);
    ASSERT_EQ(tbs::project::CreateMasterClipMap(files, project.Project(), clips), 0);
    ASSERT_EQ(tbs::project::WriteFiles(files, project.Project(), clips), 0);
    write->masterClips = clips;
    auto target = project.Project();
    const int64_t uses = tbses::testing::GetLiveUseCount();
    ASSERT_EQ(tbs::project::WriteSequence(session.Query(), write, target), 0);

    const auto form = BE::model::SequenceJSONForm::kNormalised;
    const auto before = Expected(Canonical(
        json::parse(BE::model::SequenceToJSON(*BE::model::ImplOf<BE::model::SequenceImpl>(original), form))));
    const auto after = Canonical(json::parse(
        BE::model::SequenceToJSON(*BE::model::ImplOf<BE::model::SequenceImpl>(write->sequence), form)));
    std::vector<std::string> differences;
    Diff(before, after, "", differences);
    std::set<const ListedDifference*> shown;
    for (const auto& d : differences) {
        const auto listed =
            std::find_if(std::begin(kListedDifferences), std::end(kListedDifferences),
                         [&](const ListedDifference& l) { return std::regex_match(d, std::regex(l.path)); });
        if (listed != std::end(kListedDifferences)) {
            shown.insert(listed);
            continue;
        }
        const json::json_pointer at(d);
        ADD_FAILURE() << d << ": " << (before.contains(at) ? before[at].dump() : "-") << " -> "
                      << (after.contains(at) ? after[at].dump() : "-");
    }
    for (const auto& listed : kListedDifferences)
        EXPECT_TRUE(shown.count(&listed)) << listed.path << " no longer differs: " << listed.why;
    // The packet may only gain: what it held comes back.
    const std::string packet = after["properties"]["Seq.Metadata"].value("value", "");
    EXPECT_NE(packet.find("Fixture</rdf:li>"), std::string::npos) << packet;
    EXPECT_NE(packet.find("Intro"), std::string::npos) << packet;

    write.reset();
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), uses) << "every session object the write took is given back";
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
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
/// outputs, track volume and pan, clips with names, a label, gain, volume and pan keys and a
/// crossfade and fades, effects with their settings, the sequence's points, metadata and markers; and a
/// send, which only the read side carries.
BE::InterfaceRef<BE::ISequence> BuildFixture(ProjectBuilder& b) {
    b.MediaClip(u"Dialogue A", 20);
    b.MediaClip(u"Dialogue B", 20);
    b.MediaClip(u"Voice", 20, 1);
    auto s = b.Sequence(u"Fixture");
    s.Rates(TickTime::kTicksPerSecond / 25, kTicksPerSample);
    s.AudioTrack(u"Dialogue", {{u"Dialogue A", 0, 6}, {u"Dialogue B", 6, 12, 1}})
        .AudioTrack(u"Voice", {{u"Voice", 2, 8, 3}}, qelmediatypes::CreateMonoChannelLayout())
        .SubmixTrack(u"Bus")
        .MasterTrack(u"Mix");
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
    s.Chain(0, 1, {b.Volume(4), b.ChannelVolume(5), eq});
    s.Label(0, 1, BE::GetPrefsLabelColorKeys()[4].ToString());
    s.Chain(1, 0,
            {b.Volume(6, tbs::testsupport::kUnityVolumeLevel, "Mono"),
             b.ChannelVolume(7, {tbs::testsupport::kUnityVolumeLevel}, "Mono")});
    s.ItemPanner(1, 0, "MonoToStereoPanProcessor", {b.FloatParam(0.5f)});
    s.ItemPanner(0, 0, "StereoToStereoPanProcessor",
                 {b.FloatParam(0.5f, {Key(1.0f, 0.25f), Key(3.0f, 0.75f)})});
    for (size_t t = 0; t < 4; ++t) {
        // The chain every audio track starts with; the second track's fader at half the level.
        auto& chain = *s.AudioTrackImpl(t)->chain;
        BE::model::MakeNewTrackChain(chain);
        if (t == 1) chain.components[1]->params[0]->SetStatic(0.5f);
    }
    // A send from the dialogue to the bus, at the chain's end.
    s.AudioTrackImpl(0)->chain->components.push_back(b.Send(
        s.AudioTrackImpl(2)->trackId, b.FloatParam(tbs::testsupport::kUnityVolumeLevel), b.BoolParam(true)));
    s.Panner(0, "StereoToStereoPanProcessor", {b.FloatParam(0.25f)});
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
/// Video and data groups are not compared: the fixture has none, the write always makes them
/// (one empty video clip track when the session has no video clip).
struct ListedDifference {
    const char* path;
    const char* why;
};
const ListedDifference kListedDifferences[] = {
    {"/name",
     "the read side never gives the session the sequence's name; the sequence is built with the "
     "session's (empty) name"},
    {"/(audio/)?(width|height)",
     "without a session video clip the sequence takes the write side's default "
     "frame, 720 by 576"},
    {"/audio/(tracks/[0-9]+|submixes/[0-9]+|master)/name",
     "a track's name travels as its \"VX.TrackName\" property, which matches; the back end's own name "
     "field of a new track stays empty"},
    {"/audio/tracks/0/components/2",
     "the read side reads a track's sends into the session, the write side never "
     "writes them"},
    {"/properties/Seq.Metadata/value", "the packet gains the marker tracks the read side writes into it"},
    {"/vr",
     "the write side builds every sequence with its default VR configuration (360 by 180 capture, "
     "108 by 108 view); the fixture's sequence keeps the back end's empty one"},
};

/// The audio group and the sequence's own fields, identities dropped and track ids replaced by
/// the name of the track they name, so that what the write adds elsewhere renumbers nothing.
json Canonical(const json& sequence) {
    json out = sequence;
    out.erase("groups");
    std::map<std::string, std::string> names;
    for (const auto& group : sequence["groups"]) {
        if (group["mediaType"] != 2) continue;
        out["audio"] = group;
        std::vector<json> tracks(group["tracks"].begin(), group["tracks"].end());
        for (const auto& t : group["submixes"]) tracks.push_back(t);
        tracks.push_back(group["master"]);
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
    ProjectBuilder project;
    const auto original = BuildFixture(project);

    tbses::MemorySession session;
    {
        tbs::project::ReadTranslationContextPtr read(new tbs::project::ReadTranslationContext);
        read->project = project.Project();
        read->sequence = original;
        auto edit = session.Edit();
        ASSERT_EQ(tbs::project::ReadSequence(original, read, edit), 0);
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
    const auto before = Canonical(
        json::parse(BE::model::SequenceToJSON(*BE::model::ImplOf<BE::model::SequenceImpl>(original), form)));
    const auto after = Canonical(json::parse(
        BE::model::SequenceToJSON(*BE::model::ImplOf<BE::model::SequenceImpl>(write->sequence), form)));
    std::vector<std::string> differences;
    Diff(before, after, "", differences);
    for (const auto& d : differences) {
        const auto listed =
            std::find_if(std::begin(kListedDifferences), std::end(kListedDifferences),
                         [&](const ListedDifference& l) { return std::regex_match(d, std::regex(l.path)); });
        if (listed != std::end(kListedDifferences)) continue;
        const json::json_pointer at(d);
        ADD_FAILURE() << d << ": " << (before.contains(at) ? before[at].dump() : "-") << " -> "
                      << (after.contains(at) ? after[at].dump() : "-");
    }
    EXPECT_FALSE(differences.empty()) << "the listed differences are expected to show";
    // The packet may only gain: what it held comes back.
    const std::string packet = after["properties"]["Seq.Metadata"].value("value", "");
    EXPECT_NE(packet.find("Fixture</rdf:li>"), std::string::npos) << packet;
    EXPECT_NE(packet.find("Intro"), std::string::npos) << packet;

    write.reset();
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), uses) << "every session object the write took is given back";
}

}  // namespace

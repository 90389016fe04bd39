/*
 * Checks saving and opening project files, along with node IDs, typed properties and progress
 * reports. The file tests build a project in memory with ProjectBuilder, save it or edit its JSON
 * text, open the result and compare texts, fields or error messages. ProjectToJSON gives the same
 * text that a save writes, so a comparison of two texts covers the whole project. Node IDs are
 * unique in the program: a file keeps the IDs it holds only if no living node uses them, which is
 * why builders are often destroyed before the file is opened. The back end's test controls are
 * shared state too, and are set right before the call they are meant for.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "be/Markers.h"
#include "be/Messages.h"
#include "be/ProjectLoad.h"
#include "be/Properties.h"
#include "be/model/OfflineMediaJSON.h"
#include "be/model/ProjectFile.h"
#include "qelcore/Logging.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/SafeSave.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

// Gives each test an empty directory of its own, so tests may reuse file names and count the files
// left behind.
class BackendFileTest : public ::testing::Test {
protected:
    std::u16string PathOf(const char* name) const { return temp.WidePath(name); }
    // Reads the whole file. One that cannot be opened gives an empty text, so a comparison with
    // the expected contents fails for a missing file too.
    static std::string Read(const std::u16string& path) {
        std::ifstream in(qelcore::string::UTF16to8(path));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::u16string& path, const std::string& text) {
        // Replaces what the file held. The stream is a temporary that closes at the end of the
        // statement, so the text is complete on disk before the next line opens it.
        std::ofstream(qelcore::string::UTF16to8(path)) << text;
    }

    tbs::testsupport::TempDir temp;
    // Refers into `temp` and has to stay declared after it, because members are initialised in the
    // order of their declaration.
    const std::filesystem::path& dir = temp.Path();
};

/// A project with every kind of object, properties of each type code and a load log.
ProjectBuilder FullProject(const std::u16string& path) {
    // Other tests reach into this project by index: root item 0 is \"Music\", sequence 1 is
    // \"Main\", and track 0 of its first group holds \"A\" and \"B\". Changing the order in which
    // things are added here breaks their paths.
    ProjectBuilder b(path);
    auto folder = b.Folder(u"Music");
    b.FileItem(u"a.wav", u"/media/ä.wav", folder);
    b.Folder(u"Empty", folder);
    // Added before \"Main\", which therefore gets index 1.
    b.Sequence(u"Nested").AudioTrack(u"N1", {{u"C", 0, 4}}).InProjectTree();
    auto seq = b.Sequence(u"Main")
                   .AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 12, 20, 1.5}}, qelmediatypes::CreateMonoChannelLayout())
                   .VideoTrack(u"V1", {{u"A", 0, 10}})
                   .Marker(u"Intro", 1, 2, u"first");
    // Item 1 is \"B\", from 12 to 20 seconds with its in point at 1.5 seconds. It carries the
    // gain, speed, transition and effect that the tests look for.
    auto item = seq.Impl()->FindGroup(BE::kMediaType_Audio)->tracks[0]->items[1];
    item->childClip->clip->gain = 0.25f;
    item->childClip->clip->speed = 2.0;
    auto transition = qelcore::classref::MakeObject<BE::model::TransitionItemImpl>();
    transition->matchName = qelcore::utility::ImmutableString("AudioCrossfade");
    transition->end = ProjectBuilder::Seconds(1);
    item->leading = transition;
    auto component = qelcore::classref::MakeObject<BE::model::ComponentImpl>();
    component->matchName = qelcore::utility::ImmutableString("Volume");
    component->displayName = u"Volume";
    component->componentId = 7;
    // The static value 0.5 and the key's value 0.25 differ, so a file that mixed the two up would
    // be noticed.
    auto param = qelcore::classref::MakeObject<BE::model::ComponentParamImpl>();
    param->floatValue = 0.5f;
    MF::Keyframe<float> key;
    key.time = ProjectBuilder::Seconds(1);
    key.value = 0.25f;
    key.interpolation = 1;
    param->floatKeys = {key};
    auto bypass = qelcore::classref::MakeObject<BE::model::ComponentParamImpl>();
    bypass->SetStatic(false);  // every effect's parameter 0 is its bool bypass
    // The bypass comes first, so the volume value is parameter 1.
    component->params = {bypass, param};
    item->chain->components.push_back(component);

    auto props = Query<BE::IProperties>(b.Project());
    props->Write(BE::IProperties::Key("T.Int"), BE::SerializeableValue<int32_t>(-3), true);
    // 4000000000 is larger than the largest int32, 2147483647, so it would come back wrong if it
    // were handled as a signed 32-bit number.
    props->Write(BE::IProperties::Key("T.UInt"), BE::SerializeableValue<uint32_t>(4000000000u), true);
    // The unset time is a value of its own that has to survive the file; the open test reads it
    // back.
    props->Write(BE::IProperties::Key("T.Time"), BE::SerializeableValue<qelmediatypes::TickTime>(qelmediatypes::kTime_Unset), true);
    props->Write(BE::IProperties::Key("T.Text"), BE::SerializeableValue<std::string>("h\xC3\xA9"), true);
    props->Write(BE::IProperties::Key("T.Bool"), BE::SerializeableValue<bool>(true), true);
    // Written to the folder and not to the project, so that properties of other nodes are covered
    // too. 0.1 has no exact binary form, which makes it a test of the float's text.
    Query<BE::IProperties>(folder)->Write(BE::IProperties::Key("T.Float"), BE::SerializeableValue<float>(0.1f), true);
    BE::ProjectLog log;
    // One entry with its details filled in and, below, one without any, so both forms go through
    // the file.
    log.AddEntry(0, BE::ProjectLoadLogEntry(0x200C015F, qelcore::utility::ImmutableString("Fade"),
                                            {ProjectBuilder::Seconds(1), ProjectBuilder::Seconds(2), 3, "Main", "B"}));
    log.AddEntry(1, BE::ProjectLoadLogEntry(0x200C0161, {}));
    b.Impl()->LoadLog().push_back(log);
    b.Impl()->SetPostLoadStepCount(3);
    return b;
}

/// The text of `builder`'s project after `edit` changed its JSON.
std::string Edited(const ProjectBuilder& builder, const std::function<void(nlohmann::json&)>& edit) {
    // Works on a parsed copy of the text. The builder's project stays as it is, so one project can
    // serve many edits, and the node IDs are the same in each edited text.
    auto doc = nlohmann::json::parse(BE::model::ProjectToJSON(*builder.Impl()));
    edit(doc);
    return doc.dump(1, '\t');
}

TEST_F(BackendFileTest, SavedProjectOpensAgainUnchanged) {
    const auto path = PathOf("full.sproj");
    std::string before;
    qelcore::utility::Guid guid;
    {
        // Gone before the open: a file whose nodes are all closed keeps its ids.
        auto builder = FullProject(path);
        // Taken before the save, so that the comparison also shows that saving changes nothing in
        // the project.
        before = BE::model::ProjectToJSON(*builder.Impl());
        guid = builder.Project()->GetGUID();
        ASSERT_EQ(builder.Project()->Save(path, true, {}, 1, 0), 0);
    }
    // The file holds exactly the text of ProjectToJSON, so later comparisons may use either.
    EXPECT_EQ(Read(path), before);

    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    ASSERT_TRUE(opened);
    auto impl = BE::model::ImplOf<BE::model::ProjectImpl>(opened);
    EXPECT_EQ(BE::model::ProjectToJSON(*impl), before);
    // Filling the project from the file must not count as a change by the user.
    EXPECT_FALSE(opened->IsDirty());
    EXPECT_EQ(opened->GetGUID(), guid);

    // Spot checks through the interfaces.
    ASSERT_EQ(opened->GetSequences().size(), 2u);
    auto main = opened->GetSequences()[1];
    auto audio = main->GetAudioTrackGroup();
    auto item = Query<BE::IClipTrack>(audio->GetTrack(0))->GetTrackItems()[1];
    EXPECT_EQ(item->GetStart(), ProjectBuilder::Seconds(12));
    auto clip = Query<BE::IClipTrackItem>(item)->GetChildClip()->GetClip();
    // The in point of 1.5 seconds that FullProject gave to \"B\".
    EXPECT_EQ(clip->GetInPoint(), ProjectBuilder::Seconds(1.5));
    EXPECT_EQ(Query<BE::IAudioClip>(clip)->GetGain(), 0.25f);
    auto media = Query<BE::IMediaContent>(clip->GetContent())->GetMedia();
    EXPECT_EQ(media->GetPath(), u"/media/B.wav");
    // The track was made with the mono layout, which is reported as channel type 0.
    EXPECT_EQ(Query<BE::IAudioTrack>(audio->GetTrack(0))->GetChannelType(), 0);
    qelmediatypes::TickTime time{0};
    BE::SerializeableValue<qelmediatypes::TickTime> value;
    EXPECT_TRUE(Query<BE::IProperties>(opened)->Read(BE::IProperties::Key("T.Time"), value));
    EXPECT_TRUE(value.GetValue().IsUnset());
    // Checks of what only the file carries over, so that a field both sides of the text
    // comparison drop still shows.
    EXPECT_EQ(clip->GetSpeed(), 2.0);
    auto leading = Query<BE::IClipTrackItem>(item)->GetLeadingTransition();
    ASSERT_TRUE(leading);
    EXPECT_EQ(leading->GetTransition()->GetMatchName().ToString(), "AudioCrossfade");
    EXPECT_EQ(leading->GetEnd(), ProjectBuilder::Seconds(1));
    auto chain = Query<BE::IComponentOwner>(item)->GetComponentChain();
    ASSERT_EQ(chain->GetComponentCount(), 1u);
    EXPECT_EQ(chain->GetComponentAt(0)->GetComponentID(), 7u);
    // Parameter 0 is the bypass.
    auto param = chain->GetComponentAt(0)->GetParamAt(1);
    MF::Keyframe<float> staticValue;
    ASSERT_TRUE(param->GetStaticValue(staticValue));
    EXPECT_EQ(staticValue.value, 0.5f);
    MF::KeyframeRange<float> keys;
    // The range from 0 to 2 seconds takes in the one key at 1 second.
    ASSERT_TRUE(param->GetKeyframes(qelmediatypes::TickTime(0), ProjectBuilder::Seconds(2), keys));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.Keys()[0].time, ProjectBuilder::Seconds(1));
    EXPECT_EQ(keys.Keys()[0].value, 0.25f);
    EXPECT_EQ(keys.Keys()[0].interpolation, 1u);
    std::vector<BE::InterfaceRef<BE::IMarker>> markers;
    Query<BE::IMarkerOwner>(main)->GetMarkers()->GetMarkers(markers, {});
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetName(), u"Intro");
    EXPECT_EQ(markers[0]->GetComment(), u"first");
    EXPECT_EQ(markers[0]->GetStart(), ProjectBuilder::Seconds(1));
    auto music = Query<BE::IProjectItemContainer>(opened->GetRootItem())->GetItems().at(0);
    EXPECT_EQ(music->GetName(), u"Music");
    BE::SerializeableValue<float> fraction(0.0f);
    EXPECT_TRUE(Query<BE::IProperties>(music)->Read(BE::IProperties::Key("T.Float"), fraction));
    // Compared exactly: the float must be the same one, not just a close one.
    EXPECT_EQ(fraction.GetValue(), 0.1f);
    auto file = Query<BE::IProjectItemContainer>(music)->GetItems().at(0);
    EXPECT_EQ(Query<BE::IFileProjectItem>(file)->GetPath(), u"/media/ä.wav");
    // New objects get ids above every id read.
    auto fresh = BE::ProjectItemFactory::CreateBinProjectItem(u"new");
    EXPECT_GT(Query<BE::INode>(fresh)->GetNodeID(), Query<BE::INode>(item)->GetNodeID());
}

// What edits set on clip uses, sequences and groups beyond the basic fields comes back after a
// save and an open: each row reads one field; the saved project reads it as set, the opened
// one as the saved one did.
TEST_F(BackendFileTest, ClipUseAndSequenceFieldsSurviveSaveAndOpen) {
    using namespace BE::model;
    const auto path = PathOf("fields.sproj");
    // The objects the rows look at, found by the same path in the built and in the opened project,
    // so one set of readers serves both.
    struct Parts {
        std::shared_ptr<ProjectImpl> project;
        std::shared_ptr<SequenceImpl> sequence;
        std::shared_ptr<ClipImpl> first, second, master;
        std::shared_ptr<ChildClipImpl> firstChild, secondChild;
    };
    const auto partsOf = [](const std::shared_ptr<ProjectImpl>& project) {
        Parts p{project, project->Sequences().at(0), {}, {}, {}, {}, {}};
        const auto& items = p.sequence->FindGroup(BE::kMediaType_Audio)->tracks.at(0)->items;
        p.firstChild = items.at(0)->childClip;
        p.secondChild = items.at(1)->childClip;
        p.first = p.firstChild->clip;
        p.second = p.secondChild->clip;
        // The master clip of \"B\" is looked up by its name, so its position in the list does not
        // matter.
        for (const auto& mc : project->MasterClips())
            if (mc->name == u"B") p.master = mc->clips.at(BE::kMediaType_Audio);
        return p;
    };
    // Names a content after the master clip that holds it, since the objects themselves differ
    // between the saved and the opened project. It gives \"none\" for no content and \"?\" for one
    // that no master clip holds.
    const auto contentName = [](const Parts& p,
                                const BE::InterfaceRef<BE::IContent>& content) -> std::string {
        for (const auto& mc : p.project->MasterClips())
            if (content && mc->content.get() == ImplOf<ContentImpl>(content).get())
                return qelcore::string::UTF16to8(mc->name);
        return content ? "?" : "none";
    };
    // Reads its field as text, so that numbers, ratios and references fit into one table and can
    // be compared alike.
    struct Row {
        const char* name;
        std::function<std::string(const Parts&)> read;
    };
    const Row rows[] = {
        {"channel type", [](const Parts& p) { return std::to_string(p.first->GetAudioChannelType()); }},
        {"start offset", [](const Parts& p) { return std::to_string(p.first->GetStartOffset().GetTicks()); }},
        {"64-bit number", [](const Parts& p) { return std::to_string(p.first->GetNumber()); }},
        {"master clip's own clip",
         [](const Parts& p) {
             return std::to_string(p.master->GetNumber()) + " " +
                    std::to_string(p.master->GetStartOffset().GetTicks());
         }},
        {"channel sources",
         [&](const Parts& p) {
             std::string out;
             for (uint32_t c = 0; c < p.first->GetChannelCount(); ++c) {
                 BE::InterfaceRef<BE::IContent> content;
                 // A start value that would show up in the text if the call left the channel
                 // unset.
                 uint64_t channel = 1234;
                 p.first->GetChannelSource(c, content, channel);
                 out += contentName(p, content) + ":" + std::to_string(channel) + " ";
             }
             return out;
         }},
        {"referred child clip",
         [](const Parts& p) {
             const auto referred = p.secondChild->GetReferredChildClip();
             // Compares the objects themselves: the referral must lead to the very child clip that
             // the first item holds, not to an equal copy.
             return std::string(
                 referred.GetShared() == Ref<BE::IChildClip>(p.firstChild).GetShared() ? "first" : "other");
         }},
        {"sequence VR configuration",
         [](const Parts& p) {
             const auto vr = p.sequence->GetVideoRenderConfiguration();
             return std::to_string(vr.projection) + "," + std::to_string(vr.horizontalCapture) + "," +
                    std::to_string(vr.verticalView) + "," + std::to_string(vr.reserved) + "," +
                    qelcore::string::UTF16to8(vr.text);
         }},
        {"pixel aspect ratio",
         [](const Parts& p) {
             const auto par = p.sequence->GetPixelAspectRatio();
             return std::to_string(par.GetNumerator()) + "/" + std::to_string(par.GetDenominator());
         }},
    };
    std::vector<std::string> defaults, saved;
    {
        ProjectBuilder b(path);
        b.Sequence(u"Main")
            .AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 12, 20}})
            .VideoTrack(u"V1", {{u"A", 0, 10}});
        const auto p = partsOf(b.Impl());
        // Read before the edits, to prove below that each row's field was really changed.
        for (const auto& row : rows) defaults.push_back(row.read(p));

        p.first->SetChannelType(3);
        p.first->startOffset = ProjectBuilder::Seconds(2.5);
        // 2^40 + 3 does not fit into 32 bits; cut down, it would come back as 3.
        p.first->number = (uint64_t(1) << 40) + 3;
        p.master->number = 1;
        // A negative offset, so that the sign has to survive as well.
        p.master->startOffset = ProjectBuilder::Seconds(-1);
        // Channel 1 from channel 0 of another master clip's content; channel 0 keeps its own.
        auto source = Ref<BE::IAudioClip>(p.first)->CreateSetChannelSourceAction(
            Ref<BE::IContent>(p.master->content), 0, 1);
        BE::InterfaceRef<qelcore::classref::UnknownBase> out;
        // Creating the action changes nothing yet; executing it on the project does.
        ASSERT_GE(Query<BE::IExecutor>(b.Project())->Execute(source, out), 0);
        // The first child clip sits on a track of this project. A referral to one that does not
        // would make the save fail, as the next test shows.
        p.secondChild->referred = p.firstChild;
        p.sequence->vrConfiguration = {1, 360, 180, 90, 60, 2, -7, u"stéréo"};
        p.sequence->FindGroup(BE::kMediaType_Video)->pixelAspectRatio =
            qelmediatypes::kPixelAspectRatio_DVNTSC;
        for (const auto& row : rows) saved.push_back(row.read(p));
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
    }
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    const auto p = partsOf(ImplOf<ProjectImpl>(opened));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Without this check, a row whose edit had no effect would pass even if the file dropped
        // the field.
        EXPECT_NE(saved[i], defaults[i]);
        EXPECT_EQ(rows[i].read(p), saved[i]);
    }
    // And the opened project writes the same file again.
    const auto again = PathOf("again.sproj");
    // Saved as a copy under another name, so the first file stays as it was for the comparison.
    ASSERT_EQ(opened->Save(again, false, {}, 1, 0), 0);
    EXPECT_EQ(Read(again), Read(path));
}

// References of the new fields are checked like the others: a file naming what it does not
// hold, or clips that refer to each other in a circle, opens nothing; a project whose file
// would be refused so is not saved.
TEST_F(BackendFileTest, DanglingClipReferencesAreRefused) {
    using nlohmann::json;
    const auto path = PathOf("refs.sproj");
    ProjectBuilder b(path);
    // Sets the channel sources of item 0, so that its JSON holds a \"channelSources\" list for the
    // cases to change.
    b.Sequence(u"Main").AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 12, 20}}).ChannelSources(0, 0, {1, 0});
    // The return type has to be spelled out as a reference. A plain lambda would return a copy,
    // and the edits would be lost.
    auto child = [](json& d, int item) -> json& {
        return d["sequences"][0]["groups"][0]["tracks"][0]["items"][item]["childClip"];
    };
    const json first = nlohmann::json::parse(BE::model::ProjectToJSON(*b.Impl()));
    // The IDs are taken from one text and used in others. That works because the project keeps its
    // nodes, and with them their IDs, between the calls.
    const uint64_t firstId = first["sequences"][0]["groups"][0]["tracks"][0]["items"][0]["childClip"]["id"];
    const uint64_t secondId = first["sequences"][0]["groups"][0]["tracks"][0]["items"][1]["childClip"]["id"];
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Each case breaks one rule and names a part of the message it must cause. 1 << 32 is the
    // smallest number that needs more than 32 bits; cut down it would be 0 and look like a valid
    // channel type.
    const Case cases[] = {
        {"referred child clip no item holds",
         Edited(b, [&](json& d) { child(d, 1)["referredChildClip"] = 999999999; }),
         "refers to child clip 999999999, which the file does not hold"},
        {"circle of referrals",
         Edited(b,
                [&](json& d) {
                    child(d, 0)["referredChildClip"] = secondId;
                    child(d, 1)["referredChildClip"] = firstId;
                }),
         "refer to each other in a circle"},
        {"channel source content not held",
         Edited(b, [&](json& d) { child(d, 0)["clip"]["channelSources"][0]["content"] = 999999999; }),
         "refers to content 999999999, which the file does not hold"},
        {"more channel sources than channels",
         Edited(b,
                [&](json& d) {
                    child(d, 0)["clip"]["channelSources"].push_back({{"content", 0}, {"channel", 0}});
                }),
         "more channel sources than"},
        {"channel type past 32 bits",
         Edited(b, [&](json& d) { child(d, 0)["clip"]["channelType"] = 1ull << 32; }),
         "\"channelType\" is out of range"},
        {"number below 0", Edited(b, [&](json& d) { child(d, 0)["clip"]["number"] = -1; }),
         "\"number\" is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(path, c.text);
        std::shared_ptr<BE::model::ProjectImpl> project;
        std::string error;
        // Calls the loader directly, because OpenProject answers with a code but not with the
        // error text.
        EXPECT_EQ(BE::model::LoadProjectFile(path, project, &error), qelcore::codes::kGeneralFailure);
        // A file refused halfway must not leave a partly loaded project with the caller.
        EXPECT_FALSE(project);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // Saving: a referred child clip on no track of the project, or a channel taken from a
    // content no master clip of the project holds, fails the save and keeps the old file.
    Write(path, "old");
    // Belongs to no track item, so the file would hold a referral to something it does not
    // contain.
    auto stray = qelcore::classref::MakeObject<BE::model::ChildClipImpl>();
    auto second =
        b.Impl()->Sequences().at(0)->FindGroup(BE::kMediaType_Audio)->tracks.at(0)->items.at(1)->childClip;
    second->referred = stray;
    std::string error;
    EXPECT_LT(BE::model::SaveProjectFile(*b.Impl(), path, {}, &error), 0);
    EXPECT_NE(error.find("refers to a child clip no track item"), std::string::npos) << error;
    auto firstChild = b.Impl()->Sequences().at(0)->FindGroup(BE::kMediaType_Audio)->tracks.at(0)->items.at(0)->childClip;
    // Both child clips are on the track now, so each referral is fine alone; it is the two
    // together that make the circle.
    second->referred = firstChild;
    firstChild->referred = second;
    EXPECT_LT(BE::model::SaveProjectFile(*b.Impl(), path, {}, &error), 0);
    EXPECT_NE(error.find("in a circle"), std::string::npos) << error;
    // Both referrals are removed, so that the next save can only fail over the channel source.
    firstChild->referred = nullptr;
    second->referred = nullptr;
    // A new content that no master clip of the project holds.
    second->clip->channelSources = {{qelcore::classref::MakeObject<BE::model::ContentImpl>(), 0}};
    EXPECT_LT(BE::model::SaveProjectFile(*b.Impl(), path, {}, &error), 0);
    EXPECT_NE(error.find("a content the project file does not keep"), std::string::npos) << error;
    // Three saves have failed by now, and the old file is still complete.
    EXPECT_EQ(Read(path), "old");
}

// A crossfade is one transition object, the tail of one item and the head of the next.
TEST_F(BackendFileTest, ACrossfadeOpensAsOneTransitionOfBothItems) {
    const auto path = PathOf("crossfade.sproj");
    {
        ProjectBuilder b(path);
        b.Sequence(u"Main")
            .AudioTrack(u"A1", {{u"A", 0, 6}, {u"B", 6, 12}})
            .Crossfade(0, 0, "Constant Power", 5.75, 6.25);
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
    }
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    ASSERT_TRUE(opened);
    const auto track = opened->GetSequences().at(0)->GetAudioTrackGroup()->GetTrack(0);
    const auto items = Query<BE::IClipTrack>(track)->GetTrackItems();
    ASSERT_EQ(items.size(), 2u);
    const auto tail = Query<BE::IClipTrackItem>(items[0])->GetTrailingTransition();
    const auto head = Query<BE::IClipTrackItem>(items[1])->GetLeadingTransition();
    // Makes sure there is a transition at all; two empty references would pass the comparison
    // below as well.
    ASSERT_TRUE(tail);
    // One and the same object, not two equal ones: a change made through one item is then seen
    // through the other.
    EXPECT_EQ(tail.GetShared(), head.GetShared());
    EXPECT_FALSE(Query<BE::IClipTrackItem>(items[0])->GetLeadingTransition());
    EXPECT_EQ(tail->GetTransition()->GetMatchName().ToString(), "Constant Power");
    EXPECT_EQ(tail->GetStart(), ProjectBuilder::Seconds(5.75));
    // The shared transition belongs to the track that holds both items.
    EXPECT_EQ(Query<BE::ITrackItem>(tail)->GetTrack()->GetID(), track->GetID());

    // Saved again, the file is the same.
    const auto again = PathOf("again.sproj");
    ASSERT_EQ(opened->Save(again, false, {}, 1, 0), 0);
    EXPECT_EQ(Read(again), Read(path));
}

TEST_F(BackendFileTest, SaveInPlaceClearsDirtyACopyDoesNot) {
    ProjectBuilder b(PathOf("a.sproj"));
    b.Folder(u"F");
    // Set by hand, so the test does not depend on which edits mark a project as changed.
    b.Impl()->SetDirty(true);
    // The second argument tells the two ways of saving apart. With false a copy is written, and
    // the project keeps its path and its unsaved state.
    ASSERT_EQ(b.Project()->Save(PathOf("copy.sproj"), false, {}, 1, 0), 0);
    EXPECT_TRUE(b.Project()->IsDirty());
    EXPECT_EQ(b.Project()->GetPath(), PathOf("a.sproj"));
    // With true the project moves to the new path and counts as saved.
    ASSERT_EQ(b.Project()->Save(PathOf("b.sproj"), true, {}, 1, 0), 0);
    EXPECT_FALSE(b.Project()->IsDirty());
    EXPECT_EQ(b.Project()->GetPath(), PathOf("b.sproj"));
    EXPECT_TRUE(std::filesystem::exists(dir / "copy.sproj"));
}

TEST_F(BackendFileTest, AbortedOrFailedSaveKeepsTheOldFile) {
    const auto path = PathOf("keep.sproj");
    Write(path, "old");
    ProjectBuilder b(path);
    b.Impl()->SetDirty(true);
    auto progress = BE::testing::CreateRecordingProgress();
    // The progress asks for a stop at its first update, while the save is still under way.
    progress->SetStopAfter(1);
    EXPECT_EQ(b.Project()->Save(path, true, BE::model::Ref<BE::IProgress>(progress), 1, 0), qelcore::codes::kUserCancelled);
    EXPECT_EQ(Read(path), "old");
    EXPECT_TRUE(b.Project()->IsDirty());
    // Two steps were announced and one was reported. The phase is closed even though the save was
    // cancelled, so the progress is not left with an open phase.
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Start(1,2)", "Update(1)", "End()"}));
    qelcore::filesupport::testing::FailNextCommit();
    // The commit that puts the new file in place of the old one fails this time. The project stays
    // unsaved, so the user's changes still count as such.
    EXPECT_EQ(b.Project()->Save(path, true, {}, 1, 0), qelcore::codes::kGeneralFailure);
    EXPECT_EQ(Read(path), "old");
    EXPECT_TRUE(b.Project()->IsDirty());
    BE::testing::SetSaveResult(-7);
    // A result set from outside is passed on unchanged.
    EXPECT_EQ(b.Project()->Save(path, true, {}, 1, 0), -7);
    EXPECT_EQ(Read(path), "old");
    // keep.sproj alone is left in the directory after the three failed attempts.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary left";
}

TEST_F(BackendFileTest, APathHoldingANulIsRefused) {
    ProjectBuilder b(PathOf("a.sproj"));
    // The NUL sits in the middle of the name. Functions that take C strings would stop there and
    // write to \"a\" instead.
    EXPECT_EQ(b.Project()->Save(PathOf("a") + u'\0' + u"b.sproj", true, {}, 1, 0), qelcore::codes::kGeneralFailure);
    // The directory is empty: neither the full name nor the part before the NUL was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
}

TEST_F(BackendFileTest, BadFilesAnswerNegativeCodes) {
    struct Case {
        const char* name;
        std::string text;
        int32_t code;
    };
    const std::string good = [&] {
        ProjectBuilder b(PathOf("x"));
        return BE::model::ProjectToJSON(*b.Impl());
    }();
    std::string newer = good;
    // 12 is the length of the text being replaced, from the opening quote up to the digit.
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 2");
    std::string dangling = [&] {
        auto b = FullProject(PathOf("y"));
        auto text = BE::model::ProjectToJSON(*b.Impl());
        const auto pos = text.find("\"masterClip\": ");
        // Replaces the rest of the line from \"masterClip\" on. The comma is written again,
        // because the old one goes with the line and another member follows.
        return text.substr(0, pos) + "\"masterClip\": 999999999," + text.substr(text.find('\n', pos));
    }();
    // The newer version has a code of its own, apart from the general failure, so a caller can
    // tell it from a damaged file.
    const Case cases[] = {
        {"syntax", "{ not json", qelcore::codes::kGeneralFailure},
        {"other format", R"({"format": "other", "version": 1})", qelcore::codes::kGeneralFailure},
        {"missing members", R"({"format": "strandel-project", "version": 1})", qelcore::codes::kGeneralFailure},
        {"newer version", newer, qelcore::codes::kProjectFromNewerVersion},
        {"dangling master clip", dangling, qelcore::codes::kGeneralFailure},
    };
    for (const auto& c : cases) {
        const auto path = PathOf("bad.sproj");
        Write(path, c.text);
        InterfaceRef<BE::IProject> project;
        EXPECT_EQ(BE::GetBackend()->OpenProject(path, {}, project), c.code) << c.name;
        EXPECT_FALSE(project) << c.name;
    }
    InterfaceRef<BE::IProject> project;
    // For a missing file the test asks for no particular code, only for a negative one.
    EXPECT_LT(BE::GetBackend()->OpenProject(PathOf("missing.sproj"), {}, project), 0);
}

// A float the file held comes back as it was: a gain opens as the float nearest the file's text
// (strtof judges) and is saved in the shortest text that reads back as that float.
TEST_F(BackendFileTest, FloatsKeepTheTextTheFileHeld) {
    using nlohmann::json;
    const auto b = FullProject(PathOf("full.sproj"));
    // `inFile` is put into the project text letter by letter; `saved` is what a save of the opened
    // project must write for it.
    struct Case {
        const char* inFile;
        const char* saved;  // shortest text of strtof(inFile), worked out by hand
    };
    const Case cases[] = {
        {"1.4", "1.4"},
        {"0.1", "0.1"},
        {"0.33333334", "0.33333334"},
        // Just above the midpoint of 1 and the next float (1 + 2^-24 + 1.6e-19): read through a
        // double it becomes the midpoint and then rounds down to 1, though it is nearer 1 + 2^-23.
        {"1.00000005960464477550", "1.0000001"},
        {"3.4028235e38", "3.4028235e+38"},  // the largest float
        {"1e-45", "1e-45"},                 // the smallest subnormal
        {"-0.0", "-0.0"},
        {"2", "2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inFile);
        // The gain is first set to a marker string and then replaced in the text. Set as a JSON
        // number, it would be written out anew by the library, and the spelling under test would
        // be gone.
        std::string text = Edited(b, [](json& d) {
            d["sequences"][1]["groups"][0]["tracks"][0]["items"][0]["childClip"]["clip"]["gain"] = "@gain@";
        });
        // 8 is the length of the marker with its two quotes, so the number ends up in the file
        // without quotes.
        text.replace(text.find("\"@gain@\""), 8, c.inFile);
        const auto path = PathOf("gain.sproj");
        Write(path, text);
        const auto gainOf = [](const BE::model::ProjectImpl& project) {
            return project.Sequences()[1]->groups[0]->tracks[0]->items[0]->childClip->clip->gain;
        };
        std::shared_ptr<BE::model::ProjectImpl> opened;
        std::string error;
        ASSERT_EQ(BE::model::LoadProjectFile(path, opened, &error), 0) << error;
        // Compares the bits, because 0.0 and -0.0 are equal as floats and a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(gainOf(*opened)), std::bit_cast<uint32_t>(std::strtof(c.inFile, nullptr)));
        ASSERT_EQ(BE::model::SaveProjectFile(*opened, path, {}, &error), 0) << error;
        // The search includes the comma and the line end, so a longer text that merely starts the
        // same way does not match.
        EXPECT_NE(Read(path).find("\"gain\": " + std::string(c.saved) + ",\n"), std::string::npos);
        std::shared_ptr<BE::model::ProjectImpl> again;
        ASSERT_EQ(BE::model::LoadProjectFile(path, again, &error), 0) << error;
        // A second round trip through the saved text must not shift the value either.
        EXPECT_EQ(std::bit_cast<uint32_t>(gainOf(*again)), std::bit_cast<uint32_t>(gainOf(*opened)));
    }

    // Awkward floats set by edits survive a save and an open bit for bit, as gains and as
    // float properties.
    const float awkward[] = {1.4f, 0.1f, 1.0f / 3, std::nextafter(1.0f, 2.0f), std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min(), 3e-39f, std::numeric_limits<float>::max(),
                             -0.0f, 16777215.0f, 1e-7f, 123456.79f, 7.038531e-26f};
    // The same project is used for all the values; gain and property are overwritten in each
    // round.
    for (const float value : awkward) {
        SCOPED_TRACE(value);
        b.Impl()->Sequences()[1]->groups[0]->tracks[0]->items[0]->childClip->clip->gain = value;
        // The last value stays in the project after the loop, and the check at the end of the test
        // looks for its text.
        Query<BE::IProperties>(b.Project())->Write(BE::IProperties::Key("T.Float"), BE::SerializeableValue<float>(value), true);
        const auto path = PathOf("awkward.sproj");
        std::string error;
        ASSERT_EQ(BE::model::SaveProjectFile(*b.Impl(), path, {}, &error), 0) << error;
        std::shared_ptr<BE::model::ProjectImpl> opened;
        ASSERT_EQ(BE::model::LoadProjectFile(path, opened, &error), 0) << error;
        EXPECT_EQ(std::bit_cast<uint32_t>(opened->Sequences()[1]->groups[0]->tracks[0]->items[0]->childClip->clip->gain),
                  std::bit_cast<uint32_t>(value));
        BE::SerializeableValue<float> property(0.0f);
        ASSERT_TRUE(opened->Properties().Read(BE::IProperties::Key("T.Float"), property));
        EXPECT_EQ(std::bit_cast<uint32_t>(property.GetValue()), std::bit_cast<uint32_t>(value));
    }
    // A float property is written in its shortest text too.
    EXPECT_NE(BE::model::ProjectToJSON(*b.Impl()).find("\"value\": \"7.038531e-26\""), std::string::npos);
}

TEST_F(BackendFileTest, RefusedFilesSayWhyAndLoadNothing) {
    using nlohmann::json;
    // Kept for the whole test: the edited texts all come from this project, so node IDs read from
    // one of them hold for the others.
    const auto b = FullProject(PathOf("full.sproj"));
    // Paths into FullProject: the root's first folder ("Music") holds a file item; master clip 2
    // ("A") holds a video and an audio clip; sequence 1 ("Main") has audio items.
    auto music = [](json& d) -> json& { return d["root"]["items"][0]; };
    auto audioItem = [](json& d) -> json& { return d["sequences"][1]["groups"][0]["tracks"][0]["items"][0]; };
    // The first media made offline, with a video and an audio stream.
    auto offline = [](json& d) -> json& {
        // One stream of each sort, so the cases have a video and an audio entry to damage.
        BE::MediaFactory::OfflineMediaInfo info;
        info.videoStreams.emplace_back();
        info.audioStreams.emplace_back().layout = qelmediatypes::CreateStereoChannelLayout();
        // Puts good offline media into the document and returns a reference to them, so that a
        // case can go on and spoil a single number.
        return d["media"][0]["offline"] = BE::model::OfflineMediaToJSON(info);
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string tooDeepText = BE::model::ProjectToJSON(*b.Impl());
    // The nesting is put in as text, which spares the test from writing out a JSON tree of 100000
    // levels. 18 is the length of the member with the value 3 that FullProject set.
    tooDeepText.replace(tooDeepText.find("\"postLoadSteps\": 3"), 18, "\"postLoadSteps\": " + deep);
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // part of the error text
    };
    // Times stay within 2^62 ticks of 0 and items end where or after they start: their sums and
    // differences cannot overflow. The errors name the node by its id in the file.
    json doc = json::parse(BE::model::ProjectToJSON(*b.Impl()));
    // The messages name nodes by ID, and IDs differ from run to run, so they are read from the
    // document.
    const std::string itemId = audioItem(doc)["id"].dump();
    const std::string leadingId = doc["sequences"][1]["groups"][0]["tracks"][0]["items"][1]["leading"]["id"].dump();
    const std::string markerId = doc["sequences"][1]["markers"][0]["id"].dump();
    const std::string clipId = doc["masterClips"][2]["clips"][0]["id"].dump();
    // A time is allowed if it lies strictly between -2^62 and 2^62, so 2^62 itself is refused. The
    // widest difference of two allowed times is 2^63 - 2, which still fits into an int64. The
    // unset value lies outside the range and is refused for item and clip times; a frame rate may
    // have it, but not INT64_MAX - 1.
    const Case cases[] = {
        {"item start INT64_MIN", Edited(b, [&](json& d) { audioItem(d)["start"] = INT64_MIN; }),
         "track item " + itemId + ": \"start\" lies 2^62 ticks or more from 0 (-9223372036854775808)"},
        {"item end at 2^62", Edited(b, [&](json& d) { audioItem(d)["end"] = 1ll << 62; }),
         "track item " + itemId + ": \"end\" lies 2^62 ticks or more from 0"},
        {"item end unset", Edited(b, [&](json& d) { audioItem(d)["end"] = INT64_MAX; }),
         "track item " + itemId + ": \"end\" lies 2^62 ticks or more from 0"},
        {"item end before its start", Edited(b, [&](json& d) { audioItem(d)["end"] = audioItem(d)["start"].get<int64_t>() - 1; }),
         "track item " + itemId + " ends before it starts"},
        {"transition end before its start",
         Edited(b, [](json& d) { d["sequences"][1]["groups"][0]["tracks"][0]["items"][1]["leading"]["start"] = 1ll << 40; }),
         "transition " + leadingId + " ends before it starts"},
        {"marker start below -2^62", Edited(b, [](json& d) { d["sequences"][1]["markers"][0]["start"] = -(1ll << 62) - 5; }),
         "marker " + markerId + ": \"start\" lies 2^62 ticks or more from 0"},
        {"clip in point unset", Edited(b, [](json& d) { d["masterClips"][2]["clips"][0]["in"] = INT64_MAX; }),
         "clip " + clipId + ": \"in\" lies 2^62 ticks or more from 0"},
        {"frame rate past 2^62", Edited(b, [](json& d) { d["settings"]["frameRate"] = INT64_MAX - 1; }),
         "the project settings: \"frameRate\" lies 2^62 ticks or more from 0"},
        {"keyframe time past 2^62", Edited(b, [](json& d) {
             // Parameter 0 is the bypass, to which FullProject gives no keys. Indexing a JSON
             // array past its end creates the entry, so the case needs no existing key.
             d["sequences"][1]["groups"][0]["tracks"][0]["items"][1]["components"][0]["params"][0]["keyframes"][0]["time"] = INT64_MIN;
         }),
         "\"time\" lies 2^62 ticks or more from 0"},
        {"id 1e300", Edited(b, [&](json& d) { music(d)["id"] = 1e300; }), "\"id\" is not an integer"},
        {"id 1.5", Edited(b, [&](json& d) { music(d)["id"] = 1.5; }), "\"id\" is not an integer"},
        {"id -5", Edited(b, [&](json& d) { music(d)["id"] = -5; }), "\"id\" is out of range"},
        {"id near 2^64", Edited(b, [&](json& d) { music(d)["id"] = UINT64_MAX - 1; }), "out of range"},
        {"id 0", Edited(b, [&](json& d) { music(d)["id"] = 0; }), "node id 0 is out of range"},
        {"channels past 32 bits", Edited(b, [](json& d) { d["masterClips"][2]["clips"][0]["channels"] = 1ull << 32; }),
         "\"channels\" is out of range"},
        {"gain past float", Edited(b, [&](json& d) { audioItem(d)["childClip"]["clip"]["gain"] = 1e300; }),
         "\"gain\" is out of range"},
        {"ticks past 64 bits", Edited(b, [&](json& d) { audioItem(d)["start"] = UINT64_MAX; }), "\"start\" is out of range"},
        {"keyframe time 1.5", Edited(b, [](json& d) {
             // Parameter 1 has a key already, and only its time is changed.
             d["sequences"][1]["groups"][0]["tracks"][0]["items"][1]["components"][0]["params"][1]["keyframes"][0]["time"] = 1.5;
         }),
         "\"time\" is not an integer"},
        // Offline media keep their numbers checked too: a number beyond its field is refused, not cast.
        {"offline last time 9.2e20", Edited(b, [&](json& d) { offline(d)["video"][0]["lastTime"] = 9.2e20; }),
         "\"lastTime\" is not an integer"},
        {"offline duration past 64 bits", Edited(b, [&](json& d) { offline(d)["duration"] = UINT64_MAX; }),
         "\"duration\" is out of range"},
        {"offline four-character code past 32 bits", Edited(b, [&](json& d) { offline(d)["video"][0]["fourCC"] = 1ull << 32; }),
         "\"fourCC\" is out of range"},
        {"offline frame rectangle 0.5", Edited(b, [&](json& d) { offline(d)["video"][0]["frameRect"][2] = 0.5; }),
         "\"frameRect\" is not an integer"},
        {"offline channel label -1", Edited(b, [&](json& d) { offline(d)["audio"][0]["layout"][0] = -1; }),
         "\"layout\" is out of range"},
        {"unknown property type", Edited(b, [](json& d) { d["properties"]["T.Int"]["type"] = 99; }),
         "property \"T.Int\" of node"},
        {"property value not of its type", Edited(b, [](json& d) { d["properties"]["T.Int"]["value"] = "x"; }),
         "property \"T.Int\" of node"},
        {"items below a file item", Edited(b, [&](json& d) { music(d)["items"][0]["items"] = json::array(); }),
         "has items but is no folder"},
        {"path of a folder", Edited(b, [&](json& d) { music(d)["path"] = "/media/x.wav"; }), "has a path but is no file item"},
        {"root of another type", Edited(b, [](json& d) { d["root"]["type"] = BE::kProjectItemType_Bin; }),
         "root item is not of the root type"},
        {"two clips of one media type", Edited(b, [](json& d) { d["masterClips"][2]["clips"][1]["mediaType"] = 1; }),
         "holds two clips of media type 1"},
        {"duplicate node id", Edited(b, [&](json& d) { d["root"]["items"][1]["id"] = music(d)["id"]; }), "is used twice"},
        {"duplicate chain id", Edited(b, [&](json& d) { audioItem(d)["chainId"] = audioItem(d)["id"]; }), "is used twice"},
        {"dangling master clip of a track item",
         Edited(b, [&](json& d) { audioItem(d)["childClip"]["masterClip"] = 999999999; }),
         "refers to master clip 999999999, which the file does not hold"},
        {"shared transition the track does not hold",
         Edited(b, [&](json& d) { audioItem(d)["leading"] = {{"sharedId", 999999999}}; }),
         "a shared leading transition the track does not hold"},
        {"text nested too deep", tooDeepText, "nested deeper than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = PathOf("refused.sproj");
        // The cases share one file name, so after the loop the file holds the text of the last
        // case, the one nested too deep.
        Write(path, c.text);
        std::shared_ptr<BE::model::ProjectImpl> project;
        std::string error;
        EXPECT_EQ(BE::model::LoadProjectFile(path, project, &error), qelcore::codes::kGeneralFailure);
        EXPECT_FALSE(project);
        // Looks for a part of the message, so the wording around it may change.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Frame rates may be unset.
    {
        const auto path = PathOf("unset.sproj");
        Write(path, Edited(b, [](json& d) {
            // Four different places that hold a frame rate, each set to the unset value. They are
            // exempt from the limit of 2^62 that other times have to keep.
            d["settings"]["frameRate"] = INT64_MAX;
            d["sequences"][1]["videoRate"] = INT64_MAX;
            d["sequences"][1]["groups"][0]["frameRate"] = INT64_MAX;
            d["masterClips"][2]["clips"][0]["frameRate"] = INT64_MAX;
        }));
        std::shared_ptr<BE::model::ProjectImpl> project;
        std::string error;
        ASSERT_EQ(BE::model::LoadProjectFile(path, project, &error), 0) << error;
        EXPECT_TRUE(project->Sequences()[1]->groups[0]->frameRate.IsUnset());
    }
    // The refused ids never reached the counter.
    EXPECT_LT(Query<BE::INode>(BE::ProjectItemFactory::CreateBinProjectItem(u"new"))->GetNodeID(), BE::model::kMaxNodeID);

    // The back end logs why.
    qelcore::logging::testing::ClearLog();
    InterfaceRef<BE::IProject> project;
    // Opens what the loop left behind, the text nested too deep. Another case at the end of the
    // table would change the message expected below.
    EXPECT_EQ(BE::GetBackend()->OpenProject(PathOf("refused.sproj"), {}, project), qelcore::codes::kGeneralFailure);
    const auto log = qelcore::logging::testing::GetLog();
    // One refusal gives one entry, and since OpenProject returns just a code, the log is where the
    // reason can be found.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].place, "BE::IBackend::OpenProject");
    EXPECT_NE(log[0].text.find("nested deeper than"), std::string::npos) << log[0].text;
}

// What an open would refuse is not saved: the old file stays and the error names the node.
TEST_F(BackendFileTest, TimesAnOpenRefusesAreNotSaved) {
    const auto path = PathOf("times.sproj");
    Write(path, "old");
    // Builds the project in memory and does not touch the file, so \"old\" is still there for the
    // comparisons.
    auto b = FullProject(path);
    auto item = b.Impl()->Sequences()[1]->groups[0]->tracks[0]->items[1];
    // The message must name the item by the ID it has in this run.
    const std::string name = "track item " + std::to_string(item->GetNodeID());
    struct Case {
        qelmediatypes::TickTime start, end;
        std::string error;
    };
    // The same rules as for opening: both times within the limit, and no end before its start. In
    // the third case 2 seconds comes before 1 second.
    const Case cases[] = {
        {qelmediatypes::TickTime(INT64_MIN), ProjectBuilder::Seconds(1), name + ": \"start\" lies 2^62 ticks or more from 0"},
        {ProjectBuilder::Seconds(1), qelmediatypes::kTime_Unset, name + ": \"end\" lies 2^62 ticks or more from 0"},
        {ProjectBuilder::Seconds(2), ProjectBuilder::Seconds(1), name + " ends before it starts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Both times are set in each round, so nothing of the previous case is left to cause the
        // refusal.
        item->start = c.start;
        item->end = c.end;
        std::string error;
        EXPECT_EQ(BE::model::SaveProjectFile(*b.Impl(), path, {}, &error), qelcore::codes::kGeneralFailure);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(Read(path), "old");
    }
}

/// A chain of `depth` folders below the root of `builder`'s project; answers the deepest.
std::shared_ptr<BE::model::ProjectItemImpl> NestFolders(const ProjectBuilder& builder, size_t depth) {
    // Starts at the root and steps down with each new folder. A depth of 0 adds nothing and
    // returns the root itself.
    auto parent = builder.Impl()->GetRoot();
    for (size_t level = 0; level < depth; ++level) {
        auto folder = qelcore::classref::MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Bin, u"F");
        parent->InsertChild(folder);
        parent = folder;
    }
    return parent;
}

TEST_F(BackendFileTest, FolderDepthIsLimitedAndCostsTheSameAtEveryLevel) {
    const size_t limit = BE::model::kMaxItemDepth;
    const auto path = PathOf("deep.sproj");
    std::string text;
    {
        ProjectBuilder b(path);
        // Exactly at the limit, which is still allowed for both the save and the open below.
        NestFolders(b, limit);
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
        text = Read(path);
    }
    std::shared_ptr<BE::model::ProjectImpl> opened;
    std::string error;
    ASSERT_EQ(BE::model::LoadProjectFile(path, opened, &error), 0) << error;
    EXPECT_EQ(BE::model::ProjectToJSON(*opened), text);

    // One level more is refused on save (the old file stays) and on open.
    auto deepest = opened->GetRoot();
    while (!deepest->Children().empty()) deepest = deepest->Children()[0];
    // The loop above has gone down to the innermost folder, so this one sits a level below the
    // limit.
    deepest->InsertChild(qelcore::classref::MakeObject<BE::model::ProjectItemImpl>(BE::kProjectItemType_Bin, u"F"));
    error.clear();
    EXPECT_EQ(BE::model::SaveProjectFile(*opened, path, {}, &error), qelcore::codes::kGeneralFailure);
    EXPECT_NE(error.find("nested deeper than 1000 levels"), std::string::npos) << error;
    EXPECT_EQ(Read(path), text);
    auto doc = nlohmann::json::parse(text);
    auto* item = &doc["root"];
    // Steps down once per allowed level, so `item` ends at the innermost folder. The item added
    // there is the first one too deep.
    for (size_t level = 0; level < limit; ++level) item = &(*item)["items"][0];
    (*item)["items"] = {{{"id", 1u << 30}, {"name", "F"}, {"properties", nlohmann::json::object()}, {"type", 2}}};
    Write(path, doc.dump());
    opened.reset();
    EXPECT_EQ(BE::model::LoadProjectFile(path, opened, &error), qelcore::codes::kGeneralFailure);
    EXPECT_NE(error.find("nested deeper than 1000 levels"), std::string::npos) << error;

    // Past the first levels each folder adds the same bytes: the text grows with the depth,
    // not with its square.
    auto sizeAt = [](size_t depth) {
        // Builds a project with nothing but the chain of folders, so differences in size come from
        // the depth alone.
        ProjectBuilder b;
        NestFolders(b, depth);
        return BE::model::ProjectToJSON(*b.Impl()).size();
    };
    // The last allowed level adds as many bytes as level 101 does. If each level were indented
    // further than the one above it, the deeper one would add more.
    EXPECT_EQ(sizeAt(limit) - sizeAt(limit - 1), sizeAt(101) - sizeAt(100));

    // Far deeper trees in memory are refused on save and let go without running out of stack.
    ProjectBuilder b(path);
    // A hundred times the limit. Inserting works, because the limit is checked when the project is
    // saved or opened.
    NestFolders(b, 100000);
    EXPECT_EQ(b.Project()->Save(PathOf("deeper.sproj"), true, {}, 1, 0), qelcore::codes::kGeneralFailure);
    // There was no file of this name before, and the refused save must not leave one.
    EXPECT_FALSE(std::filesystem::exists(dir / "deeper.sproj"));
}

TEST_F(BackendFileTest, TrackItemsLoadInTimeOrderKeepingTheFileOrderOfEqualStarts) {
    ProjectBuilder b(PathOf("order.sproj"));
    // \"A\" and \"B\" both start at 0, and \"C\" starts at 5 seconds.
    b.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 1}, {u"B", 0, 2}, {u"C", 5, 6}});
    const auto path = PathOf("order.sproj");
    Write(path, Edited(b, [](nlohmann::json& d) {
        auto& items = d["sequences"][0]["groups"][0]["tracks"][0]["items"];
        std::swap(items[0], items[2]);  // C, B, A
    }));
    std::shared_ptr<BE::model::ProjectImpl> opened;
    ASSERT_EQ(BE::model::LoadProjectFile(path, opened), 0);
    std::u16string names;
    for (const auto& item : opened->Sequences()[0]->FindGroup(BE::kMediaType_Audio)->tracks[0]->items)
        names += item->childClip->name;
    // The file lists C, B, A. Sorting by start moves C to the end, while B and A have the same
    // start and keep the order of the file, which gives BAC.
    EXPECT_EQ(names, u"BAC");
}

TEST_F(BackendFileTest, AFileOpenTwiceGetsFreshNodeIdsAndStationsButKeepsItsGuid) {
    const auto path = PathOf("twice.sproj");
    // The builder is a temporary and gone after this line, so the IDs in the file are free when
    // the first open asks for them.
    FullProject(path).Project()->Save(path, true, {}, 1, 0);
    InterfaceRef<BE::IProject> first, second;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, first), 0);
    // Now the first copy holds the file's IDs, so this one cannot have them as well.
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, second), 0);
    EXPECT_EQ(first->GetGUID(), second->GetGUID());

    auto ids = [](const InterfaceRef<BE::IProject>& project) {
        std::set<uint64_t> found;
        const auto doc = nlohmann::json::parse(BE::model::ProjectToJSON(*BE::model::ImplOf<BE::model::ProjectImpl>(project)));
        // Walks the document with a list of its own instead of recursion, and collects the \"id\"
        // members of its objects.
        std::vector<const nlohmann::json*> pending{&doc};
        while (!pending.empty()) {
            const auto* node = pending.back();
            pending.pop_back();
            if (node->is_object() && node->contains("id")) found.insert(node->at("id").get<uint64_t>());
            if (node->is_structured())
                for (const auto& child : *node) pending.push_back(&child);
        }
        return found;
    };
    const auto a = ids(first), b = ids(second);
    // Equal counts show that no node was lost or merged when the IDs were replaced.
    EXPECT_EQ(a.size(), b.size());
    std::vector<uint64_t> shared;
    // Needs both ranges sorted, which a std::set guarantees.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
    EXPECT_TRUE(shared.empty());
    EXPECT_NE(Query<BE::INotification>(first->GetRootItem())->GetStation(),
              Query<BE::INotification>(second->GetRootItem())->GetStation());

    // The second copy's references were resolved to its own objects.
    auto impl = BE::model::ImplOf<BE::model::ProjectImpl>(second);
    const auto& clips = impl->MasterClips();
    auto item = impl->Sequences()[1]->FindGroup(BE::kMediaType_Audio)->tracks[0]->items[0];
    // The file names the master clip by an ID that this copy had to replace. The item must still
    // lead to a clip in its own project's list, not to the first copy's clip.
    EXPECT_NE(std::find(clips.begin(), clips.end(), item->childClip->masterClip), clips.end());
}

// An id stays taken while any node holds it, however many do (a damaged graph, a test).
TEST(BackendNodeIds, AnIdHeldByManyNodesIsTakenUntilTheLastGoes) {
    using BE::model::TransitionItemImpl;
    // An ID 2^20 above a newly given one, so the few hundred nodes made in this test do not reach
    // it by normal counting.
    const uint64_t id = qelcore::classref::MakeObject<TransitionItemImpl>()->GetNodeID() + (1u << 20);
    std::vector<std::shared_ptr<TransitionItemImpl>> holders(300);
    for (auto& holder : holders) {
        holder = qelcore::classref::MakeObject<TransitionItemImpl>();
        // Puts 300 nodes on one ID, each of which gives up the ID it was made with.
        holder->SetNodeID(id);
    }
    // Tries to claim the ID for a new node. The probe goes away with the call, so it does not
    // become a holder itself.
    const auto claimable = [&] {
        auto probe = qelcore::classref::MakeObject<TransitionItemImpl>();
        return BE::model::ClaimNodeIDs({{probe.get(), id}});
    };
    while (!holders.empty()) {
        // Asks at the start, around 256 and before the last holder goes. A count kept in 8 bits
        // would be back at 0 with 256 holders, and the ID would seem to be free.
        if (holders.size() == 300 || holders.size() == 256 || holders.size() == 255 || holders.size() == 1) {
            EXPECT_FALSE(claimable()) << holders.size() << " holders";
        }
        // Removed after the check, so the question at 1 is asked while the last holder is still
        // alive.
        holders.pop_back();
    }
    EXPECT_TRUE(claimable());
}

TEST_F(BackendFileTest, OpenControls) {
    const auto path = PathOf("p.sproj");
    ProjectBuilder(path).Project()->Save(path, true, {}, 1, 0);
    InterfaceRef<BE::IProject> project;

    BE::testing::SetOpenSucceedsWithoutProject(true);
    // The open reports success and yet gives no project, so a caller has to check the reference as
    // well as the code.
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, {}, project), 0);
    EXPECT_FALSE(project);
    // The controls stay in force until they are reset, so this comes before the next one is tried.
    BE::testing::ResetProjectLoadControls();

    BE::testing::SetOpenThrows(true);
    // The exception passes through OpenProject to the caller and is not turned into a code.
    EXPECT_THROW(BE::GetBackend()->OpenProject(path, {}, project), std::runtime_error);
    BE::testing::ResetProjectLoadControls();

    BE::testing::SetOpenProgressSteps(4);
    auto progress = BE::testing::CreateRecordingProgress();
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, BE::model::Ref<BE::IProgress>(progress), project), 0);
    EXPECT_TRUE(project);
    // Four steps give quarters. The second 1.0 comes from closing the phase, which reports once
    // more.
    EXPECT_EQ(progress->GetFractions(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));

    // Emptied, so that the check after the cancelled open cannot see the project of the one
    // before.
    project.Reset();
    auto stopping = BE::testing::CreateRecordingProgress();
    // The four steps set above still apply, so the stop comes halfway through the open.
    stopping->SetStopAfter(2);
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, BE::model::Ref<BE::IProgress>(stopping), project),
              qelcore::codes::kUserCancelled);
    EXPECT_FALSE(project);
    EXPECT_EQ(BE::testing::GetLastOpenPath(), path);

    // From here on there is no back end to open anything with, so this has to be the last step.
    BE::testing::SetBackendMissing(true);
    EXPECT_FALSE(BE::GetBackend());
}

TEST(BackendProperties, TypedValuesReadOnlyKeysAndMismatch) {
    ProjectBuilder b;
    auto props = Query<BE::IProperties>(b.Project());
    const BE::IProperties::Key key("P.Value");
    BE::SerializeableValue<int32_t> value(5);
    EXPECT_FALSE(props->Read(key, value));
    EXPECT_EQ(value.GetValue(), 5) << "untouched when absent";

    // 2^40 is too large for an int32, so reading it as one below could not give the right number.
    EXPECT_EQ(props->Write(key, BE::SerializeableValue<int64_t>(1LL << 40), false), 0);
    EXPECT_FALSE(BE::testing::GetLastWriteFlag(props, "P.Value"));
    // The write marks the project as changed even though its flag is false.
    EXPECT_TRUE(b.Project()->IsDirty());
    // A value of another type is an error and is not converted, unlike an absent key, which just
    // gives false.
    EXPECT_THROW(props->Read(key, value), BE::exSerializeableTypeMismatch);
    BE::SerializeableValue<qelmediatypes::TickTime> time;
    ASSERT_TRUE(props->Read(key, time)) << "int64 and TickTime share code 7";
    EXPECT_EQ(time.GetValue().GetTicks(), 1LL << 40);

    BE::testing::SetPropertyReadOnly(props, "P.Value", true);
    EXPECT_TRUE(props->IsReadOnly(key));
    // A read-only key refuses both writing and removing, each in its own way: a negative code here
    // and false below. The old value stays readable.
    EXPECT_LT(props->Write(key, BE::SerializeableValue<int64_t>(1), true), 0);
    EXPECT_FALSE(props->Remove(key));
    ASSERT_TRUE(props->Read(key, time));
    EXPECT_EQ(time.GetValue().GetTicks(), 1LL << 40);

    // Caught by hand instead of with EXPECT_THROW, because the text and the code of the exception
    // are checked as well.
    try {
        BE::SerializeableValue<bool>().Assign(BE::SerializeableValue<std::string>("x"));
        FAIL();
    } catch (const BE::exSerializeableTypeMismatch& e) {
        EXPECT_STREQ(e.what(), "SerializeableTypeMismatch");
        // The constant is too large for an int32; the cast turns it into the negative number that
        // GetCode returns.
        EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xF865001Eu));
    }
    EXPECT_EQ(BE::SerializeableValue<uint32_t>(7).ToString(), "7");
    EXPECT_EQ(BE::SerializeableValue<bool>(false).ToString(), "false");
}

TEST(BackendProgress, NestedPhasesGiveOneMonotoneFraction) {
    // A phase is started with the number of its parent's steps it covers and the number of its own
    // steps. The second one covers 1 of 2, which is the range from 0 to 0.5, so its step 2 of 4
    // lies at 0.25. A step beyond the total counts as the last one, and the fraction reported does
    // not fall.
    auto p = BE::testing::CreateRecordingProgress();
    p->StartProgress(1, 2);   // whole range, two steps
    p->StartProgress(1, 4);   // first half
    p->UpdateProgress(2);     // 0.25
    p->UpdateProgress(1);     // never back
    p->UpdateProgress(9);     // clamped: 0.5
    p->EndProgress();         // parent at 1 of 2: 0.5
    // The parent stands at 1 of 2, so 1 step is left and the span of 5 is cut to that.
    p->StartProgress(5, 0);   // the rest (span clamped), total 0 counts as 1
    p->EndProgress();         // 1.0
    p->EndProgress();
    p->EndProgress();         // nothing open: ignored
    // Six values: one for each of the three updates and one for each of the three phases closed.
    // Starting a phase reports nothing, and neither does the surplus EndProgress.
    EXPECT_EQ(p->GetFractions(), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(p->GetDepth(), 0u);
}

}  // namespace

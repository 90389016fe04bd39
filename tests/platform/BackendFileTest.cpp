#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "be/ProjectLoad.h"
#include "be/Properties.h"
#include "be/model/ProjectFile.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/SafeSave.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

class BackendFileTest : public ::testing::Test {
protected:
    std::u16string PathOf(const char* name) const { return temp.WidePath(name); }
    static std::string Read(const std::u16string& path) {
        std::ifstream in(qelcore::string::UTF16to8(path));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::u16string& path, const std::string& text) {
        std::ofstream(qelcore::string::UTF16to8(path)) << text;
    }

    tbs::testsupport::TempDir temp;
    const std::filesystem::path& dir = temp.Path();
};

/// A project with every kind of object, properties of each type code and a load log.
ProjectBuilder FullProject(const std::u16string& path) {
    ProjectBuilder b(path);
    auto folder = b.Folder(u"Music");
    b.FileItem(u"a.wav", u"/media/ä.wav", folder);
    b.Folder(u"Empty", folder);
    b.Sequence(u"Nested").AudioTrack(u"N1", {{u"C", 0, 4}}).InProjectTree();
    auto seq = b.Sequence(u"Main")
                   .AudioTrack(u"A1", {{u"A", 0, 10}, {u"B", 12, 20, 1.5}}, qelmediatypes::CreateMonoChannelLayout())
                   .VideoTrack(u"V1", {{u"A", 0, 10}})
                   .Marker(u"Intro", 1, 2, u"first");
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
    auto param = qelcore::classref::MakeObject<BE::model::ComponentParamImpl>();
    param->floatValue = 0.5f;
    MF::Keyframe<float> key;
    key.time = ProjectBuilder::Seconds(1);
    key.value = 0.25f;
    key.interpolation = 1;
    param->floatKeys = {key};
    component->params.push_back(param);
    item->chain->components.push_back(component);

    auto props = Query<BE::IProperties>(b.Project());
    props->Write(BE::IProperties::Key("T.Int"), BE::SerializeableValue<int32_t>(-3), true);
    props->Write(BE::IProperties::Key("T.UInt"), BE::SerializeableValue<uint32_t>(4000000000u), true);
    props->Write(BE::IProperties::Key("T.Time"), BE::SerializeableValue<qelmediatypes::TickTime>(qelmediatypes::kTime_Unset), true);
    props->Write(BE::IProperties::Key("T.Text"), BE::SerializeableValue<std::string>("h\xC3\xA9"), true);
    props->Write(BE::IProperties::Key("T.Bool"), BE::SerializeableValue<bool>(true), true);
    Query<BE::IProperties>(folder)->Write(BE::IProperties::Key("T.Float"), BE::SerializeableValue<float>(0.1f), true);
    BE::ProjectLog log;
    log.AddEntry(0, BE::ProjectLoadLogEntry(0x200C015F, qelcore::utility::ImmutableString("Fade"),
                                            {ProjectBuilder::Seconds(1), ProjectBuilder::Seconds(2), 3, "Main", "B"}));
    log.AddEntry(1, BE::ProjectLoadLogEntry(0x200C0161, {}));
    b.Impl()->LoadLog().push_back(log);
    b.Impl()->SetPostLoadStepCount(3);
    return b;
}

TEST_F(BackendFileTest, SavedProjectOpensAgainUnchanged) {
    const auto path = PathOf("full.sproj");
    auto builder = FullProject(path);
    const std::string before = BE::model::ProjectToJSON(*builder.Impl());
    ASSERT_EQ(builder.Project()->Save(path, true, {}, 1, 0), 0);
    EXPECT_EQ(Read(path), before);

    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    ASSERT_TRUE(opened);
    auto impl = BE::model::ImplOf<BE::model::ProjectImpl>(opened);
    EXPECT_EQ(BE::model::ProjectToJSON(*impl), before);
    EXPECT_FALSE(opened->IsDirty());
    EXPECT_EQ(opened->GetGUID(), builder.Project()->GetGUID());

    // Spot checks through the interfaces.
    ASSERT_EQ(opened->GetSequences().size(), 2u);
    auto main = opened->GetSequences()[1];
    auto audio = main->GetAudioTrackGroup();
    auto item = Query<BE::IClipTrack>(audio->GetTrack(0))->GetTrackItems()[1];
    EXPECT_EQ(item->GetStart(), ProjectBuilder::Seconds(12));
    auto clip = Query<BE::IClipTrackItem>(item)->GetChildClip()->GetClip();
    EXPECT_EQ(clip->GetInPoint(), ProjectBuilder::Seconds(1.5));
    EXPECT_EQ(Query<BE::IAudioClip>(clip)->GetGain(), 0.25f);
    auto media = Query<BE::IMediaContent>(clip->GetContent())->GetMedia();
    EXPECT_EQ(media->GetPath(), u"/media/B.wav");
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
    auto param = chain->GetComponentAt(0)->GetParamAt(0);
    MF::Keyframe<float> staticValue;
    ASSERT_TRUE(param->GetStaticValue(staticValue));
    EXPECT_EQ(staticValue.value, 0.5f);
    MF::KeyframeRange<float> keys;
    ASSERT_TRUE(param->GetKeyframes(qelmediatypes::TickTime(0), ProjectBuilder::Seconds(2), keys));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.Keys()[0].time, ProjectBuilder::Seconds(1));
    EXPECT_EQ(keys.Keys()[0].value, 0.25f);
    EXPECT_EQ(keys.Keys()[0].interpolation, 1u);
    auto markers = Query<BE::IMarkerOwner>(main)->GetMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetName(), u"Intro");
    EXPECT_EQ(markers[0]->GetComment(), u"first");
    EXPECT_EQ(markers[0]->GetStart(), ProjectBuilder::Seconds(1));
    auto music = Query<BE::IProjectItemContainer>(opened->GetRootItem())->GetItems().at(0);
    EXPECT_EQ(music->GetName(), u"Music");
    BE::SerializeableValue<float> fraction(0.0f);
    EXPECT_TRUE(Query<BE::IProperties>(music)->Read(BE::IProperties::Key("T.Float"), fraction));
    EXPECT_EQ(fraction.GetValue(), 0.1f);
    auto file = Query<BE::IProjectItemContainer>(music)->GetItems().at(0);
    EXPECT_EQ(Query<BE::IFileProjectItem>(file)->GetPath(), u"/media/ä.wav");
    // New objects get ids above every id read.
    auto fresh = BE::ProjectItemFactory::CreateBinProjectItem(u"new");
    EXPECT_GT(Query<BE::INode>(fresh)->GetNodeID(), Query<BE::INode>(item)->GetNodeID());
}

TEST_F(BackendFileTest, SaveInPlaceClearsDirtyACopyDoesNot) {
    ProjectBuilder b(PathOf("a.sproj"));
    b.Folder(u"F");
    b.Impl()->SetDirty(true);
    ASSERT_EQ(b.Project()->Save(PathOf("copy.sproj"), false, {}, 1, 0), 0);
    EXPECT_TRUE(b.Project()->IsDirty());
    EXPECT_EQ(b.Project()->GetPath(), PathOf("a.sproj"));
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
    progress->SetStopAfter(1);
    EXPECT_EQ(b.Project()->Save(path, true, BE::model::Ref<BE::IProgress>(progress), 1, 0), qelcore::codes::kUserCancelled);
    EXPECT_EQ(Read(path), "old");
    EXPECT_TRUE(b.Project()->IsDirty());
    EXPECT_EQ(progress->GetCalls(), (std::vector<std::string>{"Start(1,2)", "Update(1)", "End()"}));
    qelcore::filesupport::testing::FailNextCommit();
    EXPECT_EQ(b.Project()->Save(path, true, {}, 1, 0), qelcore::codes::kGeneralFailure);
    EXPECT_EQ(Read(path), "old");
    EXPECT_TRUE(b.Project()->IsDirty());
    BE::testing::SetSaveResult(-7);
    EXPECT_EQ(b.Project()->Save(path, true, {}, 1, 0), -7);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary left";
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
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 2");
    std::string dangling = [&] {
        auto b = FullProject(PathOf("y"));
        auto text = BE::model::ProjectToJSON(*b.Impl());
        const auto pos = text.find("\"masterClip\": ");
        return text.substr(0, pos) + "\"masterClip\": 999999999," + text.substr(text.find('\n', pos));
    }();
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
    EXPECT_LT(BE::GetBackend()->OpenProject(PathOf("missing.sproj"), {}, project), 0);
}

TEST_F(BackendFileTest, OpenControls) {
    const auto path = PathOf("p.sproj");
    ProjectBuilder(path).Project()->Save(path, true, {}, 1, 0);
    InterfaceRef<BE::IProject> project;

    BE::testing::SetOpenSucceedsWithoutProject(true);
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, {}, project), 0);
    EXPECT_FALSE(project);
    BE::testing::ResetProjectLoadControls();

    BE::testing::SetOpenThrows(true);
    EXPECT_THROW(BE::GetBackend()->OpenProject(path, {}, project), std::runtime_error);
    BE::testing::ResetProjectLoadControls();

    BE::testing::SetOpenProgressSteps(4);
    auto progress = BE::testing::CreateRecordingProgress();
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, BE::model::Ref<BE::IProgress>(progress), project), 0);
    EXPECT_TRUE(project);
    EXPECT_EQ(progress->GetFractions(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));

    project.Reset();
    auto stopping = BE::testing::CreateRecordingProgress();
    stopping->SetStopAfter(2);
    EXPECT_EQ(BE::GetBackend()->OpenProject(path, BE::model::Ref<BE::IProgress>(stopping), project),
              qelcore::codes::kUserCancelled);
    EXPECT_FALSE(project);
    EXPECT_EQ(BE::testing::GetLastOpenPath(), path);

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

    EXPECT_EQ(props->Write(key, BE::SerializeableValue<int64_t>(1LL << 40), false), 0);
    EXPECT_FALSE(BE::testing::GetLastWriteFlag(props, "P.Value"));
    EXPECT_TRUE(b.Project()->IsDirty());
    EXPECT_THROW(props->Read(key, value), BE::exSerializeableTypeMismatch);
    BE::SerializeableValue<qelmediatypes::TickTime> time;
    ASSERT_TRUE(props->Read(key, time)) << "int64 and TickTime share code 7";
    EXPECT_EQ(time.GetValue().GetTicks(), 1LL << 40);

    BE::testing::SetPropertyReadOnly(props, "P.Value", true);
    EXPECT_TRUE(props->IsReadOnly(key));
    EXPECT_LT(props->Write(key, BE::SerializeableValue<int64_t>(1), true), 0);
    EXPECT_FALSE(props->Remove(key));
    ASSERT_TRUE(props->Read(key, time));
    EXPECT_EQ(time.GetValue().GetTicks(), 1LL << 40);

    try {
        BE::SerializeableValue<bool>().Assign(BE::SerializeableValue<std::string>("x"));
        FAIL();
    } catch (const BE::exSerializeableTypeMismatch& e) {
        EXPECT_STREQ(e.what(), "SerializeableTypeMismatch");
        EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xF865001Eu));
    }
    EXPECT_EQ(BE::SerializeableValue<uint32_t>(7).ToString(), "7");
    EXPECT_EQ(BE::SerializeableValue<bool>(false).ToString(), "false");
}

TEST(BackendProgress, NestedPhasesGiveOneMonotoneFraction) {
    auto p = BE::testing::CreateRecordingProgress();
    p->StartProgress(1, 2);   // whole range, two steps
    p->StartProgress(1, 4);   // first half
    p->UpdateProgress(2);     // 0.25
    p->UpdateProgress(1);     // never back
    p->UpdateProgress(9);     // clamped: 0.5
    p->EndProgress();         // parent at 1 of 2: 0.5
    p->StartProgress(5, 0);   // the rest (span clamped), total 0 counts as 1
    p->EndProgress();         // 1.0
    p->EndProgress();
    p->EndProgress();         // nothing open: ignored
    EXPECT_EQ(p->GetFractions(), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(p->GetDepth(), 0u);
}

}  // namespace

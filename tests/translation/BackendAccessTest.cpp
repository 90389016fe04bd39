/*
 * Checks the helpers that read and write project properties, walk from a track item to its content
 * and media, and convert backend and host values. The fixture pairs one project with a property
 * interface queried from that same project, so a value written through one is visible through the
 * other. Tests usually set up a state through props or the builder, call a helper, and then read
 * the state back to see what the helper did or left alone. The conversion tests at the end need no
 * project and so use no fixture.
 */
#include <gtest/gtest.h>

#include <limits>

#include "frame/StaticConstants.h"
#include "qelcore/Messaging.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/BackendAccess.h"

namespace {

using BE::InterfaceRef;
using qelcore::UTF16String;
using qelcore::classref::Query;
using tbs::project::PropertyKey;
using tbs::testsupport::ProjectBuilder;

class BackendAccessTest : public ::testing::Test {
protected:
    ProjectBuilder builder;
    // Initialised from builder, so it has to stay declared after it: members are initialised in
    // declaration order.
    InterfaceRef<BE::IProperties> props = Query<BE::IProperties>(builder.Project());
};

TEST_F(BackendAccessTest, TypedReadsChangeTheValueOnlyWhenThePropertyExists) {
    // Each variable starts at a recognisable value and is passed to one failing read; the tuple
    // comparison below then shows that all five kept their values.
    int i = 7;
    unsigned u = 8;
    std::string narrow = "n";
    UTF16String wide = u"w";
    qelmediatypes::TickTime t{9};
    const PropertyKey missing("Missing");
    EXPECT_FALSE(tbs::project::GetIntProperty(props, missing, i));
    EXPECT_FALSE(tbs::project::GetUIntProperty(props.Get(), missing, u));
    EXPECT_FALSE(tbs::project::GetUtf8StringProperty(props, missing, narrow));
    EXPECT_FALSE(tbs::project::GetStringProperty(props.Get(), missing, wide));
    // A null property interface answers like a missing property, with false and an untouched
    // result.
    EXPECT_FALSE(tbs::project::GetTickTimeProperty(InterfaceRef<BE::IProperties>(), missing, t));
    EXPECT_EQ(std::make_tuple(i, u, narrow, wide, t.GetTicks()), std::make_tuple(7, 8u, std::string("n"), UTF16String(u"w"), 9LL));

    props->Write(PropertyKey("I"), BE::SerializeableValue<int32_t>(-4), true);
    // 1 << 50 does not fit in 32 bits, so a read that narrowed the ticks would show up in the
    // comparison below.
    props->Write(PropertyKey("T"), BE::SerializeableValue<int64_t>(1LL << 50), true);
    // The last character is a surrogate pair in UTF-16 and four bytes in UTF-8, so reading this
    // text back in both encodings tests a real conversion and not just a copy of code units.
    ASSERT_TRUE(tbs::project::WriteCheckedProperty(builder.Project(), PropertyKey("W"), UTF16String(u"Grüße 🎵")));
    EXPECT_TRUE(tbs::project::GetIntProperty(props, PropertyKey("I"), i));
    EXPECT_TRUE(tbs::project::GetTickTimeProperty(props.Get(), PropertyKey("T"), t));
    EXPECT_TRUE(tbs::project::GetStringProperty(props, PropertyKey("W"), wide));
    EXPECT_TRUE(tbs::project::ReadStringProperty(props.Get(), PropertyKey("W"), narrow));
    EXPECT_EQ(i, -4);
    EXPECT_EQ(t.GetTicks(), 1LL << 50);
    EXPECT_EQ(wide, u"Grüße 🎵");
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    EXPECT_EQ(narrow, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5");
    // The property exists but holds an int32_t, and that is an exception, not a false. Callers can
    // therefore take false to mean that there was nothing to read.
    EXPECT_THROW(tbs::project::GetUIntProperty(props, PropertyKey("I"), u), BE::exSerializeableTypeMismatch);
}

TEST_F(BackendAccessTest, CheckedWritesWriteNothingForAnEmptyTextOrAZeroOrUnsetTime) {
    const PropertyKey time("VX.Time"), text("VX.Text");
    // False reports that nothing was written; the Has checks below confirm that no empty property
    // was created either.
    EXPECT_FALSE(tbs::project::WriteCheckedProperty(builder.Project(), time, qelmediatypes::TickTime(0)));
    EXPECT_FALSE(tbs::project::WriteCheckedProperty(builder.Project(), text, UTF16String()));
    EXPECT_FALSE(props->Has(time));
    EXPECT_FALSE(props->Has(text));
    // A value already there stays: nothing is written, not even a removal.
    ASSERT_TRUE(tbs::project::WriteCheckedProperty(builder.Project(), time, qelmediatypes::TickTime(3)));
    ASSERT_TRUE(tbs::project::WriteCheckedProperty(builder.Project(), text, UTF16String(u"kept")));
    tbs::project::WriteCheckedProperty(builder.Project(), time, qelmediatypes::TickTime(0));
    tbs::project::WriteCheckedProperty(builder.Project(), text, UTF16String());
    qelmediatypes::TickTime readTime;
    UTF16String readText;
    EXPECT_TRUE(tbs::project::GetTickTimeProperty(props.Get(), time, readTime));
    EXPECT_TRUE(tbs::project::GetStringProperty(props.Get(), text, readText));
    EXPECT_EQ(readTime.GetTicks(), 3);
    EXPECT_EQ(readText, u"kept");
    // The unset time is a value distinct from zero, so it needs a check of its own.
    EXPECT_FALSE(tbs::project::WriteCheckedProperty(builder.Project(), PropertyKey("VX.Unset"), qelmediatypes::kTime_Unset));
    EXPECT_FALSE(props->Has(PropertyKey("VX.Unset")));
    EXPECT_FALSE(tbs::project::WriteCheckedProperty(InterfaceRef<BE::IProject>(), time, qelmediatypes::TickTime(1)));
    // This setter returns a status where 0 is success, the opposite sense of the bool from
    // WriteCheckedProperty. Its last argument reaches the backend as the write flag, which the
    // next line reads back.
    EXPECT_EQ(tbs::project::SetTickTimeProperty(props.Get(), time, qelmediatypes::TickTime(5), false), 0);
    EXPECT_FALSE(BE::testing::GetLastWriteFlag(props, "VX.Time"));
}

TEST_F(BackendAccessTest, AReadOnlyWriteChangesNothingAndBroadcastsTheWarningLater) {
    const PropertyKey key("Seq.Metadata");
    props->Write(key, BE::SerializeableValue<std::string>("old"), true);
    // The old value has to be stored before the property becomes read-only, so that there is
    // something for the refused write to leave in place.
    BE::testing::SetPropertyReadOnly(props, "Seq.Metadata", true);
    struct Counter : qelcore::messaging::Listener {
        int warnings = 0;
    } listener;
    listener.On<BE::OverrideReadOnlyPropertyWarningMessage>([&](const auto&) { ++listener.warnings; });
    qelcore::messaging::AddRawListener(props->GetStation(), &listener);

    EXPECT_FALSE(tbs::project::WriteCheckedProperty(builder.Project(), key, UTF16String(u"new")));
    EXPECT_EQ(listener.warnings, 0) << "asynchronous";
    // The warning is queued during the write and delivered here, so the counter goes from 0 to 1
    // across this call and not across the write.
    qelcore::messaging::testing::PumpMessages();
    EXPECT_EQ(listener.warnings, 1);
    UTF16String value;
    ASSERT_TRUE(tbs::project::GetStringProperty(props, key, value));
    EXPECT_EQ(value, u"old");
    qelcore::messaging::RemoveRawListener(props->GetStation(), &listener);
}

// A null project, a missing key and a stored false all answer false; the answer is true just for a
// stored bool that is true. Each write below replaces the value under the same key.
TEST_F(BackendAccessTest, IsZQTProject) {
    EXPECT_FALSE(tbs::project::IsZQTProject({}));
    EXPECT_FALSE(tbs::project::IsZQTProject(builder.Project()));
    props->Write(tbs::constants::kUseKdProjNativeImporter, BE::SerializeableValue<bool>(false), true);
    EXPECT_FALSE(tbs::project::IsZQTProject(builder.Project()));
    props->Write(tbs::constants::kUseKdProjNativeImporter, BE::SerializeableValue<bool>(true), true);
    EXPECT_TRUE(tbs::project::IsZQTProject(builder.Project()));
    // A key of another type answers false instead of throwing into the host.
    props->Write(tbs::constants::kUseKdProjNativeImporter, BE::SerializeableValue<int32_t>(1), true);
    EXPECT_FALSE(tbs::project::IsZQTProject(builder.Project()));
}

TEST_F(BackendAccessTest, TrackItemContentAndMedia) {
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 10}}).Build();
    auto item = Query<BE::IClipTrack>(seq->GetAudioTrackGroup()->GetTrack(0))->GetTrackItems()[0];
    InterfaceRef<BE::IMedia> media;
    ASSERT_TRUE(tbs::project::GetTrackItemMedia(item, media));
    EXPECT_EQ(media->GetPath(), u"/media/A.wav");
    // A nested sequence has content but no media.
    auto nested = builder.Sequence(u"N").AudioTrack(u"A", {{u"A", 0, 1}});
    // Entering the project tree gives the nested sequence a master clip, which the outer
    // sequence's item is made from below.
    nested.InProjectTree();
    auto outer = builder.Sequence(u"Outer");
    auto track = outer.Impl()->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"T");
    // Taking the last master clip relies on order: a clip added to the project after InProjectTree
    // would be picked up here instead.
    auto clip = builder.Impl()->MasterClips().back();  // the nested sequence's master clip
    BE::model::AddClipItem(track, clip, {}, ProjectBuilder::Seconds(1), {});
    auto nestedItem = Query<BE::IClipTrack>(outer.Build()->GetAudioTrackGroup()->GetTrack(0))->GetTrackItems()[0];
    InterfaceRef<BE::IContent> content;
    EXPECT_TRUE(tbs::project::GetTrackItemContent(nestedItem, content));
    EXPECT_TRUE(Query<BE::ISequenceContent>(content));
    InterfaceRef<BE::IMedia> none;
    EXPECT_FALSE(tbs::project::GetTrackItemMedia(nestedItem, none));
    // The reference still holds the nested sequence's content from the successful call above,
    // which is what the next check relies on.
    EXPECT_FALSE(tbs::project::GetTrackItemContent({}, content));
    EXPECT_TRUE(content) << "untouched on failure";
}

TEST(BackendConversions, RatesLayoutsAndEnumerations) {
    // The result is the length of one frame, not a rate: a second has 254016000000 ticks, and
    // 254016000000 * 1001 / 30000 = 8475667200.
    EXPECT_EQ(tbs::project::RatioToTickTime(30000, 1001).GetTicks(), 8475667200LL);
    EXPECT_EQ(tbs::project::RatioToTickTime(25, 1).GetTicks(), 10160640000LL);
    // Two negative signs cancel, so -25/-1 gives the same frame length as 25/1.
    EXPECT_EQ(tbs::project::RatioToTickTime(-25, -1).GetTicks(), 10160640000LL);
    // A zero on either side has no usable frame length. The helper answers with the unset time, so
    // callers must test IsUnset before they divide by the result.
    EXPECT_TRUE(tbs::project::RatioToTickTime(0, 1).IsUnset());
    EXPECT_TRUE(tbs::project::RatioToTickTime(25, 0).IsUnset());

    EXPECT_EQ(tbs::project::CreateChannelLayoutForChannelCount(1), qelmediatypes::CreateMonoChannelLayout());
    EXPECT_EQ(tbs::project::CreateChannelLayoutForChannelCount(2), qelmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(tbs::project::CreateChannelLayoutForChannelCount(6), qelmediatypes::Create51ChannelLayout());
    EXPECT_EQ(tbs::project::CreateChannelLayoutForChannelCount(0).size(), 0u);
    EXPECT_EQ(tbs::project::CreateChannelLayoutForChannelCount(4), qelmediatypes::CreateMultichannelLayout(4));

    // One input with the results expected from the three mappings; field is -1 where ToFieldType
    // has no match.
    struct Row {
        uint32_t in;
        int forward, backward, field;
    };
    // The two permutations rotate 2, 3 and 4 in opposite directions and leave 0 and 1 in place.
    // Input 2 goes forward to 3, and 3 goes backward to 2. The unknown input 9 becomes 0 both
    // ways.
    for (const Row& r : {Row{0, 0, 0, 0}, Row{1, 1, 1, 1}, Row{2, 3, 4, 2}, Row{3, 4, 2, -1}, Row{4, 2, 3, -1}, Row{9, 0, 0, -1}}) {
        EXPECT_EQ(tbs::project::PermuteEnumForward(r.in), r.forward) << r.in;
        EXPECT_EQ(tbs::project::PermuteEnumBackward(r.in), r.backward) << r.in;
        EXPECT_EQ(tbs::project::ToFieldType(r.in), r.field) << r.in;
        // The round trip holds for 0 to 4; 9 is left out because it collapses to 0 and cannot be
        // recovered.
        if (r.in < 5) {
            EXPECT_EQ(uint32_t(tbs::project::PermuteEnumBackward(uint32_t(tbs::project::PermuteEnumForward(r.in)))), r.in);
        }
    }
}

TEST(BackendConversions, HostStringsAndChannelCodes) {
    tbses::MemorySession session;
    session.SetName(u"Mix ünd");
    auto query = session.Query();
    EXPECT_EQ(tbs::project::ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(query->GetName())), u"Mix ünd");
    EXPECT_EQ(tbs::project::ToWString({}), u"");

    // The codes sit on both sides of the limits: 100, 119, 127 and 142 come through, while 99, 120
    // and 143 become 0. A rejected code keeps its place in the list, so positions still match
    // channels.
    session.SetChannelCodes({100, 120, 127, 142, 143, 0, 99, 119});
    // Counted before the extra use is added, so an equal count afterwards means that exactly that
    // use was given back.
    const int64_t before = tbses::testing::GetLiveUseCount();
    auto* list = query->GetChannelLayout();
    list->AddUse();  // the caller's use, which GetChannelCodes releases
    EXPECT_EQ(tbs::project::GetChannelCodes(list), (std::vector<uint32_t>{100, 0, 127, 142, 0, 0, 0, 119}));
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), before) << "the caller's use is released";
    EXPECT_TRUE(tbs::project::GetChannelCodes(nullptr).empty());
}

}  // namespace

/*
 * Checks how far an audio track item can be lengthened at its two edges, and how that lengthening
 * is applied to a duplicate. One fixture builds an item at 4..8 s with a chosen in point and media
 * length, so the expected handles can be worked out by hand; the derived one adds a second, equal
 * item and runs the extension. The original is measured and the duplicate takes the edits, while
 * the expanded start goes back to the original as a property. The last test stands apart and
 * covers the helper that runs one action and reports its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "be/Messages.h"
#include "be/Properties.h"
#include "frame/StaticConstants.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"
#include "rendering/RenderHandles.h"
#include "rendering/RenderingUtils.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// Times are written in seconds and compared as ticks. One second is 254016000000 ticks, as the
// check of two seconds further down implies.
TickTime S(double seconds) { return ProjectBuilder::Seconds(seconds); }

// An item on 4..8 s using its media from `in`; the media lasts `mediaSeconds`.
class RenderHandlesTest : public ::testing::Test {
protected:
    // Returns the model object rather than an interface, so that a test can change its fields
    // directly. With `in` = 1 the out point is 5, since the item plays 4 s.
    std::shared_ptr<BE::model::TrackItemImpl> Item(const std::u16string& sequence, double in, double mediaSeconds) {
        builder.MediaClip(u"A", mediaSeconds);
        auto seq = builder.Sequence(sequence).AudioTrack(u"A1", {{u"A", 4, 8, in}});
        auto item = seq.Impl()->groups.back()->tracks[0]->items[0];
        // The builder may lengthen the media to fit; keep it as asked.
        item->childClip->clip->content->length_ = S(mediaSeconds);
        return item;
    }
    // Fills the item's `leading` or `trailing` slot. Start and end are sequence times, not offsets
    // from the item: a head transition starting at 3 needs 4 - 3 = 1 s of media before the item.
    static void Transition(std::shared_ptr<BE::model::TransitionItemImpl>& slot, double start, double end) {
        slot = MakeObject<BE::model::TransitionItemImpl>();
        slot->start = S(start);
        slot->end = S(end);
    }
    static InterfaceRef<BE::ITrackItem> Ref(const std::shared_ptr<BE::model::TrackItemImpl>& item) {
        return BE::model::Ref<BE::ITrackItem>(item);
    }

    ProjectBuilder builder;
};

TEST_F(RenderHandlesTest, HandlesCoverTransitionsAndTheRequestAsFarAsTheMediaReaches) {
    struct Case {
        const char* what;
        double in, media, requested;
        double headStart, tailEnd;  // transitions; 0 = none
        // `leading` is zero or negative, to be added to the item's start: with -1 the expanded
        // start is 4 - 1 = 3. The expanded start is 0, not 4, when neither a request nor a head
        // transition concerns the head.
        double trailing, leading, expandedStart;
    };
    // The item lies at 4..8 s; its out point is in + 4 s.
    const Case cases[] = {
        {"nothing asked, no transitions", 1, 10, 0, 0, 0, 0, 0, 0},
        {"lead limited by the in point", 1, 10, 2, 0, 0, 2, -1, 3},
        {"full request", 5, 20, 2, 0, 0, 2, -2, 2},
        {"no media before the in point", 0, 10, 2, 0, 0, 2, 0, 4},
        {"head transition longer than the request", 5, 20, 2, 1, 0, 2, -3, 1},
        {"head transition alone", 5, 20, 0, 3, 0, 0, -1, 3},
        {"head transition reaching past the media start", 1, 10, 2, 1, 0, 2, -1, 3},
        {"head transition alone past the media start", 0.5, 10, 0, 2, 0, 0, -0.5, 3.5},
        {"tail transition shorter than the request", 1, 10, 2, 0, 9, 2, -1, 3},
        {"tail limited by the media end", 1, 5.5, 2, 0, 9, 0.5, -1, 3},
        {"tail transition alone", 1, 10, 0, 0, 9, 1, 0, 0},
        {"media ends at the out point", 1, 5, 2, 0, 0, 0, -1, 3},
    };
    // Each side takes the larger of request and transition, cut to the media there. Head
    // transition at 1 with in point 5: max(2, 4 - 1) = 3 s, and 5 s of media are there, so the
    // lead is -3. Media of 5.5 s with out point 5: 0.5 s is left of the 2 s asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = Item(u"S", c.in, c.media);
        if (c.headStart != 0) Transition(item->leading, c.headStart, 4.5);
        if (c.tailEnd != 0) Transition(item->trailing, 7.5, c.tailEnd);
        const auto handles = tbs::project::GetTrackItemMediaHandles(Ref(item), S(c.requested));
        EXPECT_EQ(handles.trailing, S(c.trailing));
        EXPECT_EQ(handles.leadingOffset, S(c.leading));
        EXPECT_EQ(handles.expandedStart, S(c.expandedStart));
        // The separate query answers the same lead as a positive length, hence the changed sign.
        EXPECT_EQ(tbs::project::GetTrackItemLeadingHandleOffset(Ref(item), S(c.requested)), S(-c.leading));
    }
}

// A content that is a sequence must be limited by that sequence's end. Its own length stays at 100
// s, so a tail of the full 2 s would show that the wrong limit was used.
TEST_F(RenderHandlesTest, ANestedSequenceMeasuresTheTailAgainstItsOwnEnd) {
    auto item = Item(u"S", 1, 100);
    auto nested = builder.Sequence(u"Nested").AudioTrack(u"N1", {{u"B", 0, 6}});
    auto& content = *item->childClip->clip->content;
    content.media = nullptr;
    content.isSequence = true;
    content.sequence = nested.Impl();
    // The out point is 5 s and the nested sequence ends at 6 s: 1 s is left, not 95 s.
    EXPECT_EQ(tbs::project::GetTrackItemMediaHandles(Ref(item), S(2)).trailing, S(1));
}

// The request of 2 s and the transition at 3 would both give a lead if the clip were there, so the
// zeros come from its absence. An empty item reference gives zero too.
TEST_F(RenderHandlesTest, ItemsWithoutAClipHaveNoHandles) {
    auto item = Item(u"S", 1, 10);
    Transition(item->leading, 3, 4.5);
    item->childClip->clip = nullptr;
    const auto handles = tbs::project::GetTrackItemMediaHandles(Ref(item), S(2));
    EXPECT_EQ(std::make_tuple(handles.trailing, handles.leadingOffset, handles.expandedStart),
              std::make_tuple(S(0), S(0), S(0)));
    EXPECT_EQ(tbs::project::GetTrackItemMediaHandles({}, S(2)).trailing, S(0));
}

// Two separate items with equal times: `item` is measured and holds the stored start, `duplicate`
// receives the edits. Keeping them apart shows an edit that lands on the wrong one.
class ExtendByHandlesTest : public RenderHandlesTest {
protected:
    void SetUp() override {
        item = Item(u"S", 1, 10);
        duplicate = Item(u"Proxy", 1, 10);
    }
    // The duplicate goes in under two interfaces, and both are needed: with an empty second one
    // the call edits nothing.
    void Extend(double handleSeconds) {
        tbs::project::RenderSourceOptions options;
        options.handleSeconds = handleSeconds;
        tbs::project::ExtendTrackItemByHandles(options, Ref(item), Ref(duplicate),
                                               Query<BE::IClipTrackItem>(Ref(duplicate)));
    }
    InterfaceRef<BE::IProperties> ItemProperties() { return Query<BE::IProperties>(Ref(item)); }

    std::shared_ptr<BE::model::TrackItemImpl> item, duplicate;
};

TEST_F(ExtendByHandlesTest, TheDuplicateGrowsAtBothEdgesAndTheExpandedStartIsStored) {
    auto& lock = BE::GetBackendUpgradeLock();
    const auto locksBefore = lock.GetLockCount();
    Extend(2.0);
    const auto& clip = *duplicate->childClip->clip;
    // 1 s of lead (all the media before the in point) and 2 s of tail; the start stays.
    EXPECT_EQ(duplicate->start, S(4));
    // Since the start stays at 4, the lead moves the end as well: 8 + 1 + 2 = 11. The length of 7
    // s then equals the out point minus the in point.
    EXPECT_EQ(duplicate->end, S(11));
    EXPECT_EQ(clip.inPoint, S(0));
    EXPECT_EQ(clip.outPoint, S(7));
    EXPECT_GT(lock.GetLockCount(), locksBefore);
    // Depth zero means that the holds taken during the call have been released.
    EXPECT_EQ(lock.GetDepth(), 0);

    BE::SerializeableValue<int64_t> stored;
    // The item's start less the lead, 4 - 1 = 3 s, is kept as a 64-bit tick count on the original
    // item. The later replacement by the rendered file needs it to relate file time to sequence
    // time.
    ASSERT_TRUE(ItemProperties()->Read(tbs::constants::kExpandedOffset, stored));
    EXPECT_EQ(stored.GetTypeCode(), 7);
    EXPECT_EQ(stored.GetValue(), S(3).GetTicks());
    EXPECT_FALSE(BE::testing::GetLastWriteFlag(ItemProperties(), "VXExportTembrelMultitrack.expanded.offset"));
    // The original item itself is not edited.
    EXPECT_EQ(std::make_tuple(item->start, item->end, item->childClip->clip->inPoint), std::make_tuple(S(4), S(8), S(1)));
}

TEST_F(ExtendByHandlesTest, EachEdgeIsEditedUnderOneHoldOfTheUpgradeLock) {
    // The record may already hold earlier edits, so its size is noted and those entries are cut
    // off.
    const size_t before = BE::testing::GetEditRecord().size();
    Extend(2.0);
    const auto record = BE::testing::GetEditRecord();
    const std::vector<BE::testing::EditRecord> edits(record.begin() + static_cast<std::ptrdiff_t>(before), record.end());
    std::vector<std::string> kinds;
    for (const auto& edit : edits) kinds.push_back(edit.kind);
    const std::vector<std::string> expected = {"BE.SetStartAndEnd", "BE.SetInPoint", "BE.Property.Write",
                                               "BE.SetStartAndEnd", "BE.SetOutPoint"};
    // The indexes up to 4 below are valid only when these five kinds are there, so a mismatch ends
    // the test here.
    ASSERT_EQ(kinds, expected);
    // The lead's three edits (start, in point, stored start) under one hold, the tail's two
    // under one: no one sees an item grown at one end only.
    for (const auto& edit : edits) EXPECT_NE(edit.hold, 0u) << edit.kind;
    EXPECT_EQ(edits[1].hold, edits[0].hold);
    EXPECT_EQ(edits[2].hold, edits[0].hold);
    EXPECT_EQ(edits[4].hold, edits[3].hold);
}

TEST_F(ExtendByHandlesTest, TwoSecondsOfHandleAreExactlyTwoSecondsOfTicks) {
    item = Item(u"S2", 3, 10);
    duplicate = Item(u"Proxy2", 3, 10);
    Extend(2.0);
    EXPECT_EQ(duplicate->childClip->clip->inPoint, S(1));
    // In point 3 and out point 7 leave 3 s of media on either side, so neither handle is cut. The
    // end moves by lead plus tail, 2 s each, hence the sum of two equal terms.
    EXPECT_EQ(duplicate->end.GetTicks() - S(8).GetTicks(), 508032000000LL + 508032000000LL);
}

TEST_F(ExtendByHandlesTest, AHeadTransitionReachingPastTheMediaStartLeadsExactlyToIt) {
    // A length no tick count holds asks for no handle; the transitions still count.
    const struct {
        double seconds, out, end;
    } cases[] = {{2.0, 7, 11}, {1e300, 5, 9}, {std::numeric_limits<double>::infinity(), 5, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Extend changes the duplicate, so each case needs a new pair; otherwise the second would
        // start from in point 0 and end 11.
        SetUp();
        Transition(item->leading, 1, 4.5);  // 3 s before the item, 1 s of media before the in point
        // The lead is 1 s in all three cases. With 2 s asked, the out point is 5 + 2 = 7 and the
        // end 8 + 1 + 2 = 11. With 1e300 or infinity the tail gets nothing: out point 5, end 8 + 1
        // = 9.
        Extend(c.seconds);
        EXPECT_EQ(duplicate->childClip->clip->inPoint, S(0));
        EXPECT_EQ(duplicate->childClip->clip->outPoint, S(c.out));
        EXPECT_EQ(duplicate->end, S(c.end));
    }
}

TEST_F(ExtendByHandlesTest, NoHandlesAndNoTransitionsEditNothing) {
    // The count would reveal an action that sets the same times again, which comparing the times
    // alone would miss.
    const int before = BE::testing::GetExecutedActionCount();
    Extend(0.0);
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), before);
    EXPECT_EQ(std::make_tuple(duplicate->start, duplicate->end), std::make_tuple(S(4), S(8)));
    EXPECT_FALSE(ItemProperties()->Has(tbs::constants::kExpandedOffset));
}

TEST_F(ExtendByHandlesTest, ATailOnlyExtensionStoresNoStart) {
    item = Item(u"S0", 0, 10);
    duplicate = Item(u"Proxy0", 0, 10);
    Extend(2.0);
    EXPECT_EQ(duplicate->end, S(10));
    EXPECT_EQ(duplicate->childClip->clip->outPoint, S(6));
    // Without a lead nothing is stored, although the handle calculation itself reports an expanded
    // start of 4 for such an item.
    EXPECT_FALSE(ItemProperties()->Has(tbs::constants::kExpandedOffset));
}

TEST_F(ExtendByHandlesTest, AReadOnlyExpandedOffsetIsLeftAloneAndWarnedAbout) {
    auto props = ItemProperties();
    // 42 differs from the 3 s in ticks that the extension would store here, so an overwrite would
    // show.
    props->Write(tbs::constants::kExpandedOffset, BE::SerializeableValue<int64_t>(42), true);
    BE::testing::SetPropertyReadOnly(props, "VXExportTembrelMultitrack.expanded.offset", true);
    struct Counter : qelcore::messaging::Listener {
        int warnings = 0;
    } listener;
    listener.On<BE::OverrideReadOnlyPropertyWarningMessage>([&](const auto&) { ++listener.warnings; });
    qelcore::messaging::AddRawListener(props->GetStation(), &listener);

    Extend(2.0);
    EXPECT_EQ(listener.warnings, 0) << "asynchronous";
    // Warnings are queued and reach the listener when the messages are pumped, so the count has to
    // be read after this call.
    qelcore::messaging::testing::PumpMessages();
    EXPECT_EQ(listener.warnings, 1);
    BE::SerializeableValue<int64_t> stored;
    ASSERT_TRUE(props->Read(tbs::constants::kExpandedOffset, stored));
    EXPECT_EQ(stored.GetValue(), 42);
    // The duplicate is still lengthened.
    EXPECT_EQ(duplicate->end, S(11));
    qelcore::messaging::RemoveRawListener(props->GetStation(), &listener);
}

TEST_F(ExtendByHandlesTest, MissingDuplicateViewsDoNothing) {
    tbs::project::RenderSourceOptions options;
    options.handleSeconds = 2.0;
    // First the clip view is empty, then the duplicate has lost its clip. The original could still
    // give 1 s of lead and 2 s of tail, so the unchanged end and the absent property are due to
    // the duplicate.
    tbs::project::ExtendTrackItemByHandles(options, Ref(item), Ref(duplicate), {});
    duplicate->childClip->clip = nullptr;
    tbs::project::ExtendTrackItemByHandles(options, Ref(item), Ref(duplicate), Query<BE::IClipTrackItem>(Ref(duplicate)));
    EXPECT_EQ(duplicate->end, S(8));
    EXPECT_FALSE(ItemProperties()->Has(tbs::constants::kExpandedOffset));
}

TEST(RunActionOnExecutorTest, AnswersTheGeneralFailureWhenNothingCanRunElseTheExecutorsResult) {
    ProjectBuilder builder;
    builder.MediaClip(u"A", 10);
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}}).Build();
    auto item = Query<BE::IClipTrack>(seq->GetAudioTrackGroup()->GetTrack(0))->GetTrackItems()[0];
    auto executor = Query<BE::IExecutor>(item);
    // Starts as true, so that the refused call is seen to write false.
    bool ran = true;
    EXPECT_EQ(tbs::project::RunActionOnExecutor(executor, {}, &ran), qelcore::codes::kGeneralFailure);
    EXPECT_FALSE(ran);
    auto action = item->CreateSetStartAndEndAction(S(1), S(5));
    // The caller may pass null when it does not want the flag.
    EXPECT_EQ(tbs::project::RunActionOnExecutor({}, action, nullptr), qelcore::codes::kGeneralFailure);
    EXPECT_EQ(tbs::project::RunActionOnExecutor(executor, action, &ran), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(item->GetStart(), S(1));
    // The forced -5 comes back unchanged and counts as not run. The start stays at 1 from the
    // earlier action instead of moving to 2.
    BE::testing::SetActionResult("BE.SetStartAndEnd", -5);
    EXPECT_EQ(tbs::project::RunActionOnExecutor(executor, item->CreateSetStartAndEndAction(S(2), S(6)), &ran), -5);
    EXPECT_FALSE(ran);
    EXPECT_EQ(item->GetStart(), S(1));
}

}  // namespace

/*
 * Edits sequences through actions and checks what the model then holds. The first test sets a
 * range on a master clip, makes a selection from it and places that selection on a track through
 * the sequence editor; the second fills a track and looks items up by time. Changes made by
 * actions go through an executor: an action is created by one object and takes effect when Execute
 * runs it. A refusal can come at either step, as an empty action or as a negative result.
 */
#include <gtest/gtest.h>

#include "be/Action.h"
#include "be/SequenceEditing.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kSecond = TickTime::kTicksPerSecond;

// Runs an action on the object it is to change and passes on the result code. The object must
// implement IExecutor, as the queried reference is used unchecked. What the action hands back in
// out is dropped.
int Execute(const InterfaceRef<BE::IAction>& action, const InterfaceRef<qelcore::classref::UnknownBase>& object) {
    InterfaceRef<qelcore::classref::UnknownBase> out;
    return Query<BE::IExecutor>(object)->Execute(action, out);
}

TEST(SequenceEditing, MasterClipRangeSetInEitherOrderShapesTheSelectionAndEachPlacementIsItsOwnUse) {
    ProjectBuilder builder;
    // The media lasts 30 s, which makes 31 s the refused out point below.
    auto master = builder.MediaClip(u"music", 30, 2);
    auto sequence = builder.Sequence(u"Out").AudioTrack(u"A1", {}).AudioTrack(u"A2", {}).Impl();
    auto masterObject = InterfaceRef<qelcore::classref::UnknownBase>::FromObject(InterfaceRef<BE::IMasterClip>(master));

    // Each point is checked against the media alone.
    EXPECT_GE(Execute(master->CreateSetOutPointAction(BE::kMediaType_Audio, TickTime(4 * kSecond)), masterObject), 0);
    // With the out point already at 4 s, this leaves a range of 1 s to 4 s, so placed items last 3
    // s.
    EXPECT_GE(Execute(master->CreateSetInPointAction(BE::kMediaType_Audio, TickTime(1 * kSecond)), masterObject), 0);
    EXPECT_LT(Execute(master->CreateSetOutPointAction(BE::kMediaType_Audio, TickTime(31 * kSecond)), masterObject), 0);
    // With no video in the clip there is not even an action to run, unlike the out point above,
    // whose action exists but fails.
    EXPECT_TRUE(master->CreateSetInPointAction(BE::kMediaType_Video, TickTime(0)).IsEmpty());

    // Reads the master clip's range anew at each call, so the same lambda gives different
    // selections as the range changes below.
    auto select = [&](TickTime start) {
        return BE::TrackItemSelectionFactory::CreateSelection(master, sequence->GetAudioFrameRate(), {}, start, false,
                                                              true, false, BE::TrackItemSelectionMode::kNone, true);
    };
    EXPECT_TRUE(BE::TrackItemSelectionFactory::CreateSelection(master, sequence->GetVideoFrameRate(), {}, TickTime(0),
                                                               true, false, false, BE::TrackItemSelectionMode::kNone, true)
                    .IsEmpty());  // no video
    auto selection = select(TickTime(10 * kSecond));
    ASSERT_FALSE(selection.IsEmpty());
    const auto sequenceObject = InterfaceRef<qelcore::classref::UnknownBase>::FromObject(BE::model::Ref<BE::ISequence>(sequence));
    auto editor = Query<BE::ISequenceEditor>(BE::model::Ref<BE::ISequence>(sequence));
    // 0 means the selection can be placed. The sequence has audio tracks 0 and 1, so 2 lies past
    // the last one, while 1 is A2.
    EXPECT_NE(editor->CanPlaceSelection(selection, TickTime(0), 0, 2, false, false, BE::kMediaType_Audio, true, 0), 0);
    EXPECT_EQ(editor->CanPlaceSelection(selection, TickTime(0), 0, 1, false, false, BE::kMediaType_Audio, true, 0), 0);
    std::vector<InterfaceRef<BE::ITrackItem>> first, second;
    EXPECT_GE(Execute(editor->CreatePlaceSelectionAction(selection, TickTime(0), 0, 1, false, false, false,
                                                     BE::kMediaType_Audio, false, first),
                  sequenceObject),
              0);
    // The same selection goes in again 1 s later. The two placements share the time from 11 s to
    // 13 s, and the first still ends at 13 s when it is checked below, so the second has not
    // trimmed it.
    EXPECT_GE(Execute(editor->CreatePlaceSelectionAction(selection, TickTime(kSecond), 0, 1, false, false, false,
                                                     BE::kMediaType_Audio, false, second),
                  sequenceObject),
              0);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // An item's start is its start in the selection plus the time of placement: 10 s + 0 s here
    // and 10 s + 1 s for the second. The end adds the 3 s range, giving 13 s.
    EXPECT_EQ(first[0]->GetStart().GetTicks(), 10 * kSecond);
    EXPECT_EQ(first[0]->GetEnd().GetTicks(), 13 * kSecond);
    EXPECT_EQ(second[0]->GetStart().GetTicks(), 11 * kSecond);
    // The track number 1 moved the items to A2, so A1 must stay empty.
    EXPECT_TRUE(sequence->FindGroup(BE::kMediaType_Audio)->tracks[0]->items.empty());

    auto child = Query<BE::IClipTrackItem>(first[0])->GetChildClip();
    EXPECT_EQ(child->GetClip()->GetInPoint().GetTicks(), 1 * kSecond);
    // The child clip belongs to one placement. Renaming it must leave the second placement's name
    // alone, and an empty name stays empty instead of falling back to the master clip's name.
    EXPECT_GE(Execute(child->CreateSetNameAction(u""), InterfaceRef<qelcore::classref::UnknownBase>::FromObject(InterfaceRef<BE::IChildClip>(child))), 0);
    EXPECT_EQ(child->GetName(), u"");
    EXPECT_EQ(Query<BE::IClipTrackItem>(second[0])->GetChildClip()->GetName(), u"music");

    // The next range lies after this one: its in point comes first and passes the old out
    // point, leaving nothing to select until the out point follows.
    EXPECT_GE(Execute(master->CreateSetInPointAction(BE::kMediaType_Audio, TickTime(10 * kSecond)), masterObject), 0);
    // The in point is now 10 s and the out point still 4 s, so the range holds nothing.
    EXPECT_TRUE(select(TickTime(0)).IsEmpty());
    EXPECT_GE(Execute(master->CreateSetOutPointAction(BE::kMediaType_Audio, TickTime(12 * kSecond)), masterObject), 0);
    auto later = select(TickTime(0));
    ASSERT_FALSE(later.IsEmpty());
    // The range is now 10 s to 12 s, so an item starting at 0 ends at 2 s.
    EXPECT_EQ(later->GetItems().at(0)->GetEnd().GetTicks(), 2 * kSecond);

    // An item whose start or end is no time is no item: the selection is empty.
    EXPECT_TRUE(select(TickTime::Unset()).IsEmpty());
    EXPECT_TRUE(select(TickTime(TickTime::kUnsetTicks - kSecond)).IsEmpty());  // ends 1 s past the range
    // Starts 3 s below the unset value and lasts 2 s, so it ends 1 s below it and is still a time.
    // The case above starts 1 s below and would end 1 s beyond.
    EXPECT_FALSE(select(TickTime(TickTime::kUnsetTicks - 3 * kSecond)).IsEmpty());
}

}  // namespace

namespace {

// Names items by their start in whole seconds, which keeps the expected lists readable. The
// division drops fractions, so it suits starts on full seconds, as this test uses.
std::vector<int64_t> StartsOf(const std::vector<InterfaceRef<BE::ITrackItem>>& items) {
    std::vector<int64_t> starts;
    for (const auto& item : items) starts.push_back(item->GetStart().GetTicks() / kSecond);
    return starts;
}

TEST(SequenceEditing, ItemsAtATimeAreEveryOverlappingItemFoundByTime) {
    ProjectBuilder builder;
    builder.MediaClip(u"music", 200, 2);
    auto sequence = builder.Sequence(u"Out").AudioTrack(u"A1", {});
    const auto track = sequence.AudioTrackImpl(0);
    const auto clip = builder.MasterClipImpl(u"music");
    // Takes whole seconds and returns the model object, which the last part of the test needs in
    // order to stretch one item.
    auto add = [&](int64_t start, int64_t end) {
        return BE::model::AddClipItem(track, clip, TickTime(start * kSecond), TickTime(end * kSecond), TickTime(0));
    };
    // A long item early on still covers times far past the short ones that follow it.
    add(0, 100);
    // Adds 59 items of 1 s, the last ending at 60 s. At 30 s both the long item and the one
    // starting there match, so a search that stops at the nearest start would miss the first.
    for (int64_t s = 1; s < 60; ++s) add(s, s + 1);
    const auto late = add(70, 72);
    add(71, 73);
    const auto clipTrack = Query<BE::IClipTrack>(BE::model::Ref<BE::ITrack>(track));

    EXPECT_EQ(StartsOf(clipTrack->GetTrackItemsAt(TickTime(30 * kSecond))), (std::vector<int64_t>{0, 30}));
    EXPECT_EQ(StartsOf(clipTrack->GetTrackItemsAt(TickTime(71 * kSecond))), (std::vector<int64_t>{0, 70, 71}));
    // No short item lies between 60 s and 70 s. The nearest earlier start is 59 s, but that item
    // is over; the long one must still be found.
    EXPECT_EQ(StartsOf(clipTrack->GetTrackItemsAt(TickTime(65 * kSecond))), (std::vector<int64_t>{0}));
    EXPECT_EQ(StartsOf(clipTrack->GetTrackItemsAt(TickTime(100 * kSecond))), (std::vector<int64_t>{}));  // end excluded
    EXPECT_EQ(clipTrack->GetTrackItemAt(TickTime(71 * kSecond))->GetStart().GetTicks(), 0);  // first in track order
    EXPECT_TRUE(clipTrack->GetTrackItemAt(TickTime(150 * kSecond)).IsEmpty());

    // An item made longer by an action is found as far as it now reaches.
    const auto item = BE::model::Ref<BE::ITrackItem>(late);
    InterfaceRef<qelcore::classref::UnknownBase> out;
    // The item grows from 70–72 s to 70–190 s. Until now nothing on the track reached past 100 s,
    // so a lookup at 185 s succeeds only if the search takes the new end into account.
    ASSERT_EQ(Query<BE::IExecutor>(item)->Execute(
                  item->CreateSetStartAndEndAction(TickTime(70 * kSecond), TickTime(190 * kSecond)), out),
              0);
    EXPECT_EQ(StartsOf(clipTrack->GetTrackItemsAt(TickTime(185 * kSecond))), (std::vector<int64_t>{70}));
    EXPECT_EQ(clipTrack->GetTrackItemAt(TickTime(185 * kSecond))->GetStart().GetTicks(), 70 * kSecond);
}

}  // namespace

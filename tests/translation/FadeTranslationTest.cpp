#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "be/model/SequenceModel.h"
#include "qelcore/Localizer.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/ClipQueries.h"
#include "translation/FadeTranslation.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// One frame is a millisecond, so frame numbers read as the seconds of the fixtures × 1000.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 1000;
const std::u16string kTrimWarning = u"Crossfades have been adjusted to fit the Content In- and Out-Points.";

boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext() {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    return context;
}

tbs::testsupport::SequenceBuilder MillisecondSequence(ProjectBuilder& project) {
    auto sequence = project.Sequence(u"Seq");
    sequence.Rates(TickTime::kTicksPerSecond / 25, kTicksPerFrame);
    return sequence;
}

InterfaceRef<BE::IClipTrackItem> ClipItem(const tbs::testsupport::SequenceBuilder& sequence, size_t item) {
    return Query<BE::IClipTrackItem>(sequence.ItemRef(0, item));
}

InterfaceRef<BE::ITrackItem> TransitionItem(const std::shared_ptr<BE::model::TransitionItemImpl>& transition) {
    return BE::model::Ref<BE::ITrackItem>(transition);
}

/// The track translator's part: the record of a clip from its neighbours and edge transitions.
void FillFadeRecord(const tbs::testsupport::SequenceBuilder& sequence, size_t item,
                    const boost::intrusive_ptr<tbs::project::ReadTranslationContext>& context) {
    auto& record = context->trackFadeRecord;
    record = {};
    auto impl = sequence.Item(0, item);
    const auto& items = impl->track.lock()->items;
    const auto neighbour = [&](size_t index) {
        return index < items.size() ? BE::model::Ref<BE::ITrackItem>(items[index]) : InterfaceRef<BE::ITrackItem>();
    };
    if (impl->leading) {
        const bool shared = item > 0 && items[item - 1]->trailing == impl->leading;
        if (shared) record.previousClipIndex = uint32_t(item - 1);
        tbs::project::ClampCrossfadeToClipContent(TransitionItem(impl->leading), shared ? neighbour(item - 1) : nullptr,
                                                  neighbour(item), context, record.leadingStart, record.leadingEnd);
    }
    if (impl->trailing) {
        const bool shared = item + 1 < items.size() && items[item + 1]->leading == impl->trailing;
        if (shared) record.nextClipIndex = uint32_t(item + 1);
        tbs::project::ClampCrossfadeToClipContent(TransitionItem(impl->trailing), neighbour(item),
                                                  shared ? neighbour(item + 1) : nullptr, context, record.trailingStart,
                                                  record.trailingEnd);
    }
}

struct SessionClip {
    int64_t start, duration, sourceOffset;
    int64_t fadeInStart, fadeInEnd, fadeOutStart, fadeOutEnd;
    int32_t fadeInPartner, fadeOutPartner;
    friend bool operator==(const SessionClip&, const SessionClip&) = default;
};

SessionClip Snapshot(const tbses::MemoryClip& clip) {
    return {clip.start,
            clip.duration,
            clip.sourceOffset,
            clip.fadeIn ? clip.fadeIn->start : -1,
            clip.fadeIn ? clip.fadeIn->end : -1,
            clip.fadeOut ? clip.fadeOut->start : -1,
            clip.fadeOut ? clip.fadeOut->end : -1,
            clip.fadeInPartner,
            clip.fadeOutPartner};
}

std::ostream& operator<<(std::ostream& out, const SessionClip& c) {
    return out << "start " << c.start << " duration " << c.duration << " offset " << c.sourceOffset << " in " << c.fadeInStart
               << ".." << c.fadeInEnd << " out " << c.fadeOutStart << ".." << c.fadeOutEnd << " partners "
               << c.fadeInPartner << "/" << c.fadeOutPartner;
}

/// Reads clip `item` of the sequence's first track into a new session clip.
SessionClip ReadClip(const tbs::testsupport::SequenceBuilder& sequence, size_t item,
                     const boost::intrusive_ptr<tbs::project::ReadTranslationContext>& context, tbses::MemorySession& session,
                     int* result = nullptr) {
    auto& clip = *static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(uint32_t(item)));
    // What the clip information step sets before the fades.
    clip.SetStart(tbs::project::GetTrackItemStartFrames(sequence.ItemRef(0, item), context));
    clip.SetDuration(tbs::project::GetTrackItemDurationFrames(sequence.ItemRef(0, item), context));
    clip.SetSourceOffset(tbs::project::GetClipInPointFrames(sequence.ItemRef(0, item), context));
    FillFadeRecord(sequence, item, context);
    const int r = tbs::project::TranslateClipFades(ClipItem(sequence, item), context,
                                                   tbsdk::InterfacePtr<tbses::IEditAudioClip>(&clip));
    if (result) *result = r;
    return Snapshot(clip);
}

// The clip starts where its leading transition starts and ends where its trailing one ends;
// a crossfade trimmed to the media of both clips names both partners, with one warning.
TEST(FadeRead, ClipsCoverTheirTransitionsAndCrossfadesStayInsideTheMedia) {
    ProjectBuilder project;
    project.MediaClip(u"Lead", 10.0);
    project.MediaClip(u"A", 5.05);  // placed from 2.0 at 6.0: its media ends at 9050 on the timeline
    auto sequence = MillisecondSequence(project);
    sequence.AudioTrack(u"A1", {{u"Lead", 1.0, 5.0, 0.5}, {u"A", 6.0, 9.0, 2.0}, {u"C", 9.0, 12.0, 0.05}})
        .Transition(0, 0, true, "Constant Power", 0.9, 1.1)
        .Transition(0, 0, false, "Constant Power", 4.9, 5.1)
        .Crossfade(0, 1, "Constant Gain", 8.9, 9.1);  // C's media begins at 8950
    auto context = ReadContext();
    tbses::MemorySession session;

    struct Row {
        size_t item;
        SessionClip expected;
    } rows[] = {
        // Starts at 1000 with in point 500: 100 frames earlier and longer, offset 400.
        {0, {900, 4200, 400, 0, 200, 4000, 4200, -1, -1}},
        // The crossfade is trimmed to 8950..9050: A's media ends at 9050,
        {1, {6000, 3050, 2000, -1, -1, 2950, 3050, -1, 2}},
        // C's begins at 8950, where C now starts.
        {2, {8950, 3050, 0, 0, 100, -1, -1, 1, -1}},
    };
    for (const auto& row : rows) {
        int result = -1;
        EXPECT_EQ(ReadClip(sequence, row.item, context, session, &result), row.expected) << "item " << row.item;
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(context->warnings, std::set<std::u16string>{kTrimWarning}) << "trimmed twice, warned once";
    EXPECT_EQ(tbs::project::TranslateClipFades({}, context, tbsdk::InterfacePtr<tbses::IEditAudioClip>(
                                                                   session.Track(1).NewClip(9))),
              1);
    EXPECT_EQ(tbs::project::TranslateClipFades(ClipItem(sequence, 0), context, nullptr), 1);
}

// Each side of a crossfade is trimmed (and warned about) on its own: the outgoing clip's media
// end bounds its end, the incoming clip's media start bounds its start.
TEST(FadeRead, EachSideOfACrossfadeIsTrimmedOnItsOwn) {
    struct Row {
        const char* name;
        double leadLength;  // seconds of the outgoing clip's media, placed 1.0..5.0 from 0.5
        double incomingIn;  // in point of the incoming clip, placed from 5.0
        int64_t start, end;
        bool warned;
    } rows[] = {
        {"inside both", 10.0, 0.2, 4900, 5100, false},
        {"outgoing media ends early", 4.55, 0.2, 4900, 5050, true},
        {"incoming media begins late", 10.0, 0.05, 4950, 5100, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectBuilder project;
        project.MediaClip(u"Lead", row.leadLength);
        auto sequence = MillisecondSequence(project);
        sequence.AudioTrack(u"A1", {{u"Lead", 1.0, 5.0, 0.5}, {u"C", 5.0, 9.0, row.incomingIn}})
            .Crossfade(0, 0, "Constant Gain", 4.9, 5.1);
        auto context = ReadContext();
        int64_t start = -1, end = -1;
        tbs::project::ClampCrossfadeToClipContent(TransitionItem(sequence.Item(0, 0)->trailing), sequence.ItemRef(0, 0),
                                                  sequence.ItemRef(0, 1), context, start, end);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(context->warnings, row.warned ? std::set<std::u16string>{kTrimWarning} : std::set<std::u16string>{});
    }
}

// Edges that do not reach into the item are no transitions of it.
TEST(FadeRead, EdgeTransitionsMustReachIntoTheItem) {
    ProjectBuilder project;
    auto sequence = MillisecondSequence(project);
    sequence.AudioTrack(u"A1", {{u"A", 1.0, 5.0}})
        .Transition(0, 0, true, "Constant Power", 0.5, 1.0)
        .Transition(0, 0, false, "Constant Power", 5.0, 5.5);
    EXPECT_TRUE(tbs::project::GetClipEdgeTransition(ClipItem(sequence, 0), true).IsEmpty());
    EXPECT_TRUE(tbs::project::GetClipEdgeTransition(ClipItem(sequence, 0), false).IsEmpty());
    sequence.Transition(0, 0, true, "Constant Power", 0.5, 1.001).Transition(0, 0, false, "Constant Power", 4.999, 5.5);
    EXPECT_FALSE(tbs::project::GetClipEdgeTransition(ClipItem(sequence, 0), true).IsEmpty());
    EXPECT_FALSE(tbs::project::GetClipEdgeTransition(ClipItem(sequence, 0), false).IsEmpty());
}

// The transition's kind picks the curve; an unknown kind or a video transition keeps the
// session's curve, and the read goes on (0).
TEST(FadeRead, TransitionKindsGiveTheirCurves) {
    struct Row {
        const char* matchName;
        int32_t mediaType;
        bool constantPower;
        int32_t curveType;
    } rows[] = {
        {"Constant Power", BE::kMediaType_Audio, true, 19},
        {"Constant Gain", BE::kMediaType_Audio, false, 0},
        {"Exponential Fade", BE::kMediaType_Audio, false, 19},
        {"Cross Zoom", BE::kMediaType_Audio, true, 7},   // untouched
        {"Constant Gain", BE::kMediaType_Video, true, 7},  // untouched
    };
    for (const auto& row : rows) {
        tbses::MemorySession session;
        auto& fade = *static_cast<tbses::MemoryFade*>(session.Track(1).NewClip(0)->GetFadeIn());
        fade.constantPower = true;
        fade.curveType = 7;
        fade.curveOption = 3;
        auto transition = qelcore::classref::MakeObject<BE::model::TransitionItemImpl>();
        transition->matchName = qelcore::utility::ImmutableString(row.matchName);
        transition->mediaType = row.mediaType;
        EXPECT_EQ(tbs::project::TranslateTransitionToFade(BE::model::Ref<BE::ITransitionTrackItem>(transition), 900, 1100,
                                                          800, tbsdk::InterfacePtr<tbses::IEditFade>(&fade)),
                  0)
            << row.matchName;
        EXPECT_EQ(fade.start, 100);
        EXPECT_EQ(fade.end, 300);
        EXPECT_EQ(fade.curveOption, 0);
        EXPECT_EQ(fade.constantPower, row.constantPower) << row.matchName;
        EXPECT_EQ(fade.curveType, row.curveType) << row.matchName;
    }
    tbses::MemorySession session;
    EXPECT_EQ(tbs::project::TranslateTransitionToFade({}, 0, 1, 0, tbsdk::InterfacePtr<tbses::IEditFade>(
                                                                       session.Track(1).NewClip(0)->GetFadeIn())),
              1);
}

// ---- Write side -------------------------------------------------------------------------

struct WriteFixture {
    WriteFixture() : sequence(MillisecondSequence(project)) {
        sequence.AudioTrack(u"A1", {{u"A", 0.0, 5.0}, {u"B", 5.0, 9.0}});
        context->ticksPerFrame = kTicksPerFrame;
        context->sequence = sequence.Build();
    }
    tbses::MemoryClip& Clip(uint32_t index, int64_t start, int64_t duration) {
        auto& clip = *static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(index));
        clip.SetStart(start);
        clip.SetDuration(duration);
        return clip;
    }
    static void Fade(tbses::IEditFade* fade, int64_t start, int64_t end, int32_t curve) {
        fade->SetStart(start);
        fade->SetEnd(end);
        fade->SetCurveType(curve);
    }
    int Write(uint32_t index) {
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(session.Query()->GetAudioTrack(0));
        return tbs::project::WriteClipTrackFades(track.Get(), index, Track(), context);
    }
    InterfaceRef<BE::ITrack> Track() const { return BE::model::Ref<BE::ITrack>(sequence.Item(0, 0)->track.lock()); }

    ProjectBuilder project;
    tbs::testsupport::SequenceBuilder sequence;
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context{new tbs::project::WriteTranslationContext};
    tbses::MemorySession session;
};

struct Placed {
    std::string kind;
    int64_t start, end;
    friend bool operator==(const Placed&, const Placed&) = default;
};
std::ostream& operator<<(std::ostream& out, const Placed& p) { return out << p.kind << " " << p.start << ".." << p.end; }

Placed Describe(const std::shared_ptr<BE::model::TransitionItemImpl>& t) {
    if (!t) return {"none", 0, 0};
    return {t->matchName.ToString(), t->start.GetTicks() / kTicksPerFrame, t->end.GetTicks() / kTicksPerFrame};
}

// A fade-in and a plain fade-out become single-sided transitions at the item's edges; a
// fade-out with a partner becomes one crossfade centred on the cut, and the partner's fade-in
// is not written again. Curve 0 writes "Constant Gain", 1 "Constant Power", others the
// factory's default ("Constant Power").
TEST(FadeWrite, FadesBecomeTransitionsAtTheItemEdges) {
    WriteFixture f;
    auto& a = f.Clip(0, 0, 5000);
    WriteFixture::Fade(a.GetFadeIn(), 0, 300, 0);
    WriteFixture::Fade(a.GetFadeOut(), 4900, 5100, 1);
    a.SetFadeOutPartner(1);
    auto& b = f.Clip(1, 4900, 4100);
    WriteFixture::Fade(b.GetFadeIn(), 0, 200, 1);
    b.SetFadeInPartner(0);
    WriteFixture::Fade(b.GetFadeOut(), 3600, 4100, 19);

    EXPECT_EQ(f.Write(0), 0);
    EXPECT_EQ(f.Write(1), 0);
    auto itemA = f.sequence.Item(0, 0), itemB = f.sequence.Item(0, 1);
    EXPECT_EQ(Describe(itemA->leading), (Placed{"Constant Gain", 0, 300}));
    EXPECT_EQ(Describe(itemA->trailing), (Placed{"Constant Power", 4900, 5100}));
    EXPECT_EQ(itemA->trailing, itemB->leading) << "one crossfade shared by both items";
    EXPECT_EQ(Describe(itemB->trailing), (Placed{"Constant Power", 8500, 9000}));
    EXPECT_TRUE(tbs::project::HasSessionClipFade(&a, true));
    EXPECT_TRUE(tbs::project::HasSessionClipFade(&b, false));
}

// Nothing is written for a fade of zero length; a fade the editor refuses answers 1 and the
// clip's other fade is still written; missing inputs, and a missing item for a fade, answer 1.
TEST(FadeWrite, EmptyRefusedAndMissingFades) {
    WriteFixture f;
    auto& a = f.Clip(0, 0, 5000);
    WriteFixture::Fade(a.GetFadeIn(), 100, 100, 0);
    EXPECT_FALSE(tbs::project::HasSessionClipFade(&a, true));
    EXPECT_FALSE(tbs::project::HasSessionClipFade(&a, false)) << "no fade-out made yet";
    EXPECT_EQ(f.Write(0), 0);
    EXPECT_FALSE(f.sequence.Item(0, 0)->leading);

    WriteFixture::Fade(a.GetFadeIn(), 0, 300, 0);
    WriteFixture::Fade(a.GetFadeOut(), 4500, 5000, 0);
    f.sequence.Transition(0, 0, true, "Constant Power", 0.0, 0.1);  // the head is taken
    EXPECT_EQ(f.Write(0), 1);
    EXPECT_EQ(Describe(f.sequence.Item(0, 0)->leading), (Placed{"Constant Power", 0, 100}));
    EXPECT_EQ(Describe(f.sequence.Item(0, 0)->trailing), (Placed{"Constant Gain", 4500, 5000}));

    // No item under its middle: nothing to write for a clip without fades, 1 once it has one
    // (an item longer than its clip's media leaves the session clip's middle off any item).
    auto& beyond = f.Clip(5, 20000, 1000);
    EXPECT_EQ(f.Write(1), 0);
    WriteFixture::Fade(beyond.GetFadeOut(), 900, 1000, 0);
    EXPECT_EQ(f.Write(1), 1);
    EXPECT_EQ(tbs::project::WriteClipTrackFades(nullptr, 0, f.Track(), f.context), 1);
    tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(f.session.Query()->GetAudioTrack(0));
    EXPECT_EQ(tbs::project::WriteClipTrackFades(track.Get(), 0, {}, f.context), 1);
    EXPECT_EQ(tbs::project::WriteFadeTransition(nullptr, false, 0.0f, 1, TickTime(0), f.context), 1);
}

// Read, write back onto a fresh sequence, read again: what each kind comes back as.
TEST(FadeRoundTrip, KindsAfterAWriteAndARead) {
    struct Row {
        const char* kind;
        const char* comesBackAs;
    } rows[] = {
        {"Constant Power", "Constant Power"},    // curve 19, written with the default name
        {"Constant Gain", "Constant Gain"},      // curve 0
        {"Exponential Fade", "Constant Power"},  // curve 19 as well: the kind is lost
    };
    for (const auto& row : rows) {
        ProjectBuilder source;
        auto read = MillisecondSequence(source);
        read.AudioTrack(u"A1", {{u"A", 0.0, 5.0}}).Transition(0, 0, false, row.kind, 4.0, 5.0);
        auto context = ReadContext();
        tbses::MemorySession session;
        ReadClip(read, 0, context, session);

        WriteFixture f;
        auto& clip = *static_cast<tbses::MemoryClip*>(session.FindTrack(1)->GetClip(0));
        auto& target = f.Clip(0, clip.start, clip.duration);
        WriteFixture::Fade(target.GetFadeOut(), clip.fadeOut->start, clip.fadeOut->end, clip.fadeOut->curveType);
        ASSERT_EQ(f.Write(0), 0) << row.kind;
        EXPECT_EQ(Describe(f.sequence.Item(0, 0)->trailing), (Placed{row.comesBackAs, 4000, 5000})) << row.kind;
    }
}

}  // namespace

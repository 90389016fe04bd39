/*
 * Checks how a clip's playback speed becomes a session stretch: the ratio is the reciprocal of the
 * speed, held between 0.125 and 8. Mode and ratio are read from the memory clip behind the stretch
 * interface, warnings from the context. A speed that calls for no stretch still answers 0, a
 * missing input answers 1, and both leave mode 0 and ratio 1.0 in place.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"
#include "translation/ClipSpeed.h"

namespace {

using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

// Speed 1 / ratio within 12.5 % to 800 %; reverse playback is dropped with a warning.
TEST(ClipSpeed, SpeedBecomesAStretchWithinItsLimits) {
    const std::u16string kMinimum = u"Clip Stretch for Clip A has been set to the minimum value of 12.5%.";
    const std::u16string kMaximum = u"Clip Stretch for Clip A has been set to the maximum value of 800.0%.";
    const std::u16string kReversed = u"Reverse speed for clip A ignored.";
    struct Row {
        double speed;
        bool reversed;
        int32_t mode;  // 0: untouched
        // Speed 10 gives 1 / 10 = 0.1, which is raised to 0.125 with a warning. Speed 8 gives
        // 0.125 itself and no warning, so the limits are inclusive. Zero and negative speeds are
        // ignored silently.
        double ratio;
        std::u16string warning;
    } rows[] = {
        {2.0, false, 1, 0.5, {}},      {0.5, false, 1, 2.0, {}},        {10.0, false, 1, 0.125, kMinimum},
        {0.1, false, 1, 8.0, kMaximum}, {8.0, false, 1, 0.125, {}},     {0.125, false, 1, 8.0, {}},
        {1.0, false, 0, 1.0, {}},      {0.0, false, 0, 1.0, {}},        {-2.0, false, 0, 1.0, {}},
        {1.0, true, 0, 1.0, kReversed},
    };
    for (const auto& row : rows) {
        ProjectBuilder project;
        auto sequence = project.Sequence(u"Seq");
        sequence.AudioTrack(u"A1", {{u"A", 0, 4}}).Speed(0, 0, row.speed, row.reversed);
        boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
        tbses::MemorySession session;
        auto* clip = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
        tbsdk::InterfacePtr<tbses::IEditStretch> stretch(clip->GetStretch());
        EXPECT_EQ(tbs::project::TranslateClipSpeed(Query<BE::IClipTrackItem>(sequence.ItemRef(0, 0)), context, stretch), 0);
        EXPECT_EQ(clip->stretch->mode, row.mode) << row.speed;
        EXPECT_EQ(clip->stretch->ratio, row.ratio) << row.speed;
        EXPECT_EQ(context->warnings.size(), row.warning.empty() ? 0u : 1u) << row.speed;
        if (!row.warning.empty() && !context->warnings.empty()) {
            EXPECT_EQ(*context->warnings.begin(), row.warning);
        }
    }
}

TEST(ClipSpeed, MissingInputsChangeNothing) {
    ProjectBuilder project;
    auto sequence = project.Sequence(u"Seq");
    // Speed 2.0 would give mode 1 and ratio 0.5, so the values checked at the end show that none
    // of the three calls wrote anything.
    sequence.AudioTrack(u"A1", {{u"A", 0, 4}}).Speed(0, 0, 2.0);
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    tbses::MemorySession session;
    auto* clip = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
    tbsdk::InterfacePtr<tbses::IEditStretch> stretch(clip->GetStretch()), none;
    auto item = Query<BE::IClipTrackItem>(sequence.ItemRef(0, 0));
    EXPECT_EQ(tbs::project::TranslateClipSpeed(item, context, none), 1);
    EXPECT_EQ(tbs::project::TranslateClipSpeed({}, context, stretch), 1);
    // The item reference taken above still leads to this model object, so the removal reaches it
    // without a new query.
    sequence.Item(0, 0)->childClip.reset();
    EXPECT_EQ(tbs::project::TranslateClipSpeed(item, context, stretch), 1);
    EXPECT_EQ(clip->stretch->mode, 0);
    EXPECT_EQ(clip->stretch->ratio, 1.0);
}

}  // namespace

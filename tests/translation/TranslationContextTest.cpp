/*
 * Checks the state shared by a translation, held in the read and write contexts, and the object
 * that passes progress on to sessions. MemorySession stands at the other end and records what it
 * receives, while its live use count shows whether references are given back. Binding a session to
 * a context also sets that context's gain mapping, and for a write context the ticks per frame.
 * Progress goes out to each session that was set, and their answers come back as one abort state.
 */
#include <gtest/gtest.h>

#include <limits>

#include <tbs/project/TranslationContext.h>
#include <tbs/project/TranslationProgress.h>

#include "be/InterfaceIDs.h"
#include "support/ProjectBuilder.h"
#include "tbses/MemorySession.h"

namespace {

using qelcore::UTF16String;
using qelcore::classref::Query;
using tbs::project::TranslationProgress;
using tbses::ProgressReport;

// The warnings are a set, so the second "b" is dropped and the order is the sorted one, not the
// order of adding. For the frame length the largest int64 value means "not set".
TEST(TranslationContext, WarningsAreHeldOnceInOrder) {
    tbs::project::ReadTranslationContextPtr context(new tbs::project::ReadTranslationContext);
    context->AddWarning(u"b");
    context->AddWarning(u"a");
    context->AddWarning(u"b");
    EXPECT_EQ(context->warnings, (std::set<UTF16String>{u"a", u"b"}));
    EXPECT_EQ(context->ticksPerFrame, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(context->GetSampleRate(), 0u) << "not set gives 0";
    context->ticksPerFrame = qelmediatypes::TickTime::kTicksPerSecond / 48000;
    EXPECT_EQ(context->GetSampleRate(), 48000u);
}

TEST(TranslationContext, SessionsAreHeldByCountedReferencesWithTheirGainMapping) {
    // Read before any context is bound. The session itself outlives the inner scope below, yet the
    // count returns to this value, so only references held on it are counted.
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    tbses::MemorySession session;
    session.SetSampleRate(48000);
    {
        tbs::project::ReadTranslationContextPtr read(new tbs::project::ReadTranslationContext);
        read->BindEditSession(session.Edit());
        // The two mappings are inverse to each other: a gain of 2.0 goes to the edit lane as 1.0,
        // and a lane value of 1.0 comes back as a gain of 2.0.
        EXPECT_EQ(read->gainMapping(2.0f), 1.0f) << "edit lane = gain x 0.5";
        tbs::project::WriteTranslationContextPtr write(new tbs::project::WriteTranslationContext);
        write->BindQuerySession(session.Query());
        EXPECT_EQ(write->gainMapping(1.0f), 2.0f) << "query gain = lane x 2";
        EXPECT_EQ(write->ticksPerFrame, qelmediatypes::TickTime::kTicksPerSecond / 48000);
        EXPECT_GT(tbses::testing::GetLiveUseCount(), baseline);
    }
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline) << "every use is released with the contexts";

    // A session without a sample rate leaves the frame length at its "not set" value; 254016000000
    // can't be divided by 0.
    session.SetSampleRate(0);
    tbs::project::WriteTranslationContextPtr write(new tbs::project::WriteTranslationContext);
    write->BindQuerySession(session.Query());
    EXPECT_EQ(write->ticksPerFrame, std::numeric_limits<int64_t>::max());
}

TEST(TranslationContext, RenderedFilesKeepTheirTrackItems) {
    tbs::project::ReadTranslationContextPtr context(new tbs::project::ReadTranslationContext);
    // A weak pointer watches the item without keeping it alive, so after the scope only the map
    // key can be holding it. With a bare address as key, a later item at the same place could be
    // taken for one already rendered.
    std::weak_ptr<qelcore::classref::UnknownBase> watch;
    {
        tbs::testsupport::ProjectBuilder b;
        auto seq = b.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 1}}).Build();
        auto item = Query<BE::IClipTrack>(seq->GetAudioTrackGroup()->GetTrack(0))->GetTrackItems()[0];
        watch = item.GetShared();
        context->renderedFiles[item] = u"/render/a.wav";
    }
    EXPECT_FALSE(watch.expired()) << "the key is a counted reference: the address cannot be reused";
}

class TranslationProgressTest : public ::testing::Test {
protected:
    // Declared before progress so that they are destroyed after it; progress may still hold
    // references to them when it goes.
    tbses::MemorySession first, second;
    std::shared_ptr<TranslationProgress> progress = TranslationProgress::AllocateClassInstance();
};

// With no session to ask there is nobody to abort, so false here means "go on".
TEST_F(TranslationProgressTest, WithoutSessionReportsNothing) {
    progress->StartProgress(1, 2);
    EXPECT_FALSE(progress->UpdateProgress(1));
    EXPECT_FALSE(progress->GetAbort());
}

TEST_F(TranslationProgressTest, ReportsRatiosWithTheDescriptionToBothSessions) {
    progress->SetEditSession(first.Edit());
    progress->SetQuerySession(second.Query());
    // Starting only sets the range: two updates follow and exactly two reports are expected. The
    // description set between them applies from the next update on.
    progress->StartProgress(1, 4);
    progress->UpdateProgress(1);
    Query<tbs::project::IProgressDescription>(qelcore::classref::RefTo<BE::IProgress>(progress))->SetDescription(u"Clips");
    progress->UpdateProgress(3);
    const std::vector<ProgressReport> expected{{1, 4, 0, u""}, {3, 4, 0, u"Clips"}};
    EXPECT_EQ(first.GetProgressReports(), expected);
    EXPECT_EQ(second.GetProgressReports(), expected);
}

TEST_F(TranslationProgressTest, AFalseAnswerFromEitherSessionAbortsForGood) {
    progress->SetEditSession(first.Edit());
    progress->SetQuerySession(second.Query());
    // The sessions answer true for "go on", while UpdateProgress returns true for "abort", so the
    // scripted false is what turns the result true. The first session has no script, which shows
    // that one refusal is enough.
    second.ScriptProgressAnswers({true, false, true});
    progress->StartProgress(1, 3);
    EXPECT_FALSE(progress->UpdateProgress(1));
    EXPECT_TRUE(progress->UpdateProgress(2));
    EXPECT_TRUE(progress->UpdateProgress(3)) << "a later true does not clear it";
    EXPECT_TRUE(Query<MF::IAbort>(qelcore::classref::RefTo<BE::IProgress>(progress))->GetAbort());
}

TEST_F(TranslationProgressTest, ClassReferencesAndInterfaces) {
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> object;
    TranslationProgress::CreateInstanceRef(object);
    ASSERT_TRUE(object);
    // A plain pointer that is valid only as long as object holds its reference.
    auto* base = object.GetObject();
    EXPECT_NE(base->QueryMap(BE::ids::kIProgress), nullptr);
    EXPECT_NE(base->QueryMap(MF::IAbort::kIID), nullptr);
    EXPECT_NE(base->QueryMap(tbs::project::IProgressDescription::kIID), nullptr);
    EXPECT_EQ(base->QueryMap(BE::ids::kIProject), nullptr);
    auto ref = TranslationProgress::CreateClassRef();
    ASSERT_TRUE(ref);
    ref->SetEditSession(first.Edit());
    // Setting the same session twice must still count as one use. Neither object nor the fixture's
    // progress has a session, so the single extra use belongs to ref.
    ref->SetEditSession(first.Edit());  // the old use goes, the new one stays
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline + 1);
    ref.Reset();
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline) << "the destructor releases the session";
}

}  // namespace

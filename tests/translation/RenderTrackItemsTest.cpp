/*
 * Tests the rendering of track items that a session clip cannot play directly, from a single
 * render step up to collecting media information for a whole track group. The fixture builds one
 * sequence, and the tests look at what a run leaves in the context: the file for each item, the
 * index for each path, the in points and the warnings. File names are worked out without
 * rendering, which is how later runs find and reuse existing files. Mixer and edit counts tell a
 * reused file from a new render. Results separate a failed item, where the step goes on, from an
 * abort or an unusable name, which stops it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/ClipMediaInfo.h>
#include <tbs/project/TranslationContext.h>

#include "be/Action.h"
#include "media/MediaTestFiles.h"
#include "ml/CompilerMixer.h"
#include "qelcore/StringConversion.h"
#include "support/DescribedProgress.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "translation/TrackItemRendering.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

TickTime S(double seconds) { return ProjectBuilder::Seconds(seconds); }

ML::testing::SyntheticMediaDescriptor Stereo(double seconds) {
    ML::testing::SyntheticMediaDescriptor d;
    d.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
    d.media.duration = ProjectBuilder::Seconds(seconds);
    return d;
}

// Reads the file in binary mode, so two results are equal only if the files match byte for byte.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string U8(const std::u16string& text) { return qelcore::string::UTF16to8(text); }

// One track of the sequence "Main": a plain clip of A (4..8 s from 10 s), a clip of A that
// takes source channel 0 twice and is time remapped (10..12 s from 10 s), the nested sequence
// "Inner" (14..15 s) and the synthetic "Bars" (16..17 s). A is a file of 40 s.
class RenderTrackItemsTest : public ::testing::Test {
protected:
    // Item indices used throughout follow the order of the track's list: 0 is the plain clip, 1
    // the remapped one, 2 the nested sequence and 3 the synthetic clip. The body runs after all
    // members below are initialised, so the builder and the context are ready here.
    RenderTrackItemsTest() {
        path = media.Synthetic("a.wav", Stereo(40));
        builder.OpenedMediaClip(u"A", path);
        builder.SyntheticClip(u"Bars", 4, u"/synthetic/bars");
        builder.Sequence(u"Inner").AudioTrack(u"I1", {{u"A", 0, 1, 3}}).InProjectTree();
        main.AudioTrack(u"A1", {{u"A", 4, 8, 10}, {u"A", 10, 12, 10}, {u"Inner", 14, 15}, {u"Bars", 16, 17}});
        main.ChannelSources(0, 1, {0, 0}).Remapped(0, 1);
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
        context->sequence = main.Build();
        context->renderDirectory = renders.WidePath("renders");
    }
    InterfaceRef<BE::ITrackItem> Item(size_t index) const { return main.ItemRef(0, index); }
    InterfaceRef<BE::ITrackGroup> Group() const { return main.Build()->GetTrackGroup(BE::kMediaType_Audio); }
    std::set<std::string> RenderedNames() const {
        std::set<std::string> names;
        // Passing an error code makes a missing folder yield an empty listing instead of an
        // exception, so tests can ask for names when nothing was ever rendered.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(renders / "renders", error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Computes the path without rendering anything. It depends on the context's current render
    // directory and on the item's present state, so both must be as they will be during the
    // render.
    std::u16string RenderedPath(size_t index) const {
        std::u16string file, name;
        tbs::project::MakeRenderedMediaPath(context->renderDirectory, Item(index), file, name);
        return file;
    }
    // The index is taken by reference and moves forward during the call, so the member shows
    // afterwards where numbering would continue.
    int Render(std::vector<InterfaceRef<BE::ITrackItem>> items, uint32_t first = 0) {
        next = first;
        return tbs::project::RenderTrackItemsToFiles(items, next, context);
    }

    tbs::testsupport::MediaFiles media;
    tbs::testsupport::TempDir renders;
    std::u16string path;
    // Members are initialised in declaration order, and this one needs the temporary folder above
    // it while the sequence below needs the builder. Moving any of them would use an object before
    // it exists.
    ProjectBuilder builder{renders.WidePath("render.sproj")};
    tbs::testsupport::SequenceBuilder main = builder.Sequence(u"Main");
    std::shared_ptr<tbs::testsupport::DescribedProgress> progress =
        qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>();
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context{new tbs::project::ReadTranslationContext};
    uint32_t next = 0;
};

// Two items starting at index 3 take 3 and 4 and leave the next index at 5. The second half
// repeats the step with an empty context, as a separate later read would.
TEST_F(RenderTrackItemsTest, RendersRecordsAndNumbersEachItemAndReusesItsFileLater) {
    const auto remapped = RenderedPath(1), nested = RenderedPath(2);
    ASSERT_EQ(Render({Item(1), Item(2)}, 3), 0);
    EXPECT_EQ(RenderedNames(), (std::set<std::string>{U8(remapped.substr(remapped.rfind(u'/') + 1)),
                                                      U8(nested.substr(nested.rfind(u'/') + 1))}));
    EXPECT_EQ(context->renderedFiles.at(Item(1)), remapped);
    EXPECT_EQ(context->renderedFiles.at(Item(2)), nested);
    EXPECT_EQ(context->mediaFileIndices.at(remapped), 3u);
    EXPECT_EQ(context->mediaFileIndices.at(nested), 4u);
    EXPECT_EQ(next, 5u);
    EXPECT_TRUE(context->warnings.empty());
    EXPECT_EQ(progress->GetDescriptions(), (std::vector<std::u16string>{u"Rendering A", u"Rendering Inner"}));
    // The rendered clip's file starts 2 s before its in point: its session clip plays it from
    // 2 s, while the clip itself keeps its in point of 10 s.
    EXPECT_EQ(context->renderedInPoints.at(Item(1)), S(2));
    // The nested sequence is used from its beginning, so there is no earlier material to include
    // and its file has no lead.
    EXPECT_EQ(context->renderedInPoints.at(Item(2)), S(0));
    EXPECT_EQ(main.Item(0, 1)->childClip->clip->inPoint, S(10));

    // A later run over the same project finds the file by the same name: nothing is mixed or
    // edited, the bytes stay, and the session clip starts where the render put it.
    const auto bytes = Bytes(U8(remapped));
    // A new context drops all records of the first run, so the file on disk is the only thing that
    // can lead to reuse. The counts taken just below are the baseline for showing that no mixer
    // was created and no edit was made.
    context = new tbs::project::ReadTranslationContext;
    context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
    context->sequence = main.Build();
    context->renderDirectory = renders.WidePath("renders");
    const size_t mixers = ML::testing::GetMixerCount();
    const size_t edits = BE::testing::GetEditRecord().size();
    ASSERT_EQ(Render({Item(1)}), 0);
    EXPECT_EQ(ML::testing::GetMixerCount(), mixers);
    EXPECT_EQ(Bytes(U8(remapped)), bytes);
    EXPECT_EQ(context->renderedFiles.at(Item(1)), remapped);
    EXPECT_EQ(context->renderedInPoints.at(Item(1)), S(2));
    EXPECT_EQ(main.Item(0, 1)->childClip->clip->inPoint, S(10));
    EXPECT_EQ(BE::testing::GetEditRecord().size(), edits);
}

TEST_F(RenderTrackItemsTest, SyntheticMediaWithItsContentFlagIsPlayedFromTwoSecondsAndKeepsItsInPoint) {
    // Bars plays 3..4 s of its 4 s. The render takes the 2 s in point such media gets, then
    // puts the clip's own back; a later run that reuses the file starts its clip there too.
    auto clip = main.Item(0, 3)->childClip->clip;
    clip->content->flag = true;
    clip->inPoint = S(3);
    clip->outPoint = S(4);
    ASSERT_EQ(Render({Item(3)}), 0);
    EXPECT_EQ(context->renderedInPoints.at(Item(3)), S(2));
    EXPECT_EQ(clip->inPoint, S(3));
    // Forgetting the recorded in point forces the second run to produce it again. Otherwise the
    // value left by the first run would satisfy the check.
    context->renderedInPoints.clear();
    const size_t mixers = ML::testing::GetMixerCount();
    ASSERT_EQ(Render({Item(3)}), 0);
    EXPECT_EQ(ML::testing::GetMixerCount(), mixers) << "reused";
    EXPECT_EQ(context->renderedInPoints.at(Item(3)), S(2));
    EXPECT_EQ(clip->inPoint, S(3));
}

TEST_F(RenderTrackItemsTest, AFolderThatCannotBeMadeRendersNothing) {
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // folder should go. Creating the directory then fails, and the step answers 1 before giving
    // any item a file or an index.
    std::ofstream(renders / "renders") << "a file in the way";
    EXPECT_EQ(Render({Item(1), Item(2)}), 1);
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{u"Failed to create render destination directory \"" +
                                                            context->renderDirectory + u"\""}));
    EXPECT_TRUE(context->renderedFiles.empty());
    EXPECT_TRUE(context->mediaFileIndices.empty());
    EXPECT_EQ(main.Item(0, 1)->childClip->clip->inPoint, S(10));
}

TEST_F(RenderTrackItemsTest, AFailedRenderIsWarnedAboutAndTheNextItemStillRenders) {
    // Only a regular file counts as an earlier render: a folder of that name is rendered over,
    // which fails.
    std::filesystem::create_directories(U8(RenderedPath(1)));
    // A failed render does not make the step fail: the result is 0 and the loss appears only as a
    // warning. The failed item still uses up index 0, so the next one gets 1.
    ASSERT_EQ(Render({Item(1), Item(2)}), 0);
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{u"Failed to render media to \"" + RenderedPath(1) + u"\"."}));
    EXPECT_FALSE(context->renderedFiles.count(Item(1)));
    EXPECT_EQ(context->mediaFileIndices.at(RenderedPath(1)), 0u) << "its path is numbered all the same";
    EXPECT_EQ(context->renderedFiles.at(Item(2)), RenderedPath(2));
    EXPECT_EQ(context->mediaFileIndices.at(RenderedPath(2)), 1u);
    EXPECT_EQ(main.Item(0, 1)->childClip->clip->inPoint, S(10));
}

TEST_F(RenderTrackItemsTest, AnAbortStopsTheStepWithoutAWarning) {
    // The abort is set before the step begins, yet one description is recorded, so the first item
    // is announced before the abort takes effect. The result 8 identifies the abort, and no
    // warning is added because nothing went wrong.
    progress->SetAbort(true);
    EXPECT_EQ(Render({Item(1), Item(2)}), 8);
    EXPECT_TRUE(context->warnings.empty());
    EXPECT_TRUE(context->renderedFiles.empty());
    EXPECT_TRUE(RenderedNames().empty());
    EXPECT_EQ(progress->GetDescriptions().size(), 1u) << "the second item is not started";
    // The comma expression switches rendering on and then passes the same context. Collecting must
    // hand the abort result up unchanged instead of turning it into success or a general failure.
    EXPECT_EQ(tbs::project::CollectClipMediaInfo(Group(), (context->renderTrackItems = true, context)), 8);
}

TEST_F(RenderTrackItemsTest, AnItemWithoutAFileNameStopsTheStep) {
    // A sequence without tracks gets no file name. Unlike a render that fails, this ends the step
    // with 1, so the valid nested item after it is neither rendered nor numbered.
    builder.Sequence(u"Silent").InProjectTree();
    main.AudioTrack(u"A2", {{u"Silent", 0, 1}});
    EXPECT_EQ(Render({main.ItemRef(1, 0), Item(2)}), 1);
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{u"Failed to render media to \"\"."}));
    EXPECT_TRUE(context->renderedFiles.empty());
    EXPECT_TRUE(context->mediaFileIndices.empty());
}

TEST_F(RenderTrackItemsTest, NothingHappensWithoutItemsOrWithoutAProgressDescription) {
    EXPECT_EQ(Render({}), 0);
    EXPECT_TRUE(context->warnings.empty());
    // This progress object cannot show a description, so the remapped clip is skipped while the
    // step still succeeds. The render folder must not be created either.
    context->progress = qelcore::classref::RefTo<BE::IProgress>(BE::testing::CreateRecordingProgress());
    EXPECT_EQ(Render({Item(1)}), 0);
    EXPECT_TRUE(context->renderedFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(renders / "renders"));
    // The clip that was not rendered is named, not dropped without a word.
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{
                                     u"Clip A needs a render, but the read's progress cannot show one, so its audio was "
                                     u"not carried over."}));
}

TEST_F(RenderTrackItemsTest, CollectingMediaInfoWarnsWithTheSwitchOffAndRendersWithItOn) {
    // Keeps the source path of A under its own name for the expected tables below.
    const std::u16string pathOf = path;
    const auto warning = [](const char* what) { return qelcore::string::UTF8to16(what); };
    struct Case {
        bool renderSwitch;
        std::set<std::u16string> warnings;
        std::map<std::u16string, uint32_t> indices;
        size_t rendered;
    };
    // Indices continue after the highest one present, not after the number of entries: a single
    // entry with index 5 makes the next one 6. With rendering off, items without a usable file
    // share the empty path and thus one index. With it on, each rendered item gets an index of its
    // own.
    const Case cases[] = {
        {false,
         {warning("Source to Clip Channel Routing for clip A could not be translated."),
          warning("Time Remapping  keyframes for clip A could not be translated."),
          warning("Nested Keldran Pro sequences are not supported.")},
         {{u"/elsewhere.wav", 5}, {pathOf, 6}, {u"", 7}},
         0},
        {true,
         {},
         {{u"/elsewhere.wav", 5}, {pathOf, 6}, {RenderedPath(1), 7}, {RenderedPath(2), 8}, {RenderedPath(3), 9}},
         3},
    };
    // The row with rendering off has to come first, because files on disk are not removed between
    // rows and it expects an empty folder. The context is shared as well, so the fields being
    // compared are reset each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderSwitch);
        context->renderTrackItems = c.renderSwitch;
        context->warnings.clear();
        context->renderedFiles.clear();
        context->mediaFileIndices = {{u"/elsewhere.wav", 5}};
        ASSERT_EQ(tbs::project::CollectClipMediaInfo(Group(), context), 0);
        EXPECT_EQ(context->warnings, c.warnings);
        EXPECT_EQ(context->mediaFileIndices, c.indices);
        EXPECT_EQ(context->renderedFiles.size(), c.rendered);
        EXPECT_EQ(RenderedNames().size(), c.rendered);
    }
    // The context still holds the results of the last row, the one with rendering on, which this
    // check relies on.
    EXPECT_EQ(context->renderedFiles.at(Item(3)), RenderedPath(3));
    EXPECT_EQ(tbs::project::CollectClipMediaInfo({}, context), 1);
}

TEST_F(RenderTrackItemsTest, ANestedSequenceWithMissingMediaIsNotRendered) {
    builder.MediaClip(u"Gone", 10);  // its file is not there
    builder.Sequence(u"Broken").AudioTrack(u"B1", {{u"Gone", 0, 1}}).InProjectTree();
    // Adds a second track to the sequence, so the broken item is found at track 1, item 0, and the
    // three items that need rendering on the first track stay as they were.
    main.AudioTrack(u"A2", {{u"Broken", 0, 1}});
    context->renderTrackItems = true;
    ASSERT_EQ(tbs::project::CollectClipMediaInfo(Group(), context), 0);
    EXPECT_FALSE(context->renderedFiles.count(main.ItemRef(1, 0)));
    // The missing media keeps the item from being rendered without failing the collection or
    // adding a warning, so the empty path is the trace it leaves here.
    EXPECT_TRUE(context->mediaFileIndices.count(u"")) << "it goes over with the empty path";
    EXPECT_EQ(context->renderedFiles.size(), 3u) << "the other items are rendered";
    EXPECT_TRUE(context->warnings.empty());
}

}  // namespace

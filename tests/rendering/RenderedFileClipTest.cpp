/*
 * Checks how a rendered audio file takes the place of a track item's clip. A test makes a file by
 * the mixdown, by sox or as plain silence, and `Replace` then gathers edits in `compound`. They
 * take effect when `RunCompound` executes it, so a test can look at the gathered actions first and
 * at the item afterwards. The expanded start stored on the item ties file time to sequence time,
 * and a successful replacement uses it up. Further tests cover what the options reset or remove,
 * files that hold no media, and the helpers for channel layouts and time displays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>
#include "WaveTestTools.h"

#include "be/Action.h"
#include "be/ComponentEditing.h"
#include "be/Progress.h"
#include "frame/StaticConstants.h"
#include "media/MediaTestFiles.h"
#include "ml/MediaBackend.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Trace.h"
#include "rendering/AudioMixdown.h"
#include "rendering/RenderedFileClip.h"
#include "rendering/RenderingUtils.h"
#include "rendering/WaveFile.h"
#include "rendering/WaveFormat.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "translation/BackendAccess.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::TempDir;
namespace project = tbs::project;

TickTime Seconds(double s) { return ProjectBuilder::Seconds(s); }

/// A silent 16-bit stereo file of `seconds` at 48000 Hz written by the library's own writer.
qelcore::UTF16String WriteWave(const TempDir& dir, const std::string& name, double seconds) {
    int32_t error = 0;
    auto file = qelaudiofile::WaveFile::CreateWithAudioFormat(
        dir.WidePath(name), 48000, 2, 2, 16, qelaudiofile::kSampleKindInteger, {}, 1, &error, false);
    if (!file) return {};
    // Four bytes a frame, two channels of two bytes each: 4 s take 4 x 48000 x 4 = 768000 bytes.
    const std::vector<uint8_t> zeros(size_t(seconds * 48000) * 4, 0);
    // Closing counts as part of the writing. A failure at any step gives an empty path, which the
    // tests assert on before they use it.
    if (!file->WriteSampleBytes(0, int32_t(zeros.size()), zeros.data(), &error) || !file->Close()) return {};
    return dir.WidePath(name);
}

/// A stereo tone of `seconds` made by sox.
qelcore::UTF16String SoxWave(const TempDir& dir, const std::string& name, double seconds) {
    // Starts at a failing value, so a run that reports no status is not mistaken for success. The
    // result is judged by the exit status, not by the text sox prints.
    int status = -1;
    wavetest::Run("sox -n -r 48000 -c 2 -b 24 " + wavetest::Quote(dir / name) + " synth " +
                      std::to_string(seconds) + " sine 440 2>&1",
                  &status);
    return status == 0 ? dir.WidePath(name) : qelcore::UTF16String();
}

/// One audio item from 10 s to 14 s of a 20 s clip (in point 3 s), its chain the built-in
/// volume, channel volume and one effect, its panner animated.
class RenderedFileClipTest : public ::testing::Test {
protected:
    void SetUp() override { Build(false); }
    /// `openedMedia`: the clip's media is a file the importer opens (synthetic samples), so
    /// the item can be rendered.
    void Build(bool openedMedia) {
        if (openedMedia) {
            ML::testing::SyntheticMediaDescriptor d;
            d.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
            d.media.duration = Seconds(20);
            builder.OpenedMediaClip(u"A", media.Synthetic("a.wav", d));
        } else {
            builder.MediaClip(u"A", 20);
        }
        auto seq = builder.Sequence(u"Seq").AudioTrack(u"A1", {{u"A", 10, 14, 3}});
        sequence = seq.Build();
        item = seq.Item(0, 0);
        // Levels and pan start away from neutral, and the panner and the effect have one key each,
        // at 0.5 s and 1 s. That makes a reset, a removal and a shift of keys all visible.
        volume = builder.Volume(1, 0.5f);
        channelVolume = builder.ChannelVolume(2, {0.25f, 0.25f});
        effect = builder.Effect("Reverb", 3, {builder.FloatParam(0.3f, {Key(1.0, 0.1f)})});
        ProjectBuilder::SetChain(item->chain, {volume, channelVolume, effect});
        builder.SetPanner(item->panner, "StereoToStereoPanProcessor",
                          {builder.FloatParam(0.2f, {Key(0.5, 0.9f)})});
        // Kept so that a test can check that the replacement edits this clip object and does not
        // exchange it.
        oldClip = item->childClip->clip;
        // Clears the dirty state left by the building, so that IsDirty later speaks of what the
        // test did.
        builder.Clean();
        compound = BE::CreateCompoundAction();
    }
    /// A fresh project and item, for one case of a table.
    void Renew(bool openedMedia = false) {
        // `dir` and `media` are left as they are, so a sound file made before a loop serves its
        // cases. Build then refills the members that referred to the old project, the compound
        // among them.
        builder = ProjectBuilder();
        Build(openedMedia);
    }
    /// The item's audio rendered by the mixdown (with its media handles) to `name`.
    qelcore::UTF16String Render(const std::string& name) {
        boost::intrusive_ptr<project::ReadTranslationContext> context{new project::ReadTranslationContext};
        auto progress = BE::testing::CreateRecordingProgress();
        context->progress = qelcore::classref::RefTo<BE::IProgress>(progress);
        context->sequence = sequence;
        const int result = project::RenderClipAudioToFile(sequence, dir.WidePath(name),
                                                          BE::model::Ref<BE::ITrackItem>(item), context);
        // A result other than kRenderDone becomes an empty path, which the caller asserts on.
        return result == project::kRenderDone ? dir.WidePath(name) : qelcore::UTF16String();
    }
    static MF::Keyframe<float> Key(double seconds, float value) {
        MF::Keyframe<float> key;
        key.time = Seconds(seconds);
        key.value = value;
        return key;
    }
    InterfaceRef<BE::IClipTrackItem> ClipItem() const { return BE::model::Ref<BE::IClipTrackItem>(item); }
    InterfaceRef<BE::IProperties> ItemProperties() const { return Query<BE::IProperties>(ClipItem()); }
    // Does by hand what the render does itself: stores the sequence time at which the file begins.
    // For the item at 10 s, a value of 8 means that the file opens with 2 s of lead.
    void SetExpandedStart(double seconds) {
        ItemProperties()->Write(tbs::constants::kExpandedOffset,
                                BE::SerializeableValue<int64_t>(Seconds(seconds).GetTicks()), 0);
    }
    // Gathers the edits without running them. The removal of the stored expanded start does not
    // wait for the run: it is gone when this returns, provided the file could be used.
    void Replace(const qelcore::UTF16String& path, const project::RenderSourceOptions& options) {
        project::ReplaceTrackItemWithRenderedFile(
            path, builder.Project(), sequence, BE::model::Ref<BE::IMasterClip>(builder.MasterClipImpl(u"A")),
            ClipItem(), options, compound);
    }
    // Runs the gathered edits as one action on the project; the tests take a negative result as
    // failure.
    int32_t RunCompound() {
        InterfaceRef<qelcore::classref::UnknownBase> out;
        return Query<BE::IExecutor>(builder.Project())->Execute(Query<BE::IAction>(compound), out);
    }
    std::vector<std::string> Kinds() const { return BE::testing::GetCompoundActionKinds(compound); }
    static project::RenderSourceOptions Options(uint32_t effectsMode, bool stripClipVolume) {
        project::RenderSourceOptions options;
        options.effectsMode = effectsMode;
        options.stripClipVolume = stripClipVolume;
        return options;
    }
    // Comparing the whole list of times also shows a key that was added or lost.
    static std::vector<int64_t> KeyTicks(const std::shared_ptr<BE::model::ComponentParamImpl>& param) {
        std::vector<int64_t> times;
        for (const auto& key : param->floatKeys) times.push_back(key.time.GetTicks());
        return times;
    }

    TempDir dir;
    tbs::testsupport::MediaFiles media;
    ProjectBuilder builder;
    InterfaceRef<BE::ISequence> sequence;
    std::shared_ptr<BE::model::TrackItemImpl> item;
    std::shared_ptr<BE::model::ComponentImpl> volume, channelVolume, effect;
    std::shared_ptr<BE::model::ClipImpl> oldClip;
    InterfaceRef<BE::ICompoundAction> compound;
};

TEST_F(RenderedFileClipTest, RenderedFilesBecomeTheItemsTrimmedClipThroughOneCompound) {
    struct Case {
        const char* made;
        bool rendered;  // by the mixdown, which stores the expanded start itself
    } cases[] = {{"by the render", true}, {"by sox", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        Renew(c.rendered);
        qelcore::UTF16String path;
        if (c.rendered) {
            path = Render("rendered.wav");
            // Taken again after the render, so that the identity check below concerns the
            // replacement alone.
            oldClip = item->childClip->clip;
        } else {
            // 8 s is the length the render should give as well: 4 s of item and 2 s on either
            // side. Both cases can then share the checks that follow.
            path = SoxWave(dir, "sox.wav", 8);
            SetExpandedStart(8);  // a 2 s lead: the file starts 2 s before the item
        }
        ASSERT_FALSE(path.empty());
        // The file holds the item with 2 s of media on either side.
        const auto info = wavetest::SndfileRead(std::filesystem::path(qelcore::string::UTF16to8(path)), 0, 1);
        EXPECT_EQ(info.frames, 8 * 48000);
        TickTime expandedStart;
        ASSERT_TRUE(tbs::project::GetTickTimeProperty(ItemProperties(), tbs::constants::kExpandedOffset,
                                                      expandedStart));
        // 10 - 2 = 8. The in point of 3 s and the out point of 7 s in 20 s of media leave room for
        // both handles in full, so the rendered case gets the same value as the one set by hand.
        EXPECT_EQ(expandedStart, Seconds(8));
        Replace(path, Options(0, true));
        // Order matters here: the new clip joins the project first, then the two channels are
        // pointed at its content, then the trim is set, and the keys are shifted last.
        EXPECT_EQ(Kinds(), (std::vector<std::string>{"BE.AddItems", "BE.SetChannelSource",
                                                     "BE.SetChannelSource", "BE.SetInPoint", "BE.SetOutPoint",
                                                     "BE.Compound", "BE.OffsetKeys", "BE.OffsetChainKeys"}));
        // Used up already, before the compound runs. A value left behind would be applied to a
        // later file that may have no such lead.
        EXPECT_FALSE(ItemProperties()->Has(tbs::constants::kExpandedOffset));

        ASSERT_GE(RunCompound(), 0);
        auto newMaster = item->childClip->masterClip;
        ASSERT_TRUE(newMaster);
        EXPECT_NE(newMaster, builder.MasterClipImpl(u"A"));
        EXPECT_EQ(BE::MasterClipUtils::GetMediaFilePath(BE::model::Ref<BE::IMasterClip>(newMaster)), path);
        // The new clip item sits in the project's root.
        auto shown = newMaster->GetProjectItem();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetParent().Get(), builder.Root().Get());
        // Trimmed to the item's extent in the file's time; the item stays where it was.
        EXPECT_EQ(item->childClip->clip->inPoint, Seconds(2));
        EXPECT_EQ(item->childClip->clip->outPoint, Seconds(6));
        // The clip object survives with new content and trim; the master clip next to it is the
        // one that changes.
        EXPECT_EQ(item->childClip->clip, oldClip);
        EXPECT_EQ(item->start, Seconds(10));
        EXPECT_EQ(item->end, Seconds(14));
        // Each channel takes its own channel of the file.
        for (uint32_t ch = 0; ch < 2; ++ch) {
            InterfaceRef<BE::IContent> content;
            // Starts at the unrouted value, so that a channel for which nothing is filled in
            // cannot pass for channel 0.
            uint64_t source = BE::IAudioClip::kUnroutedChannel;
            oldClip->GetChannelSource(ch, content, source);
            EXPECT_EQ(content.Get(), newMaster->GetContent().Get());
            EXPECT_EQ(source, ch);
        }
        // Keys move with the clip: by the new in point (start offset 0).
        EXPECT_EQ(KeyTicks(item->panner->params[0]), std::vector<int64_t>{Seconds(2.5).GetTicks()});
        // The effect's key goes from 1 to 1 + 2 = 3 s. Its parameter is at index 1 of the
        // component, whereas the panner's is at index 0.
        EXPECT_EQ(KeyTicks(effect->params[1]), std::vector<int64_t>{Seconds(3).GetTicks()});
        EXPECT_TRUE(builder.Project()->IsDirty());
    }
}

TEST_F(RenderedFileClipTest, WithoutTheExpandedStartTheClipRunsFromZeroForTheItemsDuration) {
    const auto path = SoxWave(dir, "long.wav", 8);
    ASSERT_FALSE(path.empty());
    Replace(path, Options(0, true));
    ASSERT_GE(RunCompound(), 0);
    // Without a stored start the file is taken to begin with the item, so the in point is 0 and
    // the out point is the item's length, 14 - 10 = 4 s. The file's remaining 4 s stay reachable
    // as media, which the media end of 8 shows.
    EXPECT_EQ(item->childClip->clip->inPoint, Seconds(0));
    EXPECT_EQ(item->childClip->clip->outPoint, Seconds(4));
    EXPECT_EQ(item->childClip->clip->GetMediaEnd(), Seconds(8));
}

TEST_F(RenderedFileClipTest, AMultichannelClipRoutesEachContentToTheChannelOfItsIndex) {
    // A stereo clip takes the file's channels one to one. A multichannel clip feeds clip
    // channel k from content k: the file's one content goes to channel 0 (its channels in
    // turn, the last stays), and channel 1 keeps its own channel of the file.
    const auto path = WriteWave(dir, "routed.wav", 4);
    ASSERT_FALSE(path.empty());
    const struct {
        MF::AudioChannelType type;
        // The second row traced: clip channel 0 is given source 0 and then source 1, and the later
        // one wins; clip channel 1 has source 1. That makes {1, 1} where stereo gives {0, 1}.
        std::vector<uint64_t> sources;  // source channel per clip channel
    } cases[] = {
        {MF::kAudioChannelType_Stereo, {0, 1}},
        {MF::kAudioChannelType_MultiChannel, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Renew();
        // Set before Replace, so that the edits are gathered for a clip of this type.
        oldClip->channelType = c.type;
        Replace(path, Options(0, true));
        ASSERT_GE(RunCompound(), 0);
        EXPECT_EQ(oldClip->GetAudioChannelType(), c.type);
        for (uint32_t ch = 0; ch < c.sources.size(); ++ch) {
            InterfaceRef<BE::IContent> content;
            uint64_t source = BE::IAudioClip::kUnroutedChannel;
            oldClip->GetChannelSource(ch, content, source);
            EXPECT_EQ(content.Get(), item->childClip->masterClip->GetContent().Get()) << ch;
            EXPECT_EQ(source, c.sources[ch]) << ch;
        }
    }
}

// A clip volume that was not stripped before rendering is already in the samples, so leaving it on
// the clip would apply it twice; the same holds for rendered effects left in the chain. What was
// stripped is not in the file and has to stay on the item.
TEST_F(RenderedFileClipTest, WhatTheFileHoldsIsNeutralisedAsTheOptionsSay) {
    const auto path = WriteWave(dir, "mix.wav", 4);
    ASSERT_FALSE(path.empty());
    struct Case {
        uint32_t effectsMode;
        bool stripClipVolume;
        bool reset;          // volume and panner back to neutral
        bool effectRemoved;  // and the clip marked to skip its sound adjustments
    } cases[] = {
        {0, false, true, false},  // the clip's volume is in the file
        {2, true, false, true},   // its effects are
        {3, true, false, true},   // kept by this road too
        {1, false, true, true},   // an effect that cannot be carried over was rendered in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "effects " << c.effectsMode << ", strip " << c.stripClipVolume);
        Renew();
        Replace(path, Options(c.effectsMode, c.stripClipVolume));
        ASSERT_GE(RunCompound(), 0);
        // Levels are floats, so neutral is tested with a tolerance and not by equality.
        const auto unity = [](float level) {
            return std::abs(level - tbs::testsupport::kUnityVolumeLevel) < 1e-6f;
        };
        EXPECT_EQ(unity(volume->params[1]->floatValue), c.reset);
        EXPECT_EQ(unity(channelVolume->params[2]->floatValue), c.reset);
        // A reset must remove the key as well as set the value to 0.5, because a remaining key
        // would go on animating the pan.
        EXPECT_EQ(item->panner->params[0]->floatKeys.empty() && item->panner->params[0]->floatValue == 0.5f,
                  c.reset);
        std::vector<std::shared_ptr<BE::model::ComponentImpl>> left;
        left.push_back(volume);
        left.push_back(channelVolume);
        if (!c.effectRemoved) left.push_back(effect);
        // The two volume components are reset where they stand and never leave the chain; only the
        // effect is taken out. Comparing pointers shows that they are the same objects in the same
        // order.
        EXPECT_EQ(item->chain->components, left);
        EXPECT_EQ(project::GetSkipZnwTranslation(ItemProperties()), c.effectRemoved);
    }
}

TEST_F(RenderedFileClipTest, TheSkipMarkIsWrittenAtOnceAndReadBack) {
    auto properties = ItemProperties();
    // An empty property view and an absent property both read as false, so callers need not test
    // for either first.
    EXPECT_FALSE(project::GetSkipZnwTranslation({}));
    EXPECT_FALSE(project::GetSkipZnwTranslation(properties));
    properties->Write(tbs::constants::kSkipZNWTranslation, BE::SerializeableValue<std::string>("true"), 0);
    EXPECT_FALSE(project::GetSkipZnwTranslation(properties));  // not a boolean
    // Besides being read as false, this leaves a boolean in place that the mark has to replace.
    properties->Write(tbs::constants::kSkipZNWTranslation, BE::SerializeableValue<bool>(false), 0);
    EXPECT_FALSE(project::GetSkipZnwTranslation(properties));

    // Needs no compound: the mark can be read as soon as the call returns.
    project::MarkSkipZnwTranslation(InterfaceRef<qelcore::classref::UnknownBase>::FromObject(ClipItem()));
    EXPECT_TRUE(project::GetSkipZnwTranslation(properties));
    const auto record = BE::testing::GetEditRecord();
    // Looks up the mark's own edit by its kind, to see under which hold of the lock it ran; 0
    // would mean none.
    const auto run =
        std::find_if(record.begin(), record.end(), [](const auto& e) { return e.kind == "BE.SetProperty"; });
    ASSERT_NE(run, record.end());
    EXPECT_NE(run->hold, 0u);  // its caller held the upgrade lock
}

TEST_F(RenderedFileClipTest, FilesThatGiveNoMediaLeaveEverythingAsItWas) {
    const auto empty = dir.WidePath("empty.synth");
    ML::testing::SyntheticMediaDescriptor noClips;
    noClips.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
    // This file can be opened but offers no media, a different failure from that of the missing
    // file below.
    noClips.media.mediaCount = 0;
    ML::testing::SetSyntheticMedia(empty, noClips);
    // Hides the fixture's member of the same name for the rest of this test.
    std::vector<InterfaceRef<BE::IMedia>> media;
    EXPECT_EQ(project::CreateFileMediaForRenderedFile(empty, TickTime(5292000), media),
              qelcore::codes::kGeneralFailure);
    EXPECT_TRUE(media.empty());
    const auto missing = dir.WidePath("missing.wav");
    EXPECT_LT(project::CreateFileMediaForRenderedFile(missing, TickTime(5292000), media), 0);
    // The missing file has a negative code of its own, so a caller can tell it from a file that
    // opens and holds nothing.
    EXPECT_NE(project::CreateFileMediaForRenderedFile(missing, TickTime(5292000), media),
              qelcore::codes::kGeneralFailure);

    SetExpandedStart(8);
    // Cleaned after the property write, so that a dirty project at the end could only come from
    // the replacements.
    builder.Clean();
    const auto oldMaster = item->childClip->masterClip;
    const auto oldContent = oldClip->content;
    qelcore::debug::testing::ResetTrace();
    qelcore::debug::SetTraceLevel("TbStrandelSupport.RenderedFileClip", 1);
    for (const auto& path : {empty, missing, qelcore::UTF16String()}) {
        // With a usable file, mode 2 removes the effect and sets the skip mark, so the empty
        // compound and the absent mark are due to the file and not to the options.
        Replace(path, Options(2, false));
        EXPECT_EQ(compound->GetActionCount(), 0u);
        EXPECT_EQ(item->childClip->masterClip, oldMaster);
        EXPECT_EQ(oldClip->content, oldContent);
        // A replacement that fails keeps the expanded start, so another attempt can still relate a
        // file to the item.
        EXPECT_TRUE(ItemProperties()->Has(tbs::constants::kExpandedOffset));
        EXPECT_FALSE(project::GetSkipZnwTranslation(ItemProperties()));
        EXPECT_EQ(Query<BE::IProjectItemContainer>(builder.Root())->GetItems().size(), 0u);
        EXPECT_EQ(builder.Impl()->MasterClips().size(), 1u);
    }
    EXPECT_FALSE(builder.Project()->IsDirty());
    size_t traced = 0;  // the two files; an empty path is no failure
    for (const auto& line : qelcore::debug::testing::GetTraceLines())
        if (line.category == "TbStrandelSupport.RenderedFileClip") ++traced;
    EXPECT_EQ(traced, 2u);
    qelcore::debug::testing::ResetTrace();
}

TEST(RenderedFileClip, ContentChannelsComeFromTheMediaOrTheNestedSequence) {
    TempDir dir;
    ProjectBuilder builder;
    std::vector<InterfaceRef<BE::IMedia>> media;
    ASSERT_EQ(
        project::CreateFileMediaForRenderedFile(SoxWave(dir, "stereo.wav", 1), TickTime(5292000), media), 0);
    ASSERT_EQ(media.size(), 1u);
    // Channels are asked of a content, so the media is first wrapped in a master clip, which
    // supplies one.
    auto stereo = BE::MasterClipFactory::CreateMasterClip(media, qelmediatypes::TimeDisplay(102));
    EXPECT_EQ(project::GetContentAudioChannels(stereo->GetContent()).size(), 2u);

    auto nested = builder.Sequence(u"Nested").AudioTrack(u"A1", {{u"A", 0, 4}});
    // For a content that is a sequence, the channels come from the layout of its audio group: 5.1
    // gives 5 + 1 = 6.
    nested.Impl()->groups.back()->layout = qelmediatypes::Create51ChannelLayout();
    auto content = qelcore::classref::MakeObject<BE::model::ContentImpl>();
    content->isSequence = true;
    content->sequence = nested.Impl();
    EXPECT_EQ(project::GetContentAudioChannels(BE::model::Ref<BE::IContent>(content)).size(), 6u);
    EXPECT_TRUE(project::GetContentAudioChannels({}).empty());
}

TEST(RenderedFileClip, TimeDisplayOfNewMasterClips) {
    using qelmediatypes::TimeDisplay;
    // Rates are given as exact ratios, because 30000/1001 is not the same number as the rounded
    // 29.97.
    const auto rate = [](int64_t num, int64_t den) {
        return qelmediatypes::FrameRateFromRatio(boost::rational<int64_t>(num, den));
    };
    struct Case {
        int32_t projectDisplay;  // 0: no project
        TickTime frameRate;
        // Decides between 102 and 103 at 30000/1001, the one rate tried both ways here.
        bool dropFrame;
        int32_t expected;
    } cases[] = {
        {0, qelmediatypes::kTime_Unset, true, 102},  // what a rendered file's clip gets
        {0, rate(25, 1), false, 101},
        {0, rate(30000, 1001), true, 102},
        {0, rate(30000, 1001), false, 103},
        {0, rate(60000, 1001), false, 107},
        {0, rate(7, 1), false, 102},     // no timecode counts in it
        {200, rate(25, 1), false, 200},  // a project counting samples keeps its display
        {201, qelmediatypes::kTime_Unset, true, 201},
        {111, rate(24, 1), false, 111},  // feet and frames are not hours, minutes, seconds, frames
        {101, rate(24, 1), false, 100},  // a timecode display follows the rate
        {104, qelmediatypes::kTime_Unset, true, 102},
    };
    // Displays 200, 201 and 111 are kept whatever the rate. A timecode display gives way to it:
    // 101 becomes 100 at 24 fps. Where the rate is unset or fits no timecode the answer is 102,
    // even if the project had 104.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "project " << c.projectDisplay << ", rate " << c.frameRate.GetTicks());
        // Shares its name with the namespace alias. Name lookup before :: passes over variables,
        // so project::GetProjectTimeDisplay below still finds the namespace. Left empty for a
        // display of 0, it stands for having no project.
        InterfaceRef<BE::IProject> project;
        ProjectBuilder builder;
        if (c.projectDisplay != 0) {
            project = builder.Project();
            project->GetProjectSettings()->SetTimeDisplay(TimeDisplay(c.projectDisplay));
        }
        EXPECT_EQ(project::GetProjectTimeDisplay(project, c.frameRate, c.dropFrame), TimeDisplay(c.expected));
    }
}

}  // namespace

/*
 * Checks the file names given to rendered track items and the decisions on whether an item needs a
 * render. Each test builds a project in memory with ProjectBuilder, takes a track item or an audio
 * track group from it and passes that to the functions under test; nothing is rendered. FileName
 * strips the folder from a path and Unkeyed strips the content key, so a test can compare the
 * readable stem exactly and the key only for being equal or different. Times in names are ticks,
 * 254016000000 to the second, so 0.5 s reads 127008000000.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <functional>

#include "media/MediaTestFiles.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "translation/TrackItemRendering.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// 254016000000 / 48000 gives 5292000 ticks per frame. The switch defaults to off, so a test that
// leaves it out gets its answer from the items alone.
boost::intrusive_ptr<tbs::project::ReadTranslationContext> Context(bool renderSwitch = false) {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = TickTime::kTicksPerSecond / 48000;
    context->renderTrackItems = renderSwitch;
    return context;
}

// This has to be a file that exists: the missing-media test counts a sequence of Tone clips as
// complete, and would fail for the wrong reason without it.
const std::string kTone = std::string(TBS_FIXTURES_DIR) + "/tone.wav";

/// A project whose sequence "Main" nests "Inner" (one clip of `inner`, in point `innerIn`).
struct NestedProject {
    // Member initializers run before this body, so "Main" already exists here. "Inner" still has
    // to be made before the last line, which places it by name at 2 to 3 s.
    NestedProject(const std::u16string& inner, double innerIn = 0) {
        builder.MediaClip(u"Tone", 10, 2, false, qelcore::string::UTF8to16(kTone));
        builder.Sequence(u"Inner").AudioTrack(u"I1", {{inner, 0, 1, innerIn}}).InProjectTree();
        main.AudioTrack(u"A1", {{u"Inner", 2, 3}});
    }
    InterfaceRef<BE::ITrackItem> Item() const { return main.ItemRef(0, 0); }
    ProjectBuilder builder;
    // Must stay below builder: members are initialized in declaration order and this one calls
    // into builder.
    tbs::testsupport::SequenceBuilder main = builder.Sequence(u"Main");
};

// Requires an item that gets a path. The prefix "/renders/" is 9 characters, hence the 9 in the
// search and in substr. The result code is handed out only when asked for, so callers that care
// must pass a pointer.
std::u16string FileName(const InterfaceRef<BE::ITrackItem>& item, int* result = nullptr) {
    std::u16string path, name;
    const int r = tbs::project::MakeRenderedMediaPath(u"/renders", item, path, name);
    if (result) *result = r;
    EXPECT_EQ(path.rfind(u"/renders/", 0), 0u) << qelcore::string::UTF16to8(path);
    EXPECT_EQ(path.find(u'/', 9), std::u16string::npos) << "the file stays in the render folder";
    return path.substr(9);
}

/// A clip's or synthetic item's file name without its content key: "<stem>_{GUID}.wav" gives
/// "<stem>.wav"; a name of another shape is given back whole.
std::u16string Unkeyed(const std::u16string& fileName) {
    // The suffix is 2 + 36 + 5 = 43 characters. Asking for 44 leaves at least one character of
    // stem and keeps the unsigned subtraction from wrapping on short names; 0 then means there is
    // no key.
    const size_t key = fileName.size() >= 44 ? fileName.size() - 43 : 0;  // "_{" 36 "}.wav"
    if (key == 0 || fileName.compare(key, 2, u"_{") != 0 ||
        fileName.compare(fileName.size() - 5, 5, u"}.wav") != 0)
        return fileName;
    return fileName.substr(0, key) + u".wav";
}

// Covers the three forms of name: a clip carries start, end and in point, synthetic media carries
// one length, and a nested sequence carries a key in the parentheses.
TEST(RenderedMediaPath, NamesFollowWhatTheItemPlays) {
    ProjectBuilder builder;
    builder.SyntheticClip(u"Bars", 4, u"/synthetic/bars");
    builder.Sequence(u"Inner").AudioTrack(u"I1", {{u"InnerClip", 0, 1}}).InProjectTree();
    auto sequence = builder.Sequence(u"Main").AudioTrack(
        u"A1", {{u"A", 0, 1, 0.5}, {u"Late", 2, 3}, {u"Bars", 4, 5}, {u"Inner", 6, 7}});
    // Item B starts before zero and keeps its minus sign in the name. The other two carry
    // characters that must not reach a file name: slashes, a leading dot and a newline.
    sequence.AudioTrack(u"A2", {{u"B", -1, 0.5, 0.25}, {u"a/../b", 1, 2}, {u".hidden\n", 3, 4}});
    struct Case {
        size_t track, item;
        std::u16string expected;
    };
    // The item at {0, 2} lasts 1 s but its media lasts 4 s, and 4 x 254016000000 = 1016064000000.
    // In "a/../b" only the slashes become underscores, since the dots are not at the front.
    const Case cases[] = {
        {0, 0, u"Clip_A_(0_254016000000_127008000000).wav"},
        {0, 1, u"Clip_Late_(508032000000_762048000000_0).wav"},
        {0, 2, u"Synthetic_Bars_(1016064000000).wav"},  // the content's own length
        {1, 0, u"Clip_B_(-254016000000_127008000000_63504000000).wav"},
        {1, 1, u"Clip_a_.._b_(254016000000_508032000000_0).wav"},
        {1, 2, u"Clip__hidden__(762048000000_1016064000000_0).wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.expected));
        // Starts at -1 so that a result never written cannot pass for the expected 0.
        int result = -1;
        EXPECT_EQ(Unkeyed(FileName(sequence.ItemRef(c.track, c.item), &result)), c.expected);
        EXPECT_EQ(result, 0);
    }
    // The display name stays the clip's own.
    std::u16string path, name;
    tbs::project::MakeRenderedMediaPath(u"/renders", sequence.ItemRef(1, 1), path, name);
    EXPECT_EQ(name, u"a/../b");
    // A nested sequence: its name and a content key.
    const auto nested = FileName(sequence.ItemRef(0, 3));
    EXPECT_EQ(nested.rfind(u"Sequence_Inner_(", 0), 0u);
    // The key is an opening brace, 36 characters and a closing brace, 38 in all. Its value is left
    // open here, only its length is fixed.
    EXPECT_EQ(nested.size(), std::u16string(u"Sequence_Inner_().wav").size() + 38);  // "{GUID}"
}

TEST(RenderedMediaPath, SyntheticMediaWithTheContentFlagTakesTheItemsLength) {
    ProjectBuilder builder;
    auto clip = builder.SyntheticClip(u"Bars", 4, u"/synthetic/bars");
    // With the flag set the item's own 1.5 s are used instead of the content's 4 s: 1.5 x
    // 254016000000 = 381024000000.
    builder.MasterClipImpl(u"Bars")->content->flag = true;
    auto sequence = builder.Sequence(u"Main").AudioTrack(u"A1", {{u"Bars", 1, 2.5}});
    EXPECT_EQ(Unkeyed(FileName(sequence.ItemRef(0, 0))), u"Synthetic_Bars_(381024000000).wav");
}

TEST(RenderedMediaPath, LongAndOddNamesAreBoundedWholeCharacters) {
    // Each of these characters takes two bytes in UTF-8, so the name is about 600 bytes for some
    // 300 characters. A limit counted in UTF-16 units instead of bytes would let too much through.
    std::u16string name(300, u'\u00e9');
    name[0] = u'.';
    name += u"\U0001F600";
    const auto safe = tbs::project::MakeSafeFileNamePart(name);
    EXPECT_EQ(safe[0], u'_');
    EXPECT_LE(qelcore::string::UTF16to8(safe).size(), tbs::project::kMaxRenderNamePartBytes);
    // The explicit length 5 is needed because the literal holds a NUL, at which a plain conversion
    // would stop after "a".
    EXPECT_EQ(tbs::project::MakeSafeFileNamePart(std::u16string(u"a\0b\\c", 5)), u"a_b_c");
    // Control characters of both ranges and DEL go; their neighbours stay.
    EXPECT_EQ(tbs::project::MakeSafeFileNamePart(u"\u001f ~\u007f\u0080\u0085\u009f\u00a0"), u"_ ~____\u00a0");
    EXPECT_EQ(tbs::project::MakeSafeFileNamePart(u"x\U0001F600"), u"x\U0001F600");  // pairs kept
    // Only the first dot is replaced, which is enough to keep the name from meaning the parent
    // folder.
    EXPECT_EQ(tbs::project::MakeSafeFileNamePart(u".."), u"_.");
}

TEST(RenderedMediaPath, ANestedSequenceIsKeyedByItsAudioAcrossRuns) {
    // Two separate builds of the same project (other node ids, other addresses) give one
    // name; a change of the nested audio gives another.
    const auto first = FileName(NestedProject(u"Tone").Item());
    const auto again = FileName(NestedProject(u"Tone").Item());
    const auto otherIn = FileName(NestedProject(u"Tone", 0.5).Item());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherIn);
}

TEST(RenderedMediaPath, AClipsKeyChangesWithWhatItsRenderApplies) {
    // A clip "A" at 1–2 s from 3 s of opened media; each edit below changes what its render
    // mixes but neither its name nor its times, so only the key tells the files apart.
    tbs::testsupport::MediaFiles media;
    ML::testing::SyntheticMediaDescriptor stereo;
    stereo.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
    const auto one = media.Synthetic("one.wav", stereo), two = media.Synthetic("two.wav", stereo);
    const auto nameAfter =
        [&](const std::function<void(ProjectBuilder&, tbs::testsupport::SequenceBuilder&)>& edit) {
            ProjectBuilder builder;
            builder.OpenedMediaClip(u"One", one);
            builder.OpenedMediaClip(u"Two", two);
            auto sequence = builder.Sequence(u"Main").AudioTrack(u"A1", {{u"One", 1, 2, 3}});
            // The clip gets a name of its own so the stem stays "A" whichever media it plays;
            // otherwise a changed stem could hide an unchanged key.
            sequence.Item(0, 0)->childClip->name = u"A";
            edit(builder, sequence);
            return FileName(sequence.ItemRef(0, 0));
        };
    const auto base = nameAfter([](auto&, auto&) {});
    EXPECT_EQ(nameAfter([](auto&, auto&) {}), base) << "a build of its own, other ids and addresses";
    EXPECT_EQ(Unkeyed(base), u"Clip_A_(254016000000_508032000000_762048000000).wav");
    // Each edit is applied alone to a fresh project, so a difference from base can come only from
    // that edit. The transition runs from -2 s while the item starts at 1 s, which reaches back
    // exactly the 3 s of media before the in point.
    const struct {
        const char* what;
        std::function<void(ProjectBuilder&, tbs::testsupport::SequenceBuilder&)> edit;
    } edits[] = {
        {"other media",
         [](auto& builder, auto& sequence) {
             sequence.Item(0, 0)->childClip->clip->content = builder.MasterClipImpl(u"Two")->content;
         }},
        {"clip gain", [](auto&, auto& sequence) { sequence.Item(0, 0)->childClip->clip->gain = 0.5f; }},
        {"channel routing",
         [](auto&, auto& sequence) {
             sequence.ChannelSources(0, 0, {1, 0});
         }},
        {"a head transition reaching 3 s back",
         [](auto&, auto& sequence) { sequence.Transition(0, 0, true, "Constant Power", -2, 1.5); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        const auto name = nameAfter(e.edit);
        // Both checks are needed: the same stem shows that name and times did not move, and the
        // different whole name then pins the change on the key.
        EXPECT_EQ(Unkeyed(name), Unkeyed(base));
        EXPECT_NE(name, base);
    }
}

// "Silent" has no tracks at all, so there is no audio to form a key from. The answer is 1 and the
// path stays empty, so a caller must check the result before using the path.
TEST(RenderedMediaPath, ANestedSequenceWithoutAudioGivesNoName) {
    ProjectBuilder builder;
    builder.Sequence(u"Silent").InProjectTree();
    auto sequence = builder.Sequence(u"Main").AudioTrack(u"A1", {{u"Silent", 0, 1}});
    std::u16string path, name;
    EXPECT_EQ(tbs::project::MakeRenderedMediaPath(u"/renders", sequence.ItemRef(0, 0), path, name), 1);
    EXPECT_TRUE(path.empty());
}

TEST(RenderDecision, AnyItemThatIsNoPlainFileClipNeedsRendering) {
    ProjectBuilder builder;
    builder.MediaClip(u"Tone", 10, 2, false, qelcore::string::UTF8to16(kTone));
    auto plain = builder.Sequence(u"Plain").AudioTrack(u"A1", {{u"Tone", 0, 1}, {u"Tone", 2, 3}});
    // Taken before the remap below, so the later check relies on edits to the sequence reaching
    // this same group.
    auto group = plain.Build()->GetTrackGroup(BE::kMediaType_Audio);
    EXPECT_FALSE(tbs::project::DoTrackItemsRequireRendering(group, Context()));
    EXPECT_FALSE(tbs::project::DoTrackItemsRequireRendering({}, Context()));
    // Remapping the second item alone is enough for the whole group, and the answer is the same
    // with the context's switch on or off.
    plain.Remapped(0, 1);
    for (bool renderSwitch : {false, true})
        EXPECT_TRUE(tbs::project::DoTrackItemsRequireRendering(group, Context(renderSwitch)));

    // Both channels read source 1, so the file can't be played as it is although the clip is
    // otherwise plain.
    auto doubled = builder.Sequence(u"Doubled").AudioTrack(u"A1", {{u"Tone", 0, 1}}).ChannelSources(0, 0, {1, 1});
    EXPECT_TRUE(tbs::project::DoTrackItemsRequireRendering(doubled.Build()->GetTrackGroup(BE::kMediaType_Audio),
                                                           Context()));
}

TEST(RenderDecision, ReasonsAreOredIntoTheWord) {
    ProjectBuilder builder;
    builder.MediaClip(u"Tone", 10, 2, false, qelcore::string::UTF8to16(kTone));
    builder.SyntheticClip(u"Bars", 4, u"/synthetic/bars");
    builder.Sequence(u"Inner").AudioTrack(u"I1", {{u"Tone", 0, 1}}).InProjectTree();
    auto sequence = builder.Sequence(u"Main").AudioTrack(u"A1", {{u"Tone", 0, 1}, {u"Tone", 2, 3}});
    sequence.Remapped(0, 1);
    auto group = sequence.Build()->GetTrackGroup(BE::kMediaType_Audio);
    // A bit outside those checked below, set beforehand to show that the function only adds to the
    // word. A caller must therefore clear it before the first call, as the second half does.
    uint16_t reasons = 0x100;
    tbs::project::CollectTrackItemRenderReasons(group, Context(), reasons);
    EXPECT_EQ(reasons, 0x100) << "time remapping is no reason here; the word is not cleared";

    sequence.AudioTrack(u"A2", {{u"Bars", 0, 1}, {u"Inner", 2, 3}, {u"Tone", 4, 5}}).ChannelSources(1, 2, {0, 0});
    reasons = 0;
    tbs::project::CollectTrackItemRenderReasons(group, Context(), reasons);
    // Synthetic media, a nested sequence and changed channel routing together give 14. The test
    // fixes the sum and not which bit belongs to which item.
    EXPECT_EQ(reasons, 2 | 4 | 8);
}

TEST(RenderDecision, MissingMediaIsFoundAtAnyDepth) {
    ProjectBuilder builder;
    builder.MediaClip(u"Tone", 10, 2, false, qelcore::string::UTF8to16(kTone));
    builder.MediaClip(u"Gone", 10);  // "/media/Gone.wav" does not exist
    builder.Sequence(u"Present").AudioTrack(u"I1", {{u"Tone", 0, 1}}).InProjectTree();
    // The missing clip comes second, so a search that stopped at the first clip would overlook it.
    // "Outer" repeats this one level further down.
    builder.Sequence(u"Missing").AudioTrack(u"I1", {{u"Tone", 0, 1}, {u"Gone", 1, 2}}).InProjectTree();
    builder.Sequence(u"Outer").AudioTrack(u"O1", {{u"Present", 0, 1}, {u"Missing", 1, 2}}).InProjectTree();
    auto main = builder.Sequence(u"Main").AudioTrack(
        u"A1", {{u"Present", 0, 1}, {u"Missing", 1, 2}, {u"Outer", 2, 3}, {u"Gone", 3, 4}});
    EXPECT_FALSE(tbs::project::NestedSequenceHasMissingMedia(main.ItemRef(0, 0)));
    EXPECT_TRUE(tbs::project::NestedSequenceHasMissingMedia(main.ItemRef(0, 1)));
    EXPECT_TRUE(tbs::project::NestedSequenceHasMissingMedia(main.ItemRef(0, 2)));
    EXPECT_FALSE(tbs::project::NestedSequenceHasMissingMedia(main.ItemRef(0, 3))) << "no nested sequence";
    EXPECT_FALSE(tbs::project::NestedSequenceHasMissingMedia({}));
}

}  // namespace

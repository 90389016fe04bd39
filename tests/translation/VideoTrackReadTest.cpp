/*
 * Checks how the video tracks of a sequence are read into an edit session, which ends with at most
 * one clip there. An ordinary project is linked as a whole through its project file, while a
 * prepared project has its clip translated only if it is the sole one on all video tracks. Both
 * ways number their file through mediaFileIndices in the context, the map that the audio side
 * fills too, so an index must never be given twice. The tests run the read and then look at the
 * session's files and clip and at that map.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/StaticConstants.h"
#include "qelcore/BinaryEncoding.h"
#include "support/ProjectBuilder.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"
#include "translation/VideoTrackRead.h"

namespace {

using tbs::project::ReadTranslationContext;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::SequenceBuilder;

// The return value tells whether the path was entered just now: true for a new one, false for one
// already held. Callers can use it to decide whether the file's entry still has to be filled in.
TEST(SessionFileIndex, KeepsKnownPathsAndNumbersNewOnesAboveAll) {
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"Shot", 0, 4}});
    const auto item = sequence.ItemRef(0, 0, BE::kMediaType_Video);
    boost::intrusive_ptr<ReadTranslationContext> context(new ReadTranslationContext);

    uint32_t index = 0;
    // An empty item stands for the whole sequence and is entered under a fixed name instead of a
    // media path.
    EXPECT_TRUE(tbs::project::GetSessionFileIndex({}, context, index));
    EXPECT_EQ(index, 1u) << "an empty map starts at 1";
    EXPECT_EQ(context->mediaFileIndices.at(u"TethraVideo"), 1u);

    // The audio side numbered two files; the video clip's file is one of them.
    context->mediaFileIndices = {{u"/media/Other.wav", 4}, {u"/media/First.wav", 1}};
    EXPECT_TRUE(tbs::project::GetSessionFileIndex(item, context, index));
    EXPECT_EQ(index, 5u) << "above every index held, not after the count";
    EXPECT_EQ(context->mediaFileIndices.at(u"/media/Shot.wav"), 5u);

    context->mediaFileIndices = {{u"/media/Shot.wav", 1}, {u"/media/Other.wav", 4}};
    EXPECT_FALSE(tbs::project::GetSessionFileIndex(item, context, index));
    EXPECT_EQ(index, 1u) << "a file the audio side gave an index keeps it";
    EXPECT_EQ(context->mediaFileIndices.size(), 2u);
}

std::u16string Text(const tbses::MemoryString& text) { return text.Text(); }

// Must run before the read, because this project property is what separates the two ways of
// reading.
void MakePrepared(ProjectBuilder& builder) {
    builder.Impl()->Properties().Write(tbs::constants::kUseKdProjNativeImporter,
                                       BE::SerializeableValue<bool>(true), 1);
}

// ReadVideoTracks has no project argument, so the project travels in the context.
boost::intrusive_ptr<ReadTranslationContext> ContextFor(const ProjectBuilder& builder) {
    auto context = tbs::testsupport::ReadContext48k();
    context->project = builder.Project();
    return context;
}

// The edit reference lives only for this call; the results stay in session, where the tests look
// them up.
int Read(const SequenceBuilder& sequence, const boost::intrusive_ptr<ReadTranslationContext>& context,
         tbses::MemorySession& session) {
    auto edit = session.Edit();
    return tbs::project::ReadVideoTracks(sequence.Build(), context, edit);
}

// Nothing to translate answers 0, so the sequence read goes on to metadata, points and markers.
TEST(VideoTracksRead, NothingToTranslateAnswersZeroAndTouchesNothing) {
    struct Row {
        const char* what;
        bool prepared;
        void (*build)(SequenceBuilder&);
    };
    // The last two rows differ in where the second clip lies. Either way the clips are counted
    // over all tracks, so two of them leave a prepared project with nothing to translate.
    const Row rows[] = {
        {"no video group", false,
         [](SequenceBuilder& s) {
             s.AudioTrack(u"A1", {{u"A", 0, 2}});
         }},
        {"empty video tracks", false,
         [](SequenceBuilder& s) { s.VideoTrack(u"V1", {}).VideoTrack(u"V2", {}); }},
        {"prepared, one clip on each of two tracks", true,
         [](SequenceBuilder& s) {
             s.VideoTrack(u"V1", {{u"X", 0, 2}}).VideoTrack(u"V2", {{u"Y", 3, 4}});
         }},
        {"prepared, two clips on one track", true,
         [](SequenceBuilder& s) {
             s.VideoTrack(u"V1", {{u"X", 0, 2}, {u"Y", 3, 4}});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Project, session and context are new for each row, so the emptiness checked below can't
        // be spoilt by an earlier row.
        ProjectBuilder builder;
        if (row.prepared) MakePrepared(builder);
        auto sequence = builder.Sequence(u"S");
        row.build(sequence);
        tbses::MemorySession session;
        auto context = ContextFor(builder);
        EXPECT_EQ(Read(sequence, context, session), 0);
        EXPECT_TRUE(session.VideoTrack().clips.empty());
        EXPECT_TRUE(context->mediaFileIndices.empty());
        EXPECT_EQ(session.FindFile(1), nullptr);
    }

    // This project is an ordinary one with a clip and would be linked, so each answer of 1 is due
    // to the one argument left out.
    ProjectBuilder builder;
    auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"X", 0, 2}});
    tbses::MemorySession session;
    auto edit = session.Edit();
    tbsdk::InterfacePtr<tbses::IEditSession> none;
    EXPECT_EQ(tbs::project::ReadVideoTracks({}, ContextFor(builder), edit), 1);
    EXPECT_EQ(tbs::project::ReadVideoTracks(sequence.Build(), {}, edit), 1);
    EXPECT_EQ(tbs::project::ReadVideoTracks(sequence.Build(), ContextFor(builder), none), 1);
    EXPECT_TRUE(session.VideoTrack().clips.empty());
}

// An ordinary project plays the whole sequence through its project file, whatever its clips.
TEST(VideoTracksRead, OrdinaryProjectLinksTheWholeSequence) {
    ProjectBuilder builder(u"/projects/Film.sproj");
    auto sequence = builder.Sequence(u"Cut")
                        .VideoTrack(u"V1", {{u"X", 0, 2}, {u"Y", 2, 5}})
                        .VideoTrack(u"V2", {{u"Z", 1, 3}});
    tbses::MemorySession session;
    auto context = ContextFor(builder);
    // An index already taken by the audio side, so the linked project has to get 3 and not 1.
    context->mediaFileIndices = {{u"/media/A.wav", 2}};
    ASSERT_EQ(Read(sequence, context, session), 0);

    ASSERT_EQ(context->mediaFileIndices.at(u"TethraVideo"), 3u);
    const auto* file = session.FindFile(3);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Text(file->path), u"/projects/Film.sproj");
    EXPECT_EQ(Text(file->typeId), u"{8DCE4400-7F61-4423-8009-5AD4F2570D18}");
    // The private data is the sequence's identifier text, as UTF-16 bytes.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qelcore::utility::DecodeBinaryDataFromUTF8String(
        qelcore::string::UTF16to8(Text(file->privateData)), bytes));
    // Two bytes make one UTF-16 unit, so the text has half as many characters as there are bytes.
    std::u16string guid(bytes.size() / 2, u'\0');
    std::memcpy(guid.data(), bytes.data(), bytes.size());
    EXPECT_EQ(guid, qelcore::string::UTF8to16(sequence.Impl()->guid.AsString()));

    ASSERT_EQ(session.VideoTrack().clips.size(), 1u);
    const auto& clip = *session.VideoTrack().clips[0];
    EXPECT_EQ(clip.fileIndex, 3u);
    EXPECT_TRUE(clip.wholeSequence);
    // The length runs to the latest end on any track: "Y" on V1 ends at 5 s, later than "Z" on V2
    // at 3 s, which makes 240000 frames.
    EXPECT_EQ(clip.duration, 5 * 48000);
}

// A prepared project's lone clip plays its own media and takes its track's switch.
TEST(VideoTracksRead, PreparedProjectTranslatesItsLoneClip) {
    ProjectBuilder builder;
    MakePrepared(builder);
    auto sequence = builder.Sequence(u"S")
                        .VideoTrack(u"V1", {})
                        .VideoTrack(u"V2", {{u"Shot", 1, 3}})
                        .VideoTrack(u"V3", {});
    // Only track 2 is on: the clip is on only with that track's switch.
    auto& tracks = sequence.Impl()->FindGroup(BE::kMediaType_Video)->tracks;
    // With both neighbours off, a clip that took its switch from the first or last track would
    // come out off. The empty tracks also show that only clips count, not tracks.
    tracks[0]->switchOn = tracks[2]->switchOn = false;
    tbses::MemorySession session;
    auto context = ContextFor(builder);
    ASSERT_EQ(Read(sequence, context, session), 0);

    const uint32_t index = context->mediaFileIndices.at(u"/media/Shot.wav");
    ASSERT_NE(session.FindFile(index), nullptr);
    EXPECT_EQ(Text(session.FindFile(index)->path), u"/media/Shot.wav");
    EXPECT_TRUE(Text(session.FindFile(index)->typeId).empty()) << "plain media is no linked project";
    ASSERT_EQ(session.VideoTrack().clips.size(), 1u);
    const auto& clip = *session.VideoTrack().clips[0];
    EXPECT_EQ(Text(clip.name), u"Shot");
    EXPECT_EQ(clip.fileIndex, index);
    // The clip starts at 1 s, which is 48000 frames at the context's rate.
    EXPECT_EQ(clip.start, 48000);
    EXPECT_TRUE(clip.on) << "the switch of track 2";
    EXPECT_FALSE(clip.wholeSequence);
}

// A media file the audio side already entered keeps its index and its entry; a clip of a
// video-editor project is linked media, with the fallback path when the file is gone.
TEST(VideoTracksRead, LoneClipFileEntries) {
    {
        ProjectBuilder builder;
        MakePrepared(builder);
        auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"Shot", 0, 2}});
        tbses::MemorySession session;
        // The entry gets a path that differs from the clip's, so that writing it a second time
        // would show.
        tbsdk::InterfacePtr<tbses::IEditFile>(session.EditSide().GetFile(1))->SetPath(u"/audio/side.wav");
        auto context = ContextFor(builder);
        context->mediaFileIndices = {{u"/media/Shot.wav", 1}};
        ASSERT_EQ(Read(sequence, context, session), 0);
        EXPECT_EQ(Text(session.FindFile(1)->path), u"/audio/side.wav")
            << "an entry seen before is not set again";
        EXPECT_EQ(session.VideoTrack().clips[0]->fileIndex, 1u);
    }
    for (const bool withFallback : {false, true}) {
        SCOPED_TRACE(withFallback ? "with a fallback path" : "without one");
        ProjectBuilder builder;
        MakePrepared(builder);
        builder.MediaClip(u"Nest", 4, 2, true, u"/gone/Nest.kdproj");
        // Three bytes make four base64 characters without padding: 01 02 FF becomes "AQL/", which
        // is expected below.
        builder.MasterClipImpl(u"Nest")->content->media->privateData = {0x01, 0x02, 0xFF};
        auto sequence = builder.Sequence(u"S").VideoTrack(u"V1", {{u"Nest", 0, 2}});
        tbses::MemorySession session;
        auto context = ContextFor(builder);
        if (withFallback) context->fallbackProjectPath = u"/here/Nest.kdproj";
        ASSERT_EQ(Read(sequence, context, session), 0);
        // The map is keyed by the path the clip carries, even when the fallback path is the one
        // written to the file entry. Looking it up by the fallback would find nothing.
        const auto* file = session.FindFile(context->mediaFileIndices.at(u"/gone/Nest.kdproj"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Text(file->path), withFallback ? u"/here/Nest.kdproj" : u"/gone/Nest.kdproj");
        EXPECT_EQ(Text(file->typeId), u"{8DCE4400-7F61-4423-8009-5AD4F2570D18}");
        EXPECT_EQ(Text(file->privateData), u"AQL/");
    }
}

}  // namespace

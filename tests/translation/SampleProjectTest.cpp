#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <tbs/project/SequenceRead.h>

#include "qelcore/Guid.h"
#include "support/SampleProject.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"

// The sample project read into a session, against the checked-in dump of that session: any
// change in what the read carries shows as a diff of tests/fixtures/sample-session.json.
// After an intended change, rewrite the snapshot and check each changed value by hand against
// the function that gives it (below), never by the code's own output:
//   TBS_UPDATE_SNAPSHOTS=1 build/debug/bin/test_translation --gtest_filter='SampleProject.*'
//
// Which function gives each kind of value (frames are sample frames at 48000 a second):
// - sample rate, duration (the sequence's end, 12 s = 576000), pan law (true, -3.0), selection
//   (in 1 s, out 9 s: 48000, 384000), current time (the edit line, 3 s = 144000), zero point
//   (0.5 s = 24000): ReadSequence; bit depth (sample format 6 gives 32): ReadAudioTrackGroup;
//   time display (type 101 gives code 2, ceil of 25 fps, both flags false): ReadTimeDisplayFormat.
// - files: CollectClipMediaInfo numbers the media paths from 0 in walk order; the linked video
//   (the project file, its type id and the sequence's id as UTF-16 text) takes the next index:
//   ReadSequenceAsLinkedVideo and GetSessionFileIndex.
// - session track indices, names, types and channel counts: AudioTrackTranslator's
//   CreateSessionTracks and SplitTrack ("Crowd [Ch n]", one channel each, split flag set);
//   outputs: RouteTrackOutput (an unsplit target's only session track); master channels:
//   ReadAudioTracks.
// - per session track: targeted, split, mode, height (max(0, 134) + 0), states and active
//   automation (the panner's component id 0 equals the absent active id, so (-15, 0)):
//   TranslateSessionTrack and ReadActiveComponent; fader level unchanged (10^-0.75, and half of
//   it on Crowd) and switch 1.0: ReadFloatParamToLane and CopyBoolParamKeyframes; panner 0.5 as
//   (0.5 - 0.5) * 200 = 0: ReadPannerComponent; rack (fader between EQ and Limiter: both
//   pre-fader with the warning): ReadTrackEffects.
// - the send: AddSends (target 8, position 0, block flag true) and TranslateSendComponent
//   (pre-fader: the track's own component has configuration flags 0) with ReadBoolParamToLane
//   (level 0.5 * 10^-0.75 unchanged as parameter 1; switch true gives parameter 0 = 0.0 and the
//   send disabled).
// - clip name, start, duration, source offset, file and hue (label 4, pure green: 120):
//   TranslateClipInfo and ReadClipLabelHue; state 1.0: CopyBoolParamAsFloat; gain 1.0:
//   ReadParamStaticValue; volume static 10^0.75 * 10^-0.75 = 1 and keys through the session's
//   mapping (x 0.5): ReadVolumeLevelKeyframes; effects (volume and unmodified channel volume
//   left out): ReadClipEffects; stretch (1 / 1.5): TranslateClipSpeed; channel sources: the
//   session track's channels through the clip's routing.
// - fades: TranslateClipFades; the crossfade 5.75 s to 6.25 s makes clip 0 end at 300000 with
//   its fade-out from 276000 to 300000, and clip 1 start at 276000, 12000 frames longer, its
//   source offset 48000 - 12000 = 36000, its fade-in 0 to 24000; "Constant Power" gives true, 19.
// - video: ReadSequenceAsLinkedVideo and TranslateVideoClipSettings (the sequence's name,
//   duration, 25/1, frame size and field type).
// - markers: ReadSequenceMarkers and WriteMarkersToXMP (Chapter goes to the Cue track; ticks
//   are frames x 5292000).
namespace {

const std::string kSnapshot = std::string(TBS_FIXTURES_DIR) + "/sample-session.json";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The first line where the two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB) return "no difference";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ":\n  snapshot: " + (moreA ? lineA : "<end>") +
                   "\n  now:      " + (moreB ? lineB : "<end>");
    }
}

TEST(SampleProject, ReadsIntoTheSessionOfTheSnapshot) {
    // Effect instance ids are made as the read goes: the same ids whatever ran before.
    qelcore::utility::testing::SetGuidSeed(17);
    tbs::testsupport::SampleProject sample;
    tbses::MemorySession session;  // outlives the context, which holds a use of it
    auto context = tbs::testsupport::ReadContext48k();
    context->project = sample.Project();
    context->sequence = sample.Sequence();
    auto edit = session.Edit();
    ASSERT_EQ(tbs::project::ReadSequence(sample.Sequence(), context, edit), 0);

    // What the sample cannot carry as it stands: effects on both sides of a track's fader, and
    // a multichannel track as one track.
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{
                  u"One or more track effects have been set from Post- to Pre-Fader.",
                  u"Adaptive multichannel tracks have been converted to multiple Mono Tracks."}));

    const std::string dump = tbses::testing::DumpSession(session) + "\n";
    if (const char* update = std::getenv("TBS_UPDATE_SNAPSHOTS"); update && std::string(update) == "1") {
        std::ofstream(kSnapshot, std::ios::binary) << dump;
        GTEST_SKIP() << "rewrote " << kSnapshot;
    }
    const std::string snapshot = ReadFile(kSnapshot);
    ASSERT_FALSE(snapshot.empty()) << kSnapshot << " is missing; make it with TBS_UPDATE_SNAPSHOTS=1";
    EXPECT_TRUE(snapshot == dump) << "the session differs from " << kSnapshot << " at "
                                  << FirstDifference(snapshot, dump);
}

}  // namespace

/*
 * Checks the way from session files or asset descriptors to offline media records, and from those
 * records to master clips in a project. ConvertFileInfo turns a session's files and clips into an
 * OfflineMediaMap keyed by file id. WriteFiles then takes such a map, reuses a master clip the
 * project already has for a path and creates an offline one where it has none. The step tests hand
 * records straight to the single functions, while ConvertFileInfoTest fills a MemorySession first
 * and converts that. The functions answer 0 for success, and the tests pin the other codes for
 * failing input.
 */
#include <gtest/gtest.h>

#include <tbs/project/OfflineMedia.h>

#include "be/MediaFactory.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/FileUtils.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "tbses/MemorySession.h"
#include "translation/OfflineMediaSteps.h"

namespace {

using namespace tbs::project;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kSecond = TickTime::kTicksPerSecond;
// Stands for an unknown sample duration: a stream whose rate is zero, negative or not set is
// expected to carry this largest value, not 0.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();
// Length of one sample at 48000 samples a second. The ticks in a second are a multiple of 48000,
// so the division leaves no remainder and sample counts can be multiplied by it exactly.
constexpr int64_t kPerSample = kSecond / 48000;

// Builds a record with the streams asked for and empty private data. Audio lasts two seconds at
// 48000 samples a second and video one second at 25 frames a second, so a length or time base
// tells which stream it came from. With both flags false the record has no stream, the input that
// CreateOfflineMasterClip answers with 4.
OfflineMediaInfo Record(const std::u16string& path, bool audio, bool video) {
    auto record = MakeOfflineMediaInfo(path, qelcore::utility::FileUtils::GetPathFileName(path), {});
    if (audio) {
        OfflineMediaInfo::AudioStreamInfo a;
        a.sampleDuration = kSecond / 48000;
        a.duration = TickTime(2 * kSecond);
        a.layout = qelmediatypes::CreateStereoChannelLayout();
        record.audioStreams.push_back(a);
    }
    if (video) {
        OfflineMediaInfo::VideoStreamInfo v;
        v.frameDuration = TickTime(kSecond / 25);
        v.duration = TickTime(kSecond);
        record.videoStreams.push_back(v);
    }
    return record;
}

// Four codes between 10 and 50 in steps of ten have their own value, as does 50 itself; a code
// outside the table, be it zero, above the range or negative, gives -2.
TEST(OfflineMediaStepsTest, SampleFormatCodesMapByTheTable) {
    const std::pair<int32_t, int32_t> table[] = {{10, 2},  {20, 3}, {30, 4},  {40, 6},
                                                 {50, 10}, {0, -2}, {60, -2}, {-10, -2}};
    for (const auto& [code, value] : table) EXPECT_EQ(ToOfflineSampleFormat(code), value) << code;
}

// Private data arrives as base64 text and is decoded as a whole or not at all: malformed text
// leaves an empty result and no partial bytes.
TEST(OfflineMediaStepsTest, RecordNamesAndPrivateDataDecodeOnlyWhenWellFormed) {
    // The name falls back to the whole path in NFC (composed by hand here).
    EXPECT_EQ(MakeOfflineMediaInfo(u"/m/Cafe\u0301.wav", {}, {}).name, u"/m/Caf\u00E9.wav");
    // A name that is given wins over anything derived from the path.
    EXPECT_EQ(MakeOfflineMediaInfo(u"/m/a.wav", u"given", {}).name, u"given");

    std::string encoded;
    // Uses the library's own encoder for the first case, so the decoder is checked against real
    // encoder output. ASSERT stops here because the case would otherwise be built from an unusable
    // string.
    ASSERT_TRUE(qelcore::utility::EncodeBinaryDataToUTF8String({0, 1, 2, 250}, encoded));
    struct Case {
        std::u16string text;
        MF::BinaryData expected;
    } cases[] = {
        {qelcore::string::UTF8to16(encoded), {0, 1, 2, 250}},
        {u"AAEC", {0, 1, 2}},
        {u"AAE", {}},       // cut short
        {u"AA==AA==", {}},  // padding in the middle
        {u"!!!!", {}},
        {u"", {}},
        {u"\u00E9\u00E9\u00E9\u00E9", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeOfflineMediaInfo(u"/m/a.wav", u"a", c.text).privateData, c.expected)
            << qelcore::string::UTF16to8(c.text);
}

// With both kinds of stream the video frame sets the time base: kSecond / 25 and not kSecond /
// 48000. A record without streams gives neither logging info nor a clip.
TEST(OfflineMediaStepsTest, LoggingKindAndTimeBaseFollowTheStreams) {
    struct Case {
        bool audio, video;
        int32_t kind;
        int64_t timeBase;
        int clipResult;
    } cases[] = {
        {true, false, BE::IClipLoggingInfo::kMediaKind_Audio, kSecond / 48000, 0},
        {false, true, BE::IClipLoggingInfo::kMediaKind_Video, kSecond / 25, 0},
        {true, true, BE::IClipLoggingInfo::kMediaKind_AudioVideo, kSecond / 25, 0},
        {false, false, 0, 0, 4},
    };
    ProjectBuilder builder;
    for (const auto& c : cases) {
        auto record = Record(u"/m/a.wav", c.audio, c.video);
        record.loggingText = u"notes";
        auto logging = CreateClipLoggingInfo(record);
        InterfaceRef<BE::IMasterClip> clip;
        // The result is checked before the branch below, so a failing case also proves that the
        // clip reference stays null.
        EXPECT_EQ(CreateOfflineMasterClip(record, builder.Project(), clip), c.clipResult);
        if (c.clipResult != 0) {
            EXPECT_FALSE(logging);
            EXPECT_FALSE(clip);
            continue;
        }
        ASSERT_TRUE(logging);
        EXPECT_EQ(logging->GetClipName(), u"a.wav");
        EXPECT_EQ(logging->GetDescription(), u"notes");
        EXPECT_EQ(logging->GetMediaKind(), c.kind);
        EXPECT_EQ(logging->GetTimeBase().GetTicks(), c.timeBase);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->HasMedia(BE::kMediaType_Audio), c.audio);
        EXPECT_EQ(clip->HasMedia(BE::kMediaType_Video), c.video);
    }
    InterfaceRef<BE::IMasterClip> clip;
    // The record itself is valid here, so the 4 comes from the null project alone.
    EXPECT_EQ(CreateOfflineMasterClip(Record(u"/m/a.wav", true, false), {}, clip), 4);
}

// Follows one descriptor through ToOfflineMediaInfo, CreateMasterClip and CreateOfflineMedia.
// Durations in the descriptor are fractions of a second, given as numerator and denominator, while
// the record holds ticks.
TEST(OfflineMediaStepsTest, DescriptorsBecomeRecordsFieldByField) {
    ProjectAssetDescriptor d;
    d.path = u"/m/clip.mov";
    d.name = u"clip";
    d.privateData = u"AQID";
    d.flag = true;
    // Three halves of a second, expected below as kSecond * 3 / 2. It differs from the one-second
    // streams, so the record's duration cannot have been taken from a stream.
    d.duration = {3, 2};
    // The first stream is well formed. The second has rate 0, a layout without a channel type of
    // its own and the unlisted sample format code 99; the third has a negative rate.
    d.audioStreams = {{44100, {1, 1}, qelmediatypes::CreateStereoChannelLayout(), 40, 7},
                      {0, {0, 1}, {{101}, {100}}, 99, 0},
                      {-8000, {0, 1}, qelmediatypes::CreateMonoChannelLayout(), 10, 0}};
    ProjectAssetDescriptor::VideoStream v;
    // Already in ticks, unlike the fractions around it: kSecond * 1001 / 30000 comes to exactly
    // 8475667200.
    v.frameDuration = 8475667200;  // 30000/1001
    v.duration = {1, 1};
    v.leadingBytes = {1, 2};
    v.fourCC = 0x61766331;
    v.frameRect = {0, 0, 1280, 720};
    v.pixelAspectRatio = qelmediatypes::kPixelAspectRatio_DVNTSC;
    v.value = 5;
    v.trailingBytes = {3, 4, 5};
    v.lastTime = 42;
    d.videoStreams = {v};

    const auto r = ToOfflineMediaInfo(d);
    EXPECT_EQ(r.path, d.path);
    EXPECT_EQ(r.name, d.name);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.duration, TickTime(kSecond * 3 / 2));
    EXPECT_EQ(r.privateData, (MF::BinaryData{1, 2, 3}));
    // Stops the test on a wrong count, since the lines below index the streams directly.
    ASSERT_EQ(r.audioStreams.size(), 3u);
    EXPECT_EQ(r.audioStreams[0].sampleDuration, kSecond / 44100);
    EXPECT_EQ(r.audioStreams[0].duration, TickTime(kSecond));
    EXPECT_EQ(r.audioStreams[0].channelType, MF::kAudioChannelType_Stereo);
    EXPECT_EQ(r.audioStreams[0].sampleFormat, 6);
    EXPECT_EQ(r.audioStreams[0].value, 7);
    EXPECT_EQ(r.audioStreams[1].sampleDuration, kUnset);                           // rate 0
    EXPECT_EQ(r.audioStreams[1].channelType, MF::kAudioChannelType_MultiChannel);  // no type of its own
    EXPECT_EQ(r.audioStreams[1].sampleFormat, -2);
    EXPECT_EQ(r.audioStreams[2].sampleDuration, kUnset);  // a negative rate is no rate
    ASSERT_EQ(r.videoStreams.size(), 1u);
    const auto& s = r.videoStreams[0];
    EXPECT_EQ(s.frameDuration, TickTime(8475667200));
    EXPECT_EQ(s.duration, TickTime(kSecond));
    EXPECT_EQ(s.leadingBytes, v.leadingBytes);
    EXPECT_EQ(s.fourCC, v.fourCC);
    EXPECT_EQ(s.frameRect, v.frameRect);
    EXPECT_EQ(s.pixelAspectRatio, v.pixelAspectRatio);
    EXPECT_EQ(s.value, 5);
    // The descriptor sets no colour space here, so the record is expected to hold the default one.
    EXPECT_EQ(s.colorSpace, qelmediatypes::color::ColorSpace{});
    EXPECT_EQ(s.trailingBytes, v.trailingBytes);
    EXPECT_EQ(s.lastTime, TickTime(42));

    ProjectBuilder builder;
    InterfaceRef<BE::IMasterClip> clip;
    ASSERT_EQ(CreateMasterClip(d, builder.Project(), clip), 0);
    EXPECT_EQ(clip->GetName(), u"clip");
    // One audio clip for each of the three streams; the two without a usable rate count as well.
    EXPECT_EQ(clip->GetClipCount(BE::kMediaType_Audio), 3u);
    InterfaceRef<BE::IMedia> media;
    EXPECT_EQ(CreateOfflineMedia(d, media), 0);
    // The text AQID was decoded on the way, so the media holds the bytes 1, 2, 3.
    EXPECT_EQ(media->GetImporterPrivateData(), (MF::BinaryData{1, 2, 3}));

    ProjectAssetDescriptor noStreams;
    noStreams.path = u"/m/none";
    InterfaceRef<BE::IMasterClip> untouched;
    // A path without any stream is enough to fail with 4, and the output reference stays null.
    EXPECT_EQ(CreateMasterClip(noStreams, builder.Project(), untouched), 4);
    EXPECT_FALSE(untouched);
    noStreams.path.clear();
    // CreateOfflineMedia reports the empty path with its own code 1.
    EXPECT_EQ(CreateOfflineMedia(noStreams, media), 1);
}

// Paths are compared with their case. The two files differ in one letter, so just the first one
// matches the clip that is already in the project.
TEST(WriteFilesTest, ExistingMasterClipsAreFoundByTheirExactPath) {
    ProjectBuilder builder;
    auto existing = builder.MediaClip(u"Take", 4, 2, false, u"/media/Take.wav");
    OfflineMediaMap files{{1, Record(u"/media/Take.wav", true, false)},
                          {2, Record(u"/media/take.wav", true, false)}};

    MasterClipMap found;
    // CreateMasterClipMap looks clips up and creates none. A file without a match is left out of
    // the map and is no failure, so the result is 0 with one entry.
    EXPECT_EQ(CreateMasterClipMap(files, builder.Project(), found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(1), existing);
    EXPECT_EQ(CreateMasterClipMap(files, {}, found), 1);

    // Taken before WriteFiles, so the check further down shows that one clip was added and the
    // existing one was not duplicated.
    const size_t before = builder.Project()->GetMasterClips().size();
    MasterClipMap clips;
    ASSERT_EQ(WriteFiles(files, builder.Project(), clips), 0);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips.at(1), existing);
    ASSERT_TRUE(clips.at(2));
    EXPECT_NE(clips.at(2), existing);  // differing in case only: a new offline clip
    EXPECT_EQ(BE::MasterClipUtils::GetMediaFilePath(clips.at(2)), u"/media/take.wav");
    EXPECT_EQ(builder.Project()->GetMasterClips().size(), before + 1);
    // A null project gives 2 here, while CreateMasterClipMap gives 1 for the same input.
    EXPECT_EQ(WriteFiles(files, {}, clips), 2);
}

// Writes two offline clips, saves the project and opens it again, then finds the clips by path in
// the reopened project. This shows that layout, length and private data are stored with the
// project and do not just live in memory.
TEST(WriteFilesTest, OfflineClipsGoToTheRootAndSurviveASaveAndReopen) {
    tbs::testsupport::TempDir dir;
    ProjectBuilder builder(dir.WidePath("p.sproj"));
    auto audio = Record(u"/media/voice.wav", true, false);
    audio.privateData = {4, 5, 6};
    // Replaces the stereo layout set by Record, so the mono layout read back after reopening must
    // come from this record.
    audio.audioStreams[0].layout = qelmediatypes::CreateMonoChannelLayout();
    OfflineMediaMap files{{3, audio}, {7, Record(u"/media/picture.mov", true, true)}};
    MasterClipMap clips;
    ASSERT_EQ(WriteFiles(files, builder.Project(), clips), 0);

    auto root = Query<BE::IProjectItemContainer>(builder.Project()->GetRootItem());
    std::vector<std::u16string> names;
    for (const auto& item : root->GetItems()) names.push_back(item->GetName());
    // The root lists the clips in the order of the file ids, 3 before 7. By name, picture.mov
    // would come first.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"voice.wav", u"picture.mov"}));

    ASSERT_EQ(builder.Project()->Save(dir.WidePath("p.sproj"), true, {}, 1, 0), 0);
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(dir.WidePath("p.sproj"), {}, opened), 0);
    ASSERT_TRUE(opened);
    MasterClipMap reopened;
    // Passes the same map with its ids 3 and 7, so the clips found by path can be read back under
    // those ids.
    ASSERT_EQ(CreateMasterClipMap(files, opened, reopened), 0);
    ASSERT_EQ(reopened.size(), 2u);
    const auto& voice = reopened.at(3);
    EXPECT_EQ(voice->GetName(), u"voice.wav");
    // Two seconds is the length Record gives an audio stream.
    EXPECT_EQ(voice->GetContent()->GetLength(), TickTime(2 * kSecond));
    EXPECT_FALSE(voice->HasMedia(BE::kMediaType_Video));
    auto voiceAudio = Query<BE::IAudioClip>(voice->GetClip(BE::kMediaType_Audio));
    ASSERT_TRUE(voiceAudio);
    EXPECT_EQ(voiceAudio->GetChannelLayout(), qelmediatypes::CreateMonoChannelLayout());
    auto media = Query<BE::IMediaContent>(voice->GetContent())->GetMedia();
    EXPECT_EQ(media->GetImporterPrivateData(), (MF::BinaryData{4, 5, 6}));
    EXPECT_TRUE(reopened.at(7)->HasMedia(BE::kMediaType_Video));
}

// File 2 has no stream and fails with 4. File 1 was handled before it and stays both in the map
// and in the project; file 3 is not reached.
TEST(WriteFilesTest, AFailingFileStopsTheStepAndKeepsWhatWasMade) {
    ProjectBuilder builder;
    OfflineMediaMap files{{1, Record(u"/m/a.wav", true, false)},
                          {2, Record(u"/m/none", false, false)},
                          {3, Record(u"/m/c.wav", true, false)}};
    MasterClipMap clips;
    EXPECT_EQ(WriteFiles(files, builder.Project(), clips), 4);
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips.count(1), 1u);
    EXPECT_EQ(builder.Project()->GetMasterClips().size(), 1u);

    // The switch is set through a free function and not on this builder, so it has to be turned
    // off again by hand. The check in between is an EXPECT because a failing ASSERT would leave
    // the test before the reset.
    BE::testing::SetExecutorMissing(true);
    MasterClipMap more;
    EXPECT_EQ(WriteFiles({{3, files.at(3)}}, builder.Project(), more), 2);
    BE::testing::SetExecutorMissing(false);
    EXPECT_TRUE(more.empty());
}

// Fills a MemorySession by way of small helpers and converts it into `files`. GoogleTest makes a
// new fixture object for each test, so clips and files do not carry over. Offsets and durations
// are in samples of the session rate, and they turn into ticks when that rate is known.
class ConvertFileInfoTest : public ::testing::Test {
protected:
    void File(uint32_t id, const std::u16string& path, const std::u16string& privateData = {}) {
        tbsdk::InterfacePtr<tbses::IEditFile> file(session.Edit()->GetFile(id));
        file->SetPath(path.c_str());
        // Without private data the setter is not called at all, so the file keeps whatever a new
        // one starts with.
        if (!privateData.empty()) file->SetPrivateData(privateData.c_str());
    }
    /// An audio clip on track 1 playing `sources` (session channel c plays sources[c]).
    void AudioClip(uint32_t fileId, int64_t offset, int64_t duration,
                   std::vector<uint32_t> sources = {0, 1}) {
        auto& track = session.Track(1);
        // The clip count serves as the index of the new clip, so repeated calls append to track 1.
        tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(track.NewClip(uint32_t(track.GetClipCount())));
        clip->SetFileIndex(fileId);
        clip->SetSourceOffset(offset);
        clip->SetDuration(duration);
        for (uint32_t c = 0; c < sources.size(); ++c) clip->SetChannelSource(c, sources[c]);
    }
    // Appends a clip to the video track with a fixed format of 30000/1001 frames a second and 1920
    // by 1080.
    void VideoClip(uint32_t fileId, int64_t offset, int64_t duration) {
        auto& track = session.VideoTrack();
        // Asking for the clip at the index just past the last one yields a new clip here, which is
        // how repeated calls append.
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(track.GetClip(track.GetClipCount()));
        clip->SetFileIndex(fileId);
        clip->SetSourceOffset(offset);
        clip->SetDuration(duration);
        tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
        settings->SetFrameRate(30000, 1001);
        settings->SetFrameSize(1920, 1080);
    }
    // Returns the result code and leaves the records in `files`, where the tests look them up by
    // file id.
    int Convert() { return ConvertFileInfo(session.Query(), files); }

    tbses::MemorySession session;
    OfflineMediaMap files;
};

// A file gets an audio or video stream when a clip of that kind plays it, and a stream lasts until
// the furthest end among its clips. A listed file that no clip plays still gets a record, but one
// without streams.
TEST_F(ConvertFileInfoTest, RecordsFollowTheClipsThatPlayEachFile) {
    session.SetSampleRate(48000);
    File(1, u"/m/audio.wav");
    File(2, u"/m/video.mov");
    File(3, u"/m/both.mov");
    File(4, u"/m/unused.wav");
    AudioClip(1, 100, 900);
    // Ends at sample 500, before the other clip of file 1, which ends at 100 + 900 = 1000. The
    // stream therefore lasts 1000 samples. Its single source channel does not narrow the stereo
    // layout either.
    AudioClip(1, 0, 500, {0});
    AudioClip(3, 0, 48000);
    AudioClip(99, 0, 10);  // a file the session does not list: skipped
    VideoClip(2, 0, 96000);
    VideoClip(3, 0, 24000);
    ASSERT_EQ(Convert(), 0);
    ASSERT_EQ(files.size(), 4u);

    struct Case {
        uint32_t id;
        size_t audio, video;
        // The media duration follows the video: file 3 has 48000 samples of audio but expects
        // 24000, and file 1 with audio alone expects 0.
        int64_t audioDuration, mediaDuration;
        int result;
    } cases[] = {
        {1, 1, 0, 1000 * kPerSample, 0, 0},
        {2, 0, 1, 0, 96000 * kPerSample, 0},
        {3, 1, 1, 48000 * kPerSample, 24000 * kPerSample, 0},
        {4, 0, 0, 0, 0, 4},
    };
    ProjectBuilder builder;
    for (const auto& c : cases) {
        const auto& r = files.at(c.id);
        ASSERT_EQ(r.audioStreams.size(), c.audio) << c.id;
        ASSERT_EQ(r.videoStreams.size(), c.video) << c.id;
        EXPECT_EQ(r.duration.GetTicks(), c.mediaDuration) << c.id;
        if (c.audio) {
            const auto& a = r.audioStreams[0];
            // One sample at 48000 a second, written out in ticks as a check on the constant that
            // the table uses.
            EXPECT_EQ(a.sampleDuration, 5292000);
            EXPECT_EQ(a.duration.GetTicks(), c.audioDuration) << c.id;
            EXPECT_EQ(a.layout, qelmediatypes::CreateStereoChannelLayout());
            EXPECT_EQ(a.channelType, MF::kAudioChannelType_Stereo);
            // The same value that an unlisted sample format code gives.
            EXPECT_EQ(a.sampleFormat, -2);
        }
        if (c.video) {
            const auto& v = r.videoStreams[0];
            EXPECT_EQ(v.frameDuration, TickTime(8475667200));  // 1001/30000 s
            EXPECT_EQ(v.frameRect, (std::array<int32_t, 4>{0, 0, 1920, 1080}));
            EXPECT_EQ(v.fourCC, 0x3F3F3F3Fu);
        }
        InterfaceRef<BE::IMasterClip> clip;
        EXPECT_EQ(CreateOfflineMasterClip(r, builder.Project(), clip), c.result) << c.id;
    }
    MasterClipMap clips;
    // File 4 has no stream and fails with 4, but the three files before it have been written and
    // stay in the map.
    EXPECT_EQ(WriteFiles(files, builder.Project(), clips), 4);
    EXPECT_EQ(clips.size(), 3u);
}

// Unlike an audio clip, a video clip that names an unlisted file makes the whole conversion fail.
// A missing video format fails as well, with a code of its own.
TEST_F(ConvertFileInfoTest, VideoClipsOfUnknownFilesOrWithoutAFormatFail) {
    session.SetSampleRate(48000);
    File(1, u"/m/a.mov");
    VideoClip(7, 0, 10);
    EXPECT_EQ(Convert(), 1);

    tbses::MemorySession other;
    {
        tbsdk::InterfacePtr<tbses::IEditFile> file(other.Edit()->GetFile(1));
        file->SetPath(u"/m/a.mov");
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(other.VideoTrack().GetClip(0));
        // Points at a file that exists, so the conversion gets past the file lookup and fails at
        // the format.
        clip->SetFileIndex(1);
    }
    tbses::testing::AnswerNull(other, "GetVideoFormat");
    OfflineMediaMap more;
    EXPECT_EQ(ConvertFileInfo(other.Query(), more), 2);
    // A null session gives 2, the same code as the missing format.
    EXPECT_EQ(ConvertFileInfo({}, more), 2);
}

// The path is kept as the session gives it, while the name taken from it is composed to NFC. When
// two files share an id, the first one keeps its record.
TEST_F(ConvertFileInfoTest, NamesPrivateDataAndTheFirstFileOfAnId) {
    File(1, u"/m/Cafe\u0301.wav", u"AQID");
    File(2, u"/m/second.wav", u"not base64");
    File(3, u"/m/dir/");
    session.FindFile(2)->id = 1;  // a second file with id 1
    ASSERT_EQ(Convert(), 0);
    // Ids 1 and 3. The file second.wav adds nothing, and its malformed private data does not reach
    // the record of id 1.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at(1).path, u"/m/Cafe\u0301.wav");
    EXPECT_EQ(files.at(1).name, u"Caf\u00E9.wav");  // composed by hand
    EXPECT_EQ(files.at(1).privateData, (MF::BinaryData{1, 2, 3}));
    EXPECT_EQ(files.at(3).name, u"/m/dir/");  // no name part: the whole path
}

// The highest source channel sets the width: source 5 needs channels 0 to 5, six in all, which
// gives 5.1, and source 0 alone gives mono. Source 200 would need 201 channels, so the layout is
// cut at kMaxOfflineChannels.
TEST_F(ConvertFileInfoTest, SourceChannelsWidenTheLayoutWithinItsLimits) {
    File(1, u"/m/a.wav");
    File(2, u"/m/b.wav");
    File(3, u"/m/c.wav");
    AudioClip(1, 0, 10, {0, 5});    // source channel 5 of a two-channel clip
    AudioClip(2, 0, 10, {0, 200});  // far past any layout
    AudioClip(3, 0, 10, {0});
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(files.at(1).audioStreams[0].layout, qelmediatypes::Create51ChannelLayout());
    EXPECT_EQ(files.at(1).audioStreams[0].channelType, MF::kAudioChannelType_51);
    EXPECT_EQ(files.at(2).audioStreams[0].layout.size(), kMaxOfflineChannels);
    EXPECT_EQ(files.at(2).audioStreams[0].channelType, MF::kAudioChannelType_MultiChannel);
    EXPECT_EQ(files.at(3).audioStreams[0].layout, qelmediatypes::CreateMonoChannelLayout());
    // No sample rate: the sample duration stays the largest value and no end is known.
    EXPECT_EQ(files.at(1).audioStreams[0].sampleDuration, kUnset);
    EXPECT_EQ(files.at(1).audioStreams[0].duration, TickTime(0));
}

}  // namespace

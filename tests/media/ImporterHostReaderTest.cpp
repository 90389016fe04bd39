/*
 * Opens media files and checks what the resulting reader reports: durations, formats, titles,
 * error codes and texts, private data and the pending state. The files come from MediaFiles,
 * either made by sox or described by a synthetic descriptor whose fields decide how the open
 * behaves. Most tests go through Open, which calls the wrapper's OpenFile and gathers its
 * out-parameters; others call Initialize on a reader or its Impl to reach the quiet flag, inner
 * fields or the time before the open. Events sent during an open end up in its text or messages,
 * while progress and ready messages sent afterwards change the reader once they are delivered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <tbs/ImporterHostWrapper.h>

#include "media/ImporterHostReaderImpl.h"
#include "media/MediaTestFiles.h"
#include "ml/ImporterMessages.h"
#include "qelcore/Localizer.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Threads.h"
#include "qelmediatypes/VideoDescriptions.h"

namespace tbs {
namespace {

using qelcore::UTF16String;
using testsupport::MediaFiles;
namespace codes = qelcore::codes;
constexpr int64_t kTicks = qelmediatypes::TickTime::kTicksPerSecond;

// The reader is null after a failed open, and then code and text tell why. The private data goes
// in and comes out through the same field.
struct OpenResult {
    boost::shared_ptr<ImporterHostReader> reader;
    int code = 0;
    bool cancelled = true;  // OpenFile must clear it, whatever the caller left there
    UTF16String text;
    std::list<UTF16String> messages;
    UTF16String privateData;
};

OpenResult Open(const UTF16String& path, UTF16String privateData = {}) {
    OpenResult r;
    r.privateData = std::move(privateData);
    r.reader = ImporterHostWrapper::Instance().OpenFile(path, false, r.privateData, r.cancelled, r.code, r.text, r.messages);
    return r;
}

/// The frame count and format that libsndfile itself reads from the file.
SF_INFO SndfileInfo(const UTF16String& path) {
    // libsndfile wants the format field to be zero before a file is opened for reading, hence the
    // value initialisation.
    SF_INFO info{};
    SNDFILE* file = sf_open(qelcore::string::UTF16to8(path).c_str(), SFM_READ, &info);
    if (file) sf_close(file);
    return info;
}

/// libsndfile's own name of the file's container format.
UTF16String SndfileFormatName(int format) {
    SF_FORMAT_INFO info{};
    // The mask keeps the container bits and drops the sample encoding, so a 16-bit and a 24-bit
    // file of one container give the same name.
    info.format = format & SF_FORMAT_TYPEMASK;
    // The query concerns the library and not an open file, so it needs no handle. An unknown
    // format gives an empty name.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return u"";
    return qelcore::string::UTF8to16(info.name);
}

TEST(ImporterHostReader, SoxMadeAudioFilesOpenWithTheirTrueDurationAndFormat) {
    MediaFiles files;
    struct Case {
        const char* name;
        const char* soxArgs;
        int rate;
        size_t channels;
        const char16_t* sampleType;
    } cases[] = {
        {"tone.wav", "-r 48000 -c 2 -b 16", 48000, 2, u"16-bit"},
        {"tone.flac", "-r 44100 -c 1 -b 24", 44100, 1, u"24-bit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = files.Sox(c.name, c.soxArgs, 1.25);
        const SF_INFO info = SndfileInfo(path);
        // The product is taken before the division, which keeps it exact in integers: 48000 * 5 /
        // 4 = 60000 frames and 44100 * 5 / 4 = 55125.
        EXPECT_EQ(info.frames, c.rate * 5 / 4);  // the 1.25 s sox was asked for
        auto r = Open(path);
        ASSERT_TRUE(r.reader) << qelcore::string::UTF16to8(r.text);
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.cancelled);
        const int64_t sampleTicks = kTicks / c.rate;
        EXPECT_EQ(r.reader->GetAudioFrameRate().GetTicks(), sampleTicks);
        // The duration is expected as a whole number of sample lengths, so it is built from the
        // rounded sampleTicks and not from the seconds.
        EXPECT_EQ(r.reader->GetAudioDuration().GetTicks(), info.frames * sampleTicks);
        EXPECT_EQ(r.reader->GetAudioFormat().GetSampleRate(), c.rate);
        EXPECT_EQ(r.reader->GetAudioFormat().GetNumChannels(), c.channels);
        // The 16-bit and the 24-bit file must give the same sample type; the depth in the file
        // shows only in the format description below.
        EXPECT_EQ(r.reader->GetAudioFormat().GetSampleType(), 40);
        // The title is the file name without its extension.
        EXPECT_EQ(r.reader->GetTitle(), u"tone");
        EXPECT_EQ(r.reader->GetFormatName(), SndfileFormatName(info.format));
        EXPECT_EQ(r.reader->GetFormatDescription(), SndfileFormatName(info.format) + u": " + c.sampleType);
        EXPECT_FALSE(r.reader->IsMediaPending(nullptr));
        // No video: the video fields keep their initial values.
        EXPECT_EQ(r.reader->GetVideoDuration().GetTicks(), qelmediatypes::TickTime::kNotReadTicks);
        EXPECT_TRUE(r.reader->GetVideoFrameRate().IsUnset());
    }
}

TEST(ImporterHostReader, SyntheticAudioAndVideoFileIsDescribed) {
    MediaFiles files;
    auto d = testsupport::AudioVideoDescriptor();
    d.media.title = u"Take 4";
    // Adds a mono stream to the descriptor's stereo one, which gives the three channels and the
    // "(2 Streams)" checked below.
    d.media.audioStreams.push_back(qelmediatypes::CreateMonoChannelLayout());
    d.media.frameRect = {0, 0, 1280, 720};
    d.media.fieldType = 1;
    d.media.fourCC = 0x61766331;  // 'avc1'
    // One hour in ticks, which must come back unchanged as the embedded start time.
    d.media.timecodeStart = qelmediatypes::TickTime(3600 * kTicks);
    auto r = Open(files.Synthetic("take.synth", d));
    ASSERT_TRUE(r.reader);
    auto& reader = *r.reader;
    EXPECT_EQ(reader.GetTitle(), u"Take 4");
    EXPECT_EQ(reader.GetFormatName(), u"Synthetic Media");
    EXPECT_EQ(reader.GetVideoDuration().GetTicks(), 10 * kTicks);
    EXPECT_EQ(reader.GetAudioDuration().GetTicks(), 10 * kTicks);
    EXPECT_EQ(reader.GetVideoFrameRate().GetTicks(), 10160640000);
    EXPECT_EQ(reader.GetVideoWidth(), 1280);
    EXPECT_EQ(reader.GetVideoHeight(), 720);
    EXPECT_EQ(reader.GetFieldType(), qelmediatypes::kFieldType_UpperFirst);
    EXPECT_EQ(reader.GetVideoPixelFormat(), qelmediatypes::kPixelFormat_BGRA_4444_8u);
    // Two streams of 2 and 1 channels conform to one three-channel layout.
    EXPECT_EQ(reader.GetAudioFormat().GetNumChannels(), 3u);
    EXPECT_EQ(reader.GetFormatDescription(), u"Synthetic Media: 32-bit float (2 Streams)");
    EXPECT_EQ(reader.GetVideoFormatDescription(),
              u"'avc1' " +
                  qelmediatypes::VideoFrameSizeDescription({0, 0, 1280, 720}, qelmediatypes::kPixelAspectRatio_Square) +
                  u", " + qelmediatypes::PixelFormatDescription(qelmediatypes::kPixelFormat_BGRA_4444_8u));
    EXPECT_EQ(reader.GetEmbeddedTimecodeStartTime().GetTicks(), 3600 * kTicks);
    EXPECT_TRUE(reader.Close());
    // A second Close must succeed too, so closing an already closed reader is no error.
    EXPECT_TRUE(reader.Close());
}

// The code is read from its highest byte down: 0x61766331 gives 'avc1'. Bytes that cannot be
// printed are replaced, so in 0x09418041 the 0x09 becomes a space and the 0x80 a question mark. A
// code of 0 has no letters to show, and the format name takes its place.
TEST(ImporterHostReader, CodecTextFallsBackToTheFourCCOrTheFormatName) {
    MediaFiles files;
    struct Case {
        uint32_t fourCC;
        const char16_t* codec;
    } cases[] = {{0x61766331, u"'avc1'"}, {0x09418041, u"' A?A'"}, {0, u"Synthetic Media"}};
    for (const auto& c : cases) {
        auto d = testsupport::AudioVideoDescriptor();
        d.media.fourCC = c.fourCC;
        auto r = Open(files.Synthetic("v" + std::to_string(c.fourCC) + ".synth", d));
        ASSERT_TRUE(r.reader);
        // Compares one character more than the codec text, so the space after it must match as
        // well and a longer codec name that merely starts the same fails.
        EXPECT_EQ(r.reader->GetVideoFormatDescription().substr(0, std::u16string_view(c.codec).size() + 1),
                  UTF16String(c.codec) + u" ");
    }
}

// The still image and the undecodable video share a code but not a text, because the still image
// brings its own. In the last case the importer's single message replaces the text that its code
// has in the error table, "File format not supported."
TEST(ImporterHostReader, FailuresGiveTheirCodesAndTexts) {
    MediaFiles files;
    ML::testing::SyntheticMediaDescriptor still;
    still.media.videoStreams = 1;
    still.media.still = true;
    ML::testing::SyntheticMediaDescriptor empty;  // neither audio nor video
    auto undecodable = testsupport::AudioVideoDescriptor();
    undecodable.media.videoDecodable = false;
    struct Case {
        UTF16String path;
        int code;
        const char16_t* text;
    } cases[] = {
        {u"", codes::kGeneral_0004, u"Path not found."},
        {files.Path("missing.wav"), codes::kGeneral_0004, u"Path not found."},
        {files.Synthetic("still.synth", still), codes::kImporter_0082, u"Still Images are not supported."},
        {files.Synthetic("empty.synth", empty), codes::kGeneralFailure, u"Unknown Error."},
        // A video stream without a video source: the wrapper's text of the code.
        {files.Synthetic("undecodable.synth", undecodable), codes::kImporter_0082,
         u"The file has no audio or video streams."},
        // The importer's one error message is the text.
        {files.Touch("noise.wav"), static_cast<int>(0xA0070064u), u"No importer could read the file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.path));
        auto r = Open(c.path);
        EXPECT_FALSE(r.reader);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.text, c.text);
        EXPECT_FALSE(r.cancelled);
    }
}

TEST(ImporterHostReader, MissingPathsTouchNoFactory) {
    // Both paths must be rejected before any media info is created, which the count of 0 shows.
    Open(u"");
    Open(u"/nowhere/at/all.wav");
    EXPECT_EQ(ML::testing::GetMediaInfoCreateCount(), 0u);
}

TEST(ImporterHostReader, ErrorEventsOfTheOpenBecomeTheTextOrTheMessages) {
    MediaFiles files;
    // The descriptor's code makes the open fail after its events are sent, so only the events
    // differ between the cases.
    auto failing = [&](const std::string& name, std::vector<ML::testing::SDKEvent> events) {
        ML::testing::SyntheticMediaDescriptor d;
        d.code = static_cast<int32_t>(0xA0070066u);
        d.events = std::move(events);
        return Open(files.Synthetic(name, d));
    };
    const ML::testing::SDKEvent first{0x400, {u"a", u"Header damaged"}};
    const ML::testing::SDKEvent second{0x401, {u"a", u"Index missing"}};
    const ML::testing::SDKEvent notice{0x001, {u"a", u"Just a notice"}};

    // The notice is dropped by its type 0x001, which leaves one error. A single error becomes the
    // text itself and is not repeated in the messages.
    auto one = failing("one.synth", {first, notice});
    EXPECT_EQ(one.text, u"Header damaged");
    EXPECT_TRUE(one.messages.empty());

    // With two errors neither can stand for the failure alone, so the text comes from the code and
    // both go to the messages in the order sent.
    auto two = failing("two.synth", {first, second});
    EXPECT_EQ(two.text, u"Unsupported format or damaged file.");
    EXPECT_EQ(two.messages, (std::list<UTF16String>{u"Header damaged", u"Index missing"}));

    auto none = failing("none.synth", {});
    EXPECT_EQ(none.text, u"Unsupported format or damaged file.");
    EXPECT_TRUE(none.messages.empty());

    // A flood is bounded.
    auto flood = failing("flood.synth", std::vector<ML::testing::SDKEvent>(500, first));
    // The 500 events are identical, so reaching the limit also shows that equal messages are kept
    // one by one and not merged.
    EXPECT_EQ(flood.messages.size(), OpenMessages::kMaxMessages);

    // An importer that sends from a thread of its own still reports to the open, bounded too.
    for (const auto& [name, events, count] :
         {std::tuple{"worker.synth", std::vector{first, second}, size_t(2)},
          std::tuple{"worker-flood.synth", std::vector<ML::testing::SDKEvent>(500, first), OpenMessages::kMaxMessages}}) {
        ML::testing::SyntheticMediaDescriptor d;
        d.code = static_cast<int32_t>(0xA0070066u);
        d.events = events;
        // Here the events come from a thread other than the one that runs the open, so the
        // gathering cannot go by the opening thread alone.
        d.eventsFromWorker = true;
        EXPECT_EQ(Open(files.Synthetic(name, d)).messages.size(), count) << name;
    }
}

TEST(ImporterHostReader, EventsOutsideItsOwnOpenAreNotGathered) {
    MediaFiles files;
    const auto path = files.Synthetic("ok.synth", testsupport::AudioVideoDescriptor());
    // The reader must exist before the broadcasts, since the test is about events that arrive
    // between its construction and Initialize. Open would create it too late for that.
    ImporterHostReader::Impl reader;
    const qelcore::utility::ImmutableString station(ML::kSDKEventStation);
    // Another open's event, before this one and on another thread while it would run.
    qelcore::messaging::BroadcastMessage(station, ML::SDKErrors::SDKEventReceived(0x400, {u"x", u"not mine"}));
    std::thread other([&] {
        qelcore::messaging::BroadcastMessage(station, ML::SDKErrors::SDKEventReceived(0x400, {u"y", u"nor this"}));
    });
    // The join puts the second broadcast ahead of Initialize as well, so by then both events have
    // been sent.
    other.join();
    UTF16String privateData, text;
    int code = 0;
    std::list<UTF16String> messages;
    ASSERT_TRUE(reader.Initialize(path, false, privateData, code, text, messages));
    EXPECT_TRUE(messages.empty());
}

// The caller holds the private data as base64 text and the importer sees bytes. An importer that
// leaves the data alone gives the caller's text back, and text that does not decode counts as no
// data instead of failing the open.
TEST(ImporterHostReader, PrivateDataComesBackAsTheImporterLeftIt) {
    MediaFiles files;
    auto plain = files.Synthetic("plain.synth", testsupport::AudioVideoDescriptor());
    EXPECT_EQ(Open(plain).privateData, u"");
    EXPECT_EQ(Open(plain, u"AQID").privateData, u"AQID");      // bytes 1 2 3, kept
    EXPECT_EQ(Open(plain, u"not base64!").privateData, u"");  // undecodable: no data

    auto d = testsupport::AudioVideoDescriptor();
    d.newPrivateData = MF::BinaryData{'h', 'i'};
    // The two bytes 'h' and 'i' fill three base64 characters and need one '=' as padding.
    EXPECT_EQ(Open(files.Synthetic("changed.synth", d)).privateData, u"aGk=");
}

// A linked title is split at its slash into the composition and the shot, and the two come out in
// reverse order behind the file name. With nothing before the slash, or with no slash, the title
// stays as it is.
TEST(ImporterHostReader, LinkedMediaTitleNamesTheFileAndTheComposition) {
    MediaFiles files;
    struct Case {
        const char16_t* title;
        const char16_t* expected;
    } cases[] = {
        {u"Main Comp/shot", u"shot.kdproj / Main Comp"},
        {u"/shot", u"/shot"},
        {u"Main Comp-shot", u"Main Comp-shot"},
    };
    for (const auto& c : cases) {
        auto d = testsupport::AudioVideoDescriptor();
        d.media.title = c.title;
        d.media.linkedMedia = true;
        UTF16String privateData, text;
        int code = 0;
        std::list<UTF16String> messages;
        ImporterHostReader reader;
        // Quiet: project files open without the dialog.
        ASSERT_TRUE(reader.Initialize(files.Synthetic("shot.kdproj", d), true, privateData, code, text, messages));
        EXPECT_EQ(reader.GetTitle(), c.expected);
    }
}

TEST(ImporterHostReader, PendingMediaBecomesReadyOnlyWhenTheImporterSaysSo) {
    MediaFiles files;
    auto d = testsupport::AudioVideoDescriptor();
    d.pending = true;
    const auto path = files.Synthetic("long.synth", d);
    auto r = Open(path);
    ASSERT_TRUE(r.reader);
    int changes = 0;
    r.reader->GetMediaChangedSignal().connect([&] { ++changes; });

    // A value that no real progress has, so the 0 below proves that the call wrote to it.
    float progress = -1;
    EXPECT_TRUE(r.reader->IsMediaPending(&progress));
    EXPECT_EQ(progress, 0.0f);
    // Progress is ours when the message's path is the end of the reader's at a component
    // boundary; a message without a path concerns every reader.
    const auto folder = std::filesystem::path(qelcore::string::UTF16to8(path)).parent_path().filename().string();
    // The stored value carries over from row to row: a message that is not for this reader leaves
    // the last accepted one. After 0.25 is taken, 0.3 and 0.35 are ignored, and 0.4 is the next to
    // count.
    const struct {
        UTF16String path;
        float sent;
        float stored;
    } messages[] = {
        {path, 0.25f, 0.25f},
        {u".synth", 0.3f, 0.25f},
        {u"ong.synth", 0.35f, 0.25f},  // the end of another name
        {u"long.synth", 0.4f, 0.4f},   // the file name alone
        {qelcore::string::UTF8to16(folder) + u"/long.synth", 0.45f, 0.45f},
        {u"other/long.synth", 0.5f, 0.45f},
        {path + u"x", 0.55f, 0.45f},
        {u"", 0.6f, 0.6f},
    };
    for (const auto& m : messages) {
        ML::testing::SendIndexingProgress(m.path, m.sent);
        // Sending alone does not change the reader in this delivery mode; the message takes effect
        // when it is pumped.
        qelcore::messaging::testing::PumpMessages();
        EXPECT_TRUE(r.reader->IsMediaPending(&progress));
        EXPECT_EQ(progress, m.stored) << qelcore::string::UTF16to8(m.path);
    }
    // Progress messages must not raise the changed signal, and none of them ends the pending
    // state, whatever value it carries.
    EXPECT_EQ(changes, 0);

    ML::testing::FinishIndexing(path);
    qelcore::messaging::testing::PumpMessages();
    // Reset so that the check below can tell an untouched value from the 0.6 stored last.
    progress = -1;
    EXPECT_FALSE(r.reader->IsMediaPending(&progress));
    EXPECT_EQ(progress, -1.0f);  // not pending: left alone
    EXPECT_EQ(changes, 1);
}

TEST(ImporterHostReader, ReadyMessageArrivesFromTheDeliveryThread) {
    // Has the messages delivered on a thread of their own, so this test flushes them where the one
    // above pumps them.
    qelcore::messaging::testing::SetDeliveryMode(qelcore::messaging::testing::DeliveryMode::kThread);
    MediaFiles files;
    auto d = testsupport::AudioVideoDescriptor();
    d.pending = true;
    const auto path = files.Synthetic("threaded.synth", d);
    auto r = Open(path);
    ASSERT_TRUE(r.reader);
    // The slot runs on the delivery thread while this thread owns the flags, hence the atomics.
    std::atomic<bool> changed{false};
    // Starts as true so that a slot that never runs fails the check below instead of passing it.
    std::atomic<bool> onMainThread{true};
    r.reader->GetMediaChangedSignal().connect([&] {
        onMainThread = qelcore::threads::CurrentThreadIsMainThread();
        changed = true;
    });
    ML::testing::FinishIndexing(path);
    // Waits for the delivery; without it the flags could be read before the slot has run.
    qelcore::messaging::testing::FlushMessages();
    EXPECT_TRUE(changed);
    EXPECT_FALSE(onMainThread);
    EXPECT_FALSE(r.reader->IsMediaPending(nullptr));
}

// A rate of 0 must come out as a sample rate of 0 and not as a division by zero, and the 10:0
// ratio is kept as given. The open still succeeds and describes the video; only the renderable
// source is refused, with an error code and a null reference.
TEST(ImporterHostReader, ZeroRatesAndRatiosNeitherCrashNorWrap) {
    MediaFiles files;
    auto d = testsupport::AudioVideoDescriptor();
    d.media.audioFrameRate = qelmediatypes::FrameRate(0);
    d.media.videoFrameRate = qelmediatypes::FrameRate(0);
    d.media.pixelAspectRatio = {10, 0};
    // The Impl is used directly because the checks read its fields and call its cutlist methods.
    ImporterHostReader::Impl reader;
    UTF16String privateData, text;
    int code = 0;
    std::list<UTF16String> messages;
    ASSERT_TRUE(reader.Initialize(files.Synthetic("zero.synth", d), false, privateData, code, text, messages));
    EXPECT_EQ(reader.audioFormat.GetSampleRate(), 0);
    EXPECT_EQ(reader.videoFrameFormat.pixelAspectRatio, (qelmediatypes::PixelAspectRatio{10, 0}));
    EXPECT_FALSE(reader.videoFormatDescription.empty());
    // No renderable source at a frame rate of 0.
    InterfaceRef<ML::IRenderableSource> source;
    EXPECT_EQ(reader.CreateRenderableCutlistSource(reader.GetCutlistSequence(), source), codes::kGeneralFailure);
    EXPECT_FALSE(source);
}

// A reader that was never initialised counts as pending with progress 0. CloseAudio alone ends
// that, without any file, and from then on the caller's progress value is left untouched.
TEST(ImporterHostReader, BeforeInitializeTheGateDecidesPending) {
    ImporterHostReader reader;
    float progress = -1;
    EXPECT_TRUE(reader.IsMediaPending(&progress));
    EXPECT_EQ(progress, 0.0f);
    reader.CloseAudio();
    progress = -1;
    EXPECT_FALSE(reader.IsMediaPending(&progress));
    EXPECT_EQ(progress, -1.0f);
}

}  // namespace
}  // namespace tbs

/*
 * Checks how a reader answers video reads: with rendered frames, with still images when the media
 * cannot render, and with failures. A test sets the desired format or a switch of the test
 * renderer, calls ReadVideoFrame with a FrameCatch callback, and then looks at the frame, the
 * callback's result and thread, the logged render parameters or the count of pending reads.
 * Rendered frames arrive on another thread, so the frame may be looked at only after WaitFor has
 * succeeded; still images are answered inside the call. The switches, the render log and the
 * render queue belong to the renderer, not to one reader, so a test sets or clears them before the
 * reads it judges.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <boost/make_shared.hpp>

#include <tbs/VideoFrameSnapshot.h>

#include "be/MediaFactory.h"
#include "media/ReaderTestSupport.h"
#include "ml/VideoRenderer.h"
#include "qelcore/Messaging.h"
#include "support/PngReader.h"

namespace tbs {
namespace {

using qelmediatypes::TickTime;
using testsupport::FrameCatch;
using testsupport::FrameHeader;
using testsupport::MediaFiles;
using testsupport::OpenReader;
using testsupport::SeenFrame;

// The length of one frame at 25 frames per second. Frame n covers the ticks from n * kFrameTicks
// up to, but not including, (n + 1) * kFrameTicks.
constexpr int64_t kFrameTicks = TickTime::kTicksPerSecond / 25;

/// How many pixels of the frame differ from what the renderer draws for frame `number`.
size_t RenderedMismatches(const SeenFrame& seen, int64_t number) {
    // Counts wrong pixels instead of stopping at the first, so a failure shows how far off the
    // frame is. A frame of size 0 has no pixels to compare and gives 0 too, which is why the
    // caller checks width and height as well.
    size_t wrong = 0;
    for (int y = 0; y < seen.Height(); ++y)
        for (int x = 0; x < seen.Width(); ++x) {
            const auto want = ML::GetRenderedPixel(number, x, y);
            const uint8_t* p = seen.Pixel(x, y);
            // The bytes of a pixel lie in memory as blue, green, red, alpha. A pixel with several
            // wrong channels counts once.
            if (p[0] != want.b || p[1] != want.g || p[2] != want.r || p[3] != want.a) ++wrong;
        }
    return wrong;
}

/// Whether every pixel is the still image of `kind`.
bool IsStill(const SeenFrame& seen, int32_t kind) {
    const auto c = ML::StaticImageFactory::GetStillColor(kind);
    for (int y = 0; y < seen.Height(); ++y)
        for (int x = 0; x < seen.Width(); ++x) {
            const uint8_t* p = seen.Pixel(x, y);
            // Alpha is left out of the comparison, unlike in RenderedMismatches.
            if (p[0] != c.b || p[1] != c.g || p[2] != c.r) return false;
        }
    // A frame of width 0 passes the loops without one comparison, so it must not count as a match.
    return seen.Width() > 0;
}

using ReaderVideoRead = testsupport::RenderableReaderTest;

TEST_F(ReaderVideoRead, FramesCarryTheSourcesPixelsAtTheRequestedTimes) {
    reader_->SetDesiredFrameFormat(FrameHeader(48, 20), qelmediatypes::kRenderQuality_High);
    // The very first frame, an early one and one 12 seconds in (300 / 25).
    for (int64_t number : {0, 7, 300}) {
        SCOPED_TRACE(number);
        qelplayer::VideoFrame frame;
        // The frame and the catcher are new in each round, so call 0 belongs to this round's read.
        FrameCatch c;
        // A time inside the frame, not at its start.
        ASSERT_TRUE(
            reader_->ReadVideoFrame(TickTime(number * kFrameTicks + kFrameTicks / 3), &frame, c.Callback()));
        ASSERT_TRUE(c.WaitFor(1));
        EXPECT_EQ(c.Result(0), 0);
        // A rendered frame is delivered on another thread than the caller's; code that runs in the
        // callback has to allow for that.
        EXPECT_NE(c.Thread(0), std::this_thread::get_id());
        SeenFrame seen(frame);
        ASSERT_TRUE(seen.header);
        EXPECT_EQ(seen.Width(), 48);
        EXPECT_EQ(seen.Height(), 20);
        EXPECT_EQ(RenderedMismatches(seen, number), 0u);
    }
    // Waits instead of comparing the count at once: the callback runs on another thread, and its
    // arrival alone does not show that the read has left the pending list.
    EXPECT_TRUE(testsupport::WaitUntilNoPendingReads(*reader_));
}

TEST_F(ReaderVideoRead, WithoutADesiredFormatFramesHaveTheMediasOwn) {
    qelplayer::VideoFrame frame;
    FrameCatch c;
    // No SetDesiredFrameFormat call comes before this read, so the size and pixel format below
    // have to come from the media.
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), &frame, c.Callback()));
    ASSERT_TRUE(c.WaitFor(1));
    SeenFrame seen(frame);
    ASSERT_TRUE(seen.header);
    EXPECT_EQ(seen.Width(), 160);
    EXPECT_EQ(seen.Height(), 90);
    EXPECT_EQ(qelmediatypes::GetHeaderPixelFormat(*seen.header), qelmediatypes::kPixelFormat_BGRA_4444_8u);
}

TEST_F(ReaderVideoRead, RenderParametersFollowTheDesiredFormat) {
    // One request and what the renderer must be asked for: `format`, `width` and `fieldType` go
    // into the desired format, `mediaFieldType` into the media, and the last three members are
    // expectations.
    struct Case {
        const char* what;
        qelmediatypes::PixelFormat format;
        int width;
        int32_t fieldType;
        int32_t mediaFieldType;
        // A concrete format reaches the renderer as it is, while kPixelFormat_Any is settled by
        // the reader and arrives as BGRX.
        qelmediatypes::PixelFormat askedFormat;
        // The requested width over the media's 160: 80 gives 0.5, 160 gives 1.0 and 40 gives 0.25.
        double scaleX;
        // 1 only in the case where the media has fields and the request has none; interlaced media
        // asked for as interlaced stay as they are.
        int32_t deinterlace;
    } cases[] = {
        {"any format", qelmediatypes::kPixelFormat_Any, 80, 0, 0, qelmediatypes::kPixelFormat_BGRX_4444_8u,
         0.5, 0},
        {"interlaced media, progressive request", qelmediatypes::kPixelFormat_BGRA_4444_8u, 160, 0, 1,
         qelmediatypes::kPixelFormat_BGRA_4444_8u, 1.0, 1},
        {"interlaced media, interlaced request", qelmediatypes::kPixelFormat_BGRA_4444_8u, 40, 2, 2,
         qelmediatypes::kPixelFormat_BGRA_4444_8u, 0.25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = testsupport::SmallAudioVideoDescriptor();
        d.media.fieldType = c.mediaFieldType;
        // The field type belongs to the media, so each case opens a file of its own, named after
        // the case.
        auto reader = OpenReader(files_.Synthetic(std::string(c.what) + ".synth", d));
        ASSERT_TRUE(reader);
        // Before the media can render, the reader would answer with a still image and the log read
        // below would stay empty.
        ASSERT_TRUE(testsupport::WaitUntilRenderable(*reader));
        // Empties the log, so that its size of 1 counts this case's render and no earlier one.
        ML::testing::ResetVideoRenderer();
        reader->SetDesiredFrameFormat(FrameHeader(c.width, 45, c.format, c.fieldType),
                                      qelmediatypes::kRenderQuality_Low);
        FrameCatch catcher;
        // The pixels do not matter here, so no frame is passed; the render still takes place and
        // is logged.
        ASSERT_TRUE(reader->ReadVideoFrame(TickTime(3 * kFrameTicks), nullptr, catcher.Callback()));
        ASSERT_TRUE(catcher.WaitFor(1));
        const auto log = ML::testing::GetRenderParamsLog();
        ASSERT_EQ(log.size(), 1u);
        const auto& p = log[0];
        EXPECT_EQ(p.pixelFormat, c.askedFormat);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, 45);
        EXPECT_DOUBLE_EQ(p.scaleX, c.scaleX);
        // The cases share the height of 45, half of the media's 90 lines.
        EXPECT_DOUBLE_EQ(p.scaleY, 0.5);
        EXPECT_EQ(p.deinterlace, c.deinterlace);
        EXPECT_EQ(p.renderQuality, qelmediatypes::kRenderQuality_Low);
        // The read asks for the start of frame 3, and the range covers exactly that frame: 0.12 s
        // to 0.16 s.
        EXPECT_EQ(p.rangeStart.GetTicks(), 3 * kFrameTicks);
        EXPECT_EQ(p.rangeEnd.GetTicks(), 4 * kFrameTicks);
        // The source width stays that of the media, whatever width was requested.
        EXPECT_EQ(p.sourceWidth, 160);
        EXPECT_EQ(p.videoTrackCount, 1);
        EXPECT_EQ(p.option, 2);
        EXPECT_EQ(p.optionIndex, -1);
        EXPECT_EQ(p.optionScale, 1.0);
    }
}

TEST_F(ReaderVideoRead, StillImagesAnswerAtOnceWhileTheMediaCannotRender) {
    auto d = testsupport::SmallAudioVideoDescriptor();
    // Keeps this media from becoming renderable, so its reader is still waiting when it is read
    // from.
    d.pending = true;
    auto pending = OpenReader(files_.Synthetic("pending.synth", d));
    ASSERT_TRUE(pending);
    auto busy = OpenReader(files_.Synthetic("busy.synth", testsupport::SmallAudioVideoDescriptor()));
    ASSERT_TRUE(busy);
    // The busy and the closed reader must have been renderable first. Their still image then comes
    // from the later change of state and not from media that are still loading.
    ASSERT_TRUE(testsupport::WaitUntilRenderable(*busy));
    BE::testing::SetMediaBusy(files_.Path("busy.synth"), true);
    auto closed = OpenReader(files_.Synthetic("closed.synth", testsupport::SmallAudioVideoDescriptor()));
    ASSERT_TRUE(closed);
    ASSERT_TRUE(testsupport::WaitUntilRenderable(*closed));
    closed->CloseVideo();
    ML::testing::ResetVideoRenderer();

    struct Case {
        const char* what;
        ImporterHostReader* reader;
        // The still image expected: kind 1 while the media are pending, kind 2 when they are busy
        // or the video is closed.
        int32_t kind;
    } cases[] = {{"pending", pending.get(), 1}, {"busy", busy.get(), 2}, {"closed", closed.get(), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.reader->SetDesiredFrameFormat(FrameHeader(32, 16), qelmediatypes::kRenderQuality_High);
        qelplayer::VideoFrame frame;
        FrameCatch catcher;
        EXPECT_TRUE(c.reader->ReadVideoFrame(TickTime(0), &frame, catcher.Callback()));
        ASSERT_EQ(catcher.calls.load(), 1);  // before ReadVideoFrame returned
        EXPECT_EQ(catcher.Result(0), 0);
        // The same thread and a count of 1 right after the call show that the callback ran inside
        // ReadVideoFrame. A caller holding a lock there would run its callback under that lock.
        EXPECT_EQ(catcher.Thread(0), std::this_thread::get_id());
        EXPECT_TRUE(IsStill(SeenFrame(frame), c.kind));
        EXPECT_EQ(c.reader->GetNumPendingVideoReads(), 0u);
    }
    // The three still images were made without a single render.
    EXPECT_TRUE(ML::testing::GetRenderParamsLog().empty());
}

TEST_F(ReaderVideoRead, FailuresReachTheCallbackWithTheFrameCleared) {
    reader_->SetDesiredFrameFormat(FrameHeader(16, 16), qelmediatypes::kRenderQuality_High);
    struct Case {
        const char* what;
        ML::testing::RenderFailure failure;
    } cases[] = {{"negative result", ML::testing::RenderFailure::kNegativeResult},
                 {"no frame", ML::testing::RenderFailure::kEmptyFrame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ML::testing::SetRenderFailure(c.failure);
        // The frame starts with a wrapper in it, so finding it empty afterwards proves that it was
        // cleared and not merely left alone.
        qelplayer::VideoFrame frame(boost::make_shared<VideoFrameWrapper>());
        FrameCatch catcher;
        // The read starts and returns true in both cases; the failure shows only in the callback's
        // negative result, even where the renderer just delivers no frame.
        ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), &frame, catcher.Callback()));
        ASSERT_TRUE(catcher.WaitFor(1));
        EXPECT_LT(catcher.Result(0), 0);
        EXPECT_FALSE(frame.GetFrameData());
    }
}

TEST_F(ReaderVideoRead, StillImageThatCannotBeMadeIsAFailure) {
    // With the video closed the reader turns to a still image, which the next line makes
    // unavailable.
    reader_->CloseVideo();
    ML::testing::SetStaticImagesUnavailable(true);
    qelplayer::VideoFrame frame(boost::make_shared<VideoFrameWrapper>());
    FrameCatch catcher;
    // Here false comes together with a callback, while a render that never starts gives false and
    // no callback. The return value alone does not tell whether the callback ran.
    EXPECT_FALSE(reader_->ReadVideoFrame(TickTime(0), &frame, catcher.Callback()));
    ASSERT_EQ(catcher.calls.load(), 1);
    EXPECT_LT(catcher.Result(0), 0);
    EXPECT_FALSE(frame.GetFrameData());
}

TEST_F(ReaderVideoRead, RenderThatNeverStartsIsNotPending) {
    ML::testing::SetRefuseRenders(true);
    FrameCatch catcher;
    EXPECT_FALSE(reader_->ReadVideoFrame(TickTime(0), nullptr, catcher.Callback()));
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    EXPECT_EQ(catcher.calls.load(), 0);
}

TEST_F(ReaderVideoRead, NullFrameStillGetsItsCallback) {
    FrameCatch catcher;
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, catcher.Callback()));
    ASSERT_TRUE(catcher.WaitFor(1));
    EXPECT_EQ(catcher.Result(0), 0);
    // The list is filled by the callback on another thread, so it is read under the catcher's
    // mutex.
    std::lock_guard lock(catcher.mutex);
    EXPECT_EQ(catcher.frames[0], nullptr);
}

TEST_F(ReaderVideoRead, HeldRendersArePendingUntilDoneAndCancelledOnesCallNothing) {
    // Holding comes before the reads, so that the three of them stay queued and can be counted and
    // cancelled without a race.
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(i * kFrameTicks), nullptr, catcher.Callback()));
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 3u);
    reader_->CancelPendingVideoReads();
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    // A read after the cancel shows that the reader still takes new ones, and gives the catcher
    // the one call it may receive.
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, catcher.Callback()));
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 1u);
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 1u);  // the cancelled ones left the queue
    ML::testing::HoldRenders(false);
    ASSERT_TRUE(catcher.WaitFor(1));
    EXPECT_TRUE(testsupport::WaitUntilNoPendingReads(*reader_));
    // Compared once nothing is pending any more: the single call belongs to the fourth read, so
    // none of the three cancelled ones called back.
    EXPECT_EQ(catcher.calls.load(), 1);
}

TEST_F(ReaderVideoRead, RenderedFrameSavedAsPngReadsBackTheSame) {
    reader_->SetDesiredFrameFormat(FrameHeader(40, 30), qelmediatypes::kRenderQuality_High);
    qelplayer::VideoFrame frame;
    FrameCatch catcher;
    // The time at which frame 42 starts; the comparison below has to ask for the same number.
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(42 * kFrameTicks), &frame, catcher.Callback()));
    ASSERT_TRUE(catcher.WaitFor(1));
    const auto path = files_.Path("frame.png");
    qelplayer::VideoFrame* pointer = &frame;
    ASSERT_TRUE(SaveVideoFrameAsPng(pointer, path));
    // The back end's paths are UTF-16, while the PNG reader takes UTF-8.
    const auto png = testsupport::ReadPngFile(qelcore::string::UTF16to8(path));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 40u);
    EXPECT_EQ(png.height, 30u);
    size_t wrong = 0;
    for (uint32_t y = 0; y < png.height; ++y)
        for (uint32_t x = 0; x < png.width; ++x) {
            const auto want = ML::GetRenderedPixel(42, int(x), int(y));
            const uint8_t* p = png.Pixel(x, y);
            // The reader hands pixels out blue first, like a frame in memory, although PNG stores
            // red first. Alpha is compared too, so it has to survive the saving.
            if (p[0] != want.b || p[1] != want.g || p[2] != want.r || p[3] != want.a) ++wrong;
        }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace tbs

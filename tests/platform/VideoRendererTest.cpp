/*
 * Drives the renderer from request to completion: a caller takes an id, starts a render with a
 * source, times, parameters and a callback, and the callback is called once, whether the render
 * finishes or is cancelled. Which thread makes that call depends on how far the request has come,
 * so the tests record thread ids. Two hold switches freeze requests in the queue or in a worker,
 * which makes the moment of cancellation predictable. The remaining tests cover still images and
 * the uniqueness of request ids.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ml/VideoRenderer.h"
#include "qelcore/InterfaceRef.h"
#include "vf/VideoFrameAccess.h"

namespace {

using qelcore::classref::InterfaceRef;
using qelmediatypes::TickTime;

// The least a render needs: a constant frame length in ticks and no sequence. Each requested time
// covers one frame, from that time up to the next one.
class FixedRateSource : public ML::IRenderableSource {
public:
    // Interface queries are answered from the listed interface, which is what lets Source() hand
    // the object out as an IRenderableSource.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<ML::IRenderableSource>(this, iid);
    }
    qelmediatypes::FrameRate GetFrameRate() const override { return TickTime(10160640000LL); }
    InterfaceRef<BE::ISequence> GetSequence() const override { return {}; }
    void GetRenderTimeRange(TickTime time, const ML::CutlistRenderParams&,
                            std::pair<TickTime, TickTime>& range) const override {
        range = {time, time + GetFrameRate()};
    }
};

// Collects callbacks that may arrive on a worker or on the cancelling thread, so every access
// takes the lock. The two lists grow together: threads[i] is the thread that reported seen[i]. The
// callback keeps a pointer to this object, which must therefore outlive its requests.
struct Completions {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, bool>> seen;  // id, cancelled
    std::vector<std::thread::id> threads;
    ML::RenderCompletion Get() {
        return [this](InterfaceRef<MF::IVideoFrame>, uint32_t id, InterfaceRef<ML::IRenderableSource>,
                      bool cancelled, int32_t) {
            std::lock_guard lock(mutex);
            seen.emplace_back(id, cancelled);
            threads.push_back(std::this_thread::get_id());
        };
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

InterfaceRef<ML::IRenderableSource> Source() {
    return qelcore::classref::RefTo<ML::IRenderableSource>(qelcore::classref::MakeObject<FixedRateSource>());
}

ML::CutlistRenderParams Params(int w, int h) {
    ML::CutlistRenderParams p;
    p.width = w;
    p.height = h;
    return p;
}

TEST(VideoRenderer, QueuedRequestCancelledCompletesOnceOnTheCancellingThread) {
    // Keeps the request in the queue, so the cancel below meets one that no worker has taken.
    ML::testing::HoldRenders(true);
    Completions c;
    const uint32_t id = ML::GetNextRequestID();
    ASSERT_EQ(ML::InitiateRender(Source(), {}, Params(4, 4), id, c.Get()), 0);
    // The refused request must not call its callback either; the single entry checked at the end
    // covers that.
    EXPECT_LT(ML::InitiateRender(Source(), {}, Params(4, 4), id, c.Get()), 0);  // id in use
    ML::CancelRender(id);
    ML::CancelRender(id);
    ML::CancelRender(id + 1000);  // unknown: ignored
    // With the queue released, a request that was still in it would now be rendered; the short
    // sleep gives such a second completion time to appear.
    ML::testing::HoldRenders(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taken only now. The cancelling thread runs the callback itself and would block on this mutex
    // if it already held it.
    std::lock_guard lock(c.mutex);
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_EQ(c.seen[0], std::make_pair(id, true));
    EXPECT_EQ(c.threads[0], std::this_thread::get_id());
}

TEST(VideoRenderer, RunningRequestCancelledCompletesOnceWhenItsWorkerIsDone) {
    // Lets a worker take the request but keeps it from finishing, so the cancel meets a running
    // render.
    ML::testing::HoldRunningRenders(true);
    Completions c;
    const uint32_t id = ML::GetNextRequestID();
    ASSERT_EQ(ML::InitiateRender(Source(), {}, Params(4, 4), id, c.Get()), 0);
    // One deadline serves both polling loops, so a stuck renderer fails the test instead of
    // hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ML::testing::GetQueuedRenderCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(ML::testing::GetQueuedRenderCount(), 0u);  // a worker has it
    // Cancelling a running render returns while the render still runs.
    auto cancelling = std::async(std::launch::async, [id] {
        ML::CancelRender(id);
        ML::CancelRender(id);
    });
    ASSERT_EQ(cancelling.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The cancel has returned, yet the callback must wait until the worker lets go of the request.
    EXPECT_EQ(c.Count(), 0u);
    ML::testing::HoldRunningRenders(false);
    while (c.Count() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ML::CancelRender(id);  // done: ignored
    ML::testing::ResetVideoRenderer();  // joins the worker: nothing more can complete
    std::lock_guard lock(c.mutex);
    ASSERT_EQ(c.seen.size(), 1u);
    // Reported as cancelled, though the worker makes the call and not the thread that cancelled.
    EXPECT_EQ(c.seen[0], std::make_pair(id, true));
    EXPECT_NE(c.threads[0], std::this_thread::get_id());
}

TEST(VideoRenderer, RendersCompleteOnWorkersWithTheFrameNumberInTheirPixels) {
    Completions c;
    InterfaceRef<MF::IVideoFrame> frame;
    std::atomic<bool> done{false};
    const uint32_t id = ML::GetNextRequestID();
    auto params = Params(5, 3);
    // The start of frame 259, given the source's frame length. A number above 255 is chosen so
    // that it needs two bytes in the pixels.
    params.rangeStart = TickTime(259 * 10160640000LL);
    ASSERT_EQ(ML::InitiateRender(Source(), {params.rangeStart, params.rangeStart}, params, id,
                                 [&](InterfaceRef<MF::IVideoFrame> f, uint32_t,
                                     InterfaceRef<ML::IRenderableSource>, bool cancelled, int32_t result) {
                                     EXPECT_FALSE(cancelled);
                                     EXPECT_EQ(result, 0);
                                     // Stored before the flag is set. The atomic flag hands the
                                     // frame over, so the test may read it without a lock once
                                     // done is true.
                                     frame = f;
                                     done = true;
                                 }),
              0);
    for (int i = 0; i < 5000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done.load());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetBounds(), (qelcore::geom::RectT<int>(0, 0, 5, 3)));
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
    ASSERT_TRUE(memory);
    // The last pixel of the 5 by 3 image: two full rows, then four pixels of four bytes. Rows are
    // stepped by GetRowBytes, since a row may be longer than its pixels.
    const uint8_t* p = memory->GetPixels() + 2 * memory->GetRowBytes() + 4 * 4;  // (4, 2)
    // The low byte of the frame number comes first, 3 for 259, and the next byte holds the 1 for
    // 256.
    EXPECT_EQ(p[0], 259 % 256);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 6);
    EXPECT_EQ(p[3], 255);
    EXPECT_NE(ML::testing::GetCompletionThreadIds().at(0), std::this_thread::get_id());
}

TEST(VideoRenderer, StillImagesPerKindAndEmptyWithoutASize) {
    // Kinds 1 and 2 have an image and 3 has none. A width of 0 or a height of -1 gives an empty
    // reference, not an error.
    struct Case {
        int32_t kind, width, height;
        bool made;
    } cases[] = {{1, 4, 2, true}, {2, 4, 2, true}, {3, 4, 2, false}, {1, 0, 2, false}, {2, 4, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << "x" << c.height);
        auto image = ML::StaticImageFactory::LoadImageW(
            c.kind, c.width, c.height, qelmediatypes::kPixelFormat_BGRA_4444_8u,
            qelmediatypes::kPixelAspectRatio_Square, qelmediatypes::kRenderQuality_High);
        ASSERT_EQ(bool(image), c.made);
        if (!image) continue;
        auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(image);
        const auto color = ML::StaticImageFactory::GetStillColor(c.kind);
        // The last pixel of the 4 by 2 image, so a fill that stops short would be noticed. Bytes
        // are in the order blue, green, red.
        const uint8_t* p = memory->GetPixels() + memory->GetRowBytes() + 3 * 4;
        EXPECT_EQ(p[0], color.b);
        EXPECT_EQ(p[1], color.g);
        EXPECT_EQ(p[2], color.r);
    }
    EXPECT_NE(ML::StaticImageFactory::GetStillColor(1).b, ML::StaticImageFactory::GetStillColor(2).b);
}

TEST(VideoRenderer, RequestIdsAreUniqueAcrossThreads) {
    std::mutex mutex;
    std::set<uint32_t> ids;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread gathers its ids privately and takes the lock once at the end, so the
            // threads really compete for ids instead of queueing for the mutex.
            std::vector<uint32_t> mine;
            for (int i = 0; i < 1000; ++i) mine.push_back(ML::GetNextRequestID());
            std::lock_guard lock(mutex);
            ids.insert(mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    // Four threads draw 1000 ids each; a repeated id would collapse in the set and leave fewer
    // than 4000.
    EXPECT_EQ(ids.size(), 4000u);
    EXPECT_EQ(ids.count(0), 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "media/ReaderTestSupport.h"
#include "ml/MediaBackend.h"
#include "ml/VideoRenderer.h"
#include "qelcore/Gate.h"
#include "qelcore/Messaging.h"

namespace tbs {
namespace {

using qelmediatypes::TickTime;
using testsupport::FrameCatch;
using testsupport::MediaFiles;
using testsupport::OpenReader;

class ReaderThreads : public testsupport::RenderableReaderTest {
protected:
    void SetUp() override {
        RenderableReaderTest::SetUp();
        if (HasFatalFailure()) return;
        reader_->SetDesiredFrameFormat(testsupport::FrameHeader(8, 8), qelmediatypes::kRenderQuality_High);
    }
    /// `threads` threads each asking for `each` frames at once. Requests that meet another
    /// one holding the reader lock are answered with a still at once, on the asking thread;
    /// answers how many were.
    int ReadFromThreads(int threads, int each, FrameCatch& catcher) {
        std::vector<std::thread> readers;
        std::atomic<int> started{0};
        std::atomic<int> stills{0};
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([&, t] {
                // Renders call back later on a worker: the callback owns what it uses.
                const auto self = std::this_thread::get_id();
                for (int i = 0; i < each; ++i)
                    if (reader_->ReadVideoFrame(TickTime(int64_t(t * each + i) * 10160640000LL), nullptr,
                                                [&stills, self, callback = catcher.Callback()](
                                                    int result, qelplayer::VideoFrame* frame) {
                                                    if (std::this_thread::get_id() == self)
                                                        stills.fetch_add(1);
                                                    callback(result, frame);
                                                }))
                        started.fetch_add(1);
            });
        for (auto& r : readers) r.join();
        EXPECT_EQ(started.load(), threads * each);
        return stills.load();
    }
};

TEST_F(ReaderThreads, ThreadsReadingWhileRendersAreHeldArePendingOrStillsThenDone) {
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    const int stills = ReadFromThreads(8, 10, catcher);
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), uint64_t(80 - stills));
    EXPECT_EQ(catcher.calls.load(), stills);
    ML::testing::HoldRenders(false);
    ASSERT_TRUE(catcher.WaitFor(80));
    EXPECT_TRUE(testsupport::WaitUntilNoPendingReads(*reader_));
    for (size_t i = 0; i < 80; ++i) EXPECT_EQ(catcher.Result(i), 0);
}

TEST_F(ReaderThreads, RequestWhileAnotherHoldsTheReaderLockGetsABusyStill) {
    // An inline render calls back inside the first request, which still holds the lock.
    ML::testing::SetInlineRendering(true);
    qelplayer::VideoFrame frame;
    FrameCatch other;
    std::thread::id otherThread;
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, [&](int, qelplayer::VideoFrame*) {
        std::thread([&] {
            otherThread = std::this_thread::get_id();
            EXPECT_TRUE(reader_->ReadVideoFrame(TickTime(10160640000LL), &frame, other.Callback()));
            EXPECT_EQ(other.calls.load(), 1);  // before ReadVideoFrame returned
        }).join();
    }));
    ASSERT_EQ(other.calls.load(), 1);
    EXPECT_EQ(other.Result(0), 0);
    EXPECT_EQ(other.Thread(0), otherThread);
    EXPECT_EQ(ML::testing::GetRenderParamsLog().size(), 1u);  // only the first was rendered
    testsupport::SeenFrame seen(frame);
    ASSERT_TRUE(seen.pixels);
    const auto busy = ML::StaticImageFactory::GetStillColor(2);
    EXPECT_EQ(seen.Pixel(0, 0)[0], busy.b);
    EXPECT_EQ(seen.Pixel(0, 0)[1], busy.g);
    EXPECT_EQ(seen.Pixel(0, 0)[2], busy.r);
}

TEST_F(ReaderThreads, EveryThreadThatKeepsAskingGetsRealFrames) {
    constexpr int kThreads = 8;
    constexpr int kWanted = 20;
    std::atomic<int> rendered{0};
    std::vector<int> real(kThreads, 0);
    std::vector<std::thread> readers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&, t] {
            const auto self = std::this_thread::get_id();
            for (int64_t i = 0; real[size_t(t)] < kWanted && std::chrono::steady_clock::now() < end; ++i) {
                bool still = false;
                reader_->ReadVideoFrame(TickTime(i * 10160640000LL), nullptr,
                                        [&, self](int, qelplayer::VideoFrame*) {
                                            if (std::this_thread::get_id() == self)
                                                still = true;
                                            else
                                                rendered.fetch_add(1);
                                        });
                if (!still) ++real[size_t(t)];
            }
        });
    for (auto& r : readers) r.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(real[size_t(t)], kWanted) << "thread " << t;
    EXPECT_TRUE(testsupport::WaitUntilNoPendingReads(*reader_));
    EXPECT_EQ(rendered.load(), kThreads * kWanted);
}

TEST_F(ReaderThreads, CancelWhileRendersAreHeldCallsNothingBack) {
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    std::atomic<bool> reading{true};
    std::thread canceller([&] {
        while (reading.load()) reader_->CancelPendingVideoReads();
    });
    const int stills = ReadFromThreads(4, 25, catcher);
    reading = false;
    canceller.join();
    reader_->CancelPendingVideoReads();
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
    ML::testing::HoldRenders(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(catcher.calls.load(), stills);
}

TEST_F(ReaderThreads, CallbackMayReadAndCancelAgain) {
    std::atomic<uint64_t> pendingInCallback{0};
    std::atomic<int> inner{0};
    std::atomic<int> innerStills{0};
    std::promise<void> done;
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, [&](int, qelplayer::VideoFrame*) {
        pendingInCallback = reader_->GetNumPendingVideoReads();
        ML::testing::HoldRenders(true);
        // While the outer request still holds the reader lock, this one is a busy still,
        // answered before ReadVideoFrame returns; otherwise it is queued and cancelled.
        bool returned = false;
        reader_->ReadVideoFrame(TickTime(10160640000LL), nullptr, [&](int, qelplayer::VideoFrame*) {
            inner.fetch_add(1);
            if (!returned) innerStills.fetch_add(1);
        });
        returned = true;
        reader_->CancelPendingVideoReads();
        done.set_value();
    }));
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The inner request was cancelled while still queued: nothing is left to render it.
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
    ML::testing::HoldRenders(false);
    EXPECT_TRUE(testsupport::WaitUntilNoPendingReads(*reader_));
    EXPECT_EQ(pendingInCallback.load(), 1u);  // its own request, still counted
    EXPECT_EQ(inner.load(), innerStills.load());
}

TEST_F(ReaderThreads, CloseVideoWhileThreadsReadLeavesNothingQueued) {
    // Held renders leave the queue only when cancelled, so a request that raced the close and
    // reached the renderer after it would stay queued for good.
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (reader_->ReadVideoFrame(TickTime(int64_t(i) * 10160640000LL), nullptr,
                                            catcher.Callback()))
                    answered.fetch_add(1);
        });
    while (answered.load() < 40) std::this_thread::yield();
    reader_->CloseVideo();
    for (auto& r : readers) r.join();
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
    // What was answered after the close is a still image, on the asking thread.
    const int stills = catcher.calls.load();
    ML::testing::HoldRenders(false);
    FrameCatch after;
    EXPECT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, after.Callback()));
    EXPECT_EQ(after.calls.load(), 1);
    EXPECT_EQ(after.Thread(0), std::this_thread::get_id());
    for (int i = 0; i < stills; ++i) EXPECT_EQ(catcher.Result(size_t(i)), 0);
    EXPECT_EQ(catcher.calls.load(), stills);  // nothing rendered once the renderer lets go
}

TEST_F(ReaderThreads, DesiredFormatChangesWhileFramesAreAskedForAreNeverMixed) {
    ML::testing::HoldRenders(true);
    reader_->SetDesiredFrameFormat(testsupport::FrameHeader(8, 16), qelmediatypes::kRenderQuality_High);
    std::atomic<bool> reading{true};
    std::thread setter([&] {
        for (int i = 0; reading.load(); ++i)
            reader_->SetDesiredFrameFormat(
                i % 2 ? testsupport::FrameHeader(16, 8) : testsupport::FrameHeader(8, 16),
                qelmediatypes::kRenderQuality_High);
    });
    FrameCatch catcher;
    const int stills = ReadFromThreads(4, 25, catcher);
    reading = false;
    setter.join();
    reader_->CancelPendingVideoReads();
    const auto log = ML::testing::GetRenderParamsLog();
    ASSERT_EQ(log.size(), size_t(100 - stills));
    for (const auto& p : log)
        EXPECT_TRUE((p.width == 16 && p.height == 8) || (p.width == 8 && p.height == 16))
            << p.width << " x " << p.height;
    EXPECT_EQ(catcher.calls.load(), stills);
}

TEST_F(ReaderThreads, ReaderDestroyedWithRendersInFlight) {
    ML::testing::ResetVideoRenderer();
    ML::testing::SetRenderWorkerCount(1);
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> gone{false};
    std::atomic<int> lateCalls{0};
    std::atomic<uint64_t> pendingSeenLate{99};
    ImporterHostReader* const reader = reader_.get();
    // The first callback is still running when the reader goes; the rest wait in the queue.
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, [&](int, qelplayer::VideoFrame*) {
        entered.set_value();
        released.wait();
        if (gone.load()) lateCalls.fetch_add(1);
        // Still there (the sanitizers see a reader freed under its callback).
        pendingSeenLate = reader->GetNumPendingVideoReads();
    }));
    entered.get_future().wait();
    for (int i = 1; i < 6; ++i)
        ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(i * 10160640000LL), nullptr,
                                            [&](int, qelplayer::VideoFrame*) { lateCalls.fetch_add(1); }));
    ASSERT_EQ(ML::testing::GetQueuedRenderCount(), 5u);  // the one worker is held by the callback
    std::thread destroyer([&] {
        reader_.reset();
        gone = true;
    });
    // The running callback is released only once the going reader has cancelled the queued
    // requests; it then has to wait for that callback.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ML::testing::GetQueuedRenderCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(gone.load());
    release.set_value();
    destroyer.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(pendingSeenLate.load(), 0u);  // everything was cancelled
}

/// A read of 256 stereo frames on its own thread, against a reader of a media still pending.
class ReaderThreadsAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // A release that never comes ends the wait as a failure instead of hanging the test.
        qelcore::threads::testing::SetGateWaitCap(std::chrono::seconds(20));
        auto d = testsupport::SmallAudioVideoDescriptor();
        d.pending = true;
        path_ = files_.Synthetic("pending.synth", d);
        reader_ = OpenReader(path_);
        ASSERT_TRUE(reader_);
    }
    /// Starts the read at `start` and checks that it waits for the media.
    void StartRead(int64_t start) {
        read_ = std::async(std::launch::async, [this, start] {
            return reader_->ReadAudio(start, 2, 256, pointers_, framesRead_);
        });
        EXPECT_EQ(read_.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    }
    /// The read's answer once it ended (false when it does not end).
    bool ReadResult() {
        return read_.wait_for(std::chrono::seconds(30)) == std::future_status::ready && read_.get();
    }

    MediaFiles files_;
    qelcore::UTF16String path_;
    boost::shared_ptr<ImporterHostReader> reader_;
    std::vector<float> left_ = std::vector<float>(256, 9.0f);
    std::vector<float> right_ = std::vector<float>(256, 9.0f);
    float* pointers_[2] = {left_.data(), right_.data()};
    uint64_t framesRead_ = 0;
    std::future<bool> read_;
};

TEST_F(ReaderThreadsAudio, ReadBlockedOnPendingMediaEndsWhenTheMediaIsReady) {
    StartRead(480);
    ML::testing::FinishIndexing(path_);
    qelcore::messaging::testing::PumpMessages();
    EXPECT_TRUE(ReadResult());
    EXPECT_EQ(framesRead_, 256u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(left_[i], ML::detail::SyntheticSample(0, 480 + int64_t(i)));
        EXPECT_EQ(right_[i], ML::detail::SyntheticSample(1, 480 + int64_t(i)));
    }
}

TEST_F(ReaderThreadsAudio, ReadBlockedOnPendingMediaEndsWhenAnotherThreadCloses) {
    StartRead(0);
    std::thread([&] { reader_->Close(); }).join();
    ASSERT_EQ(read_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(read_.get());
    EXPECT_EQ(framesRead_, 0u);
    EXPECT_EQ(left_[0], 9.0f);
}

}  // namespace
}  // namespace tbs

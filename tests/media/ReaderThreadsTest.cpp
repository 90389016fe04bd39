#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "media/ReaderTestSupport.h"
#include "ml/MediaBackend.h"
#include "ml/VideoRenderer.h"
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
    /// `threads` threads each asking for `each` frames at once.
    void ReadFromThreads(int threads, int each, FrameCatch& catcher) {
        std::vector<std::thread> readers;
        std::atomic<int> started{0};
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([&, t] {
                for (int i = 0; i < each; ++i)
                    if (reader_->ReadVideoFrame(TickTime(int64_t(t * each + i) * 10160640000LL), nullptr,
                                                catcher.Callback()))
                        started.fetch_add(1);
            });
        for (auto& r : readers) r.join();
        EXPECT_EQ(started.load(), threads * each);
    }
};

TEST_F(ReaderThreads, ThreadsReadingWhileRendersAreHeldAreAllPendingThenDone) {
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    ReadFromThreads(8, 10, catcher);
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 80u);
    EXPECT_EQ(catcher.calls.load(), 0);
    ML::testing::HoldRenders(false);
    ASSERT_TRUE(catcher.WaitFor(80));
    // The last callback is counted before its id is forgotten.
    for (int i = 0; i < 1000 && reader_->GetNumPendingVideoReads() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    for (size_t i = 0; i < 80; ++i) EXPECT_EQ(catcher.Result(i), 0);
}

TEST_F(ReaderThreads, CancelWhileRendersAreHeldCallsNothingBack) {
    ML::testing::HoldRenders(true);
    FrameCatch catcher;
    std::atomic<bool> reading{true};
    std::thread canceller([&] {
        while (reading.load()) reader_->CancelPendingVideoReads();
    });
    ReadFromThreads(4, 25, catcher);
    reading = false;
    canceller.join();
    reader_->CancelPendingVideoReads();
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
    ML::testing::HoldRenders(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(catcher.calls.load(), 0);
}

TEST_F(ReaderThreads, CallbackMayReadAndCancelAgain) {
    std::atomic<uint64_t> pendingInCallback{0};
    std::atomic<int> inner{0};
    std::promise<void> done;
    ImporterHostReader::VideoFrameCallback innerCallback = [&](int, qelplayer::VideoFrame*) {
        inner.fetch_add(1);
    };
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, [&](int, qelplayer::VideoFrame*) {
        pendingInCallback = reader_->GetNumPendingVideoReads();
        ML::testing::HoldRenders(true);
        reader_->ReadVideoFrame(TickTime(10160640000LL), nullptr, innerCallback);
        reader_->CancelPendingVideoReads();
        done.set_value();
    }));
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ML::testing::HoldRenders(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pendingInCallback.load(), 1u);  // its own request, still counted
    EXPECT_EQ(inner.load(), 0);
    EXPECT_EQ(reader_->GetNumPendingVideoReads(), 0u);
}

TEST_F(ReaderThreads, ReaderDestroyedWithRendersInFlight) {
    ML::testing::ResetVideoRenderer();
    ML::testing::SetRenderWorkerCount(1);
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> gone{false};
    std::atomic<int> lateCalls{0};
    // The first callback is still running when the reader goes; the rest wait in the queue.
    ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(0), nullptr, [&](int, qelplayer::VideoFrame*) {
        entered.set_value();
        released.wait();
        if (gone.load()) lateCalls.fetch_add(1);
    }));
    entered.get_future().wait();
    for (int i = 1; i < 6; ++i)
        ASSERT_TRUE(reader_->ReadVideoFrame(TickTime(i * 10160640000LL), nullptr,
                                            [&](int, qelplayer::VideoFrame*) { lateCalls.fetch_add(1); }));
    std::thread destroyer([&] {
        reader_.reset();
        gone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(gone.load());  // waits for the running callback
    release.set_value();
    destroyer.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(ML::testing::GetQueuedRenderCount(), 0u);
}

struct Samples {
    std::vector<float> left = std::vector<float>(256, 9.0f);
    std::vector<float> right = std::vector<float>(256, 9.0f);
    float* pointers[2] = {left.data(), right.data()};
};

TEST(ReaderThreadsAudio, ReadBlockedOnPendingMediaEndsWhenTheMediaIsReady) {
    MediaFiles files;
    auto d = testsupport::SmallAudioVideoDescriptor();
    d.pending = true;
    const auto path = files.Synthetic("pending.synth", d);
    auto reader = OpenReader(path);
    ASSERT_TRUE(reader);
    Samples s;
    uint64_t read = 0;
    auto result =
        std::async(std::launch::async, [&] { return reader->ReadAudio(480, 2, 256, s.pointers, read); });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    ML::testing::FinishIndexing(path);
    qelcore::messaging::testing::PumpMessages();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_EQ(read, 256u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(s.left[i], ML::detail::SyntheticSample(0, 480 + int64_t(i)));
        EXPECT_EQ(s.right[i], ML::detail::SyntheticSample(1, 480 + int64_t(i)));
    }
}

TEST(ReaderThreadsAudio, ReadBlockedOnPendingMediaEndsWhenAnotherThreadCloses) {
    MediaFiles files;
    auto d = testsupport::SmallAudioVideoDescriptor();
    d.pending = true;
    auto reader = OpenReader(files.Synthetic("pending.synth", d));
    ASSERT_TRUE(reader);
    Samples s;
    uint64_t read = 0;
    auto result =
        std::async(std::launch::async, [&] { return reader->ReadAudio(0, 2, 256, s.pointers, read); });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    std::thread([&] { reader->Close(); }).join();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(s.left[0], 9.0f);
}

}  // namespace
}  // namespace tbs

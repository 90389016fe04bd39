#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <tbs/ImporterHostReader.h>
#include <tbs/ImporterHostWrapper.h>
#include <tbs/VideoFrameWrapper.h>

#include "media/MediaTestFiles.h"
#include "ml/MediaBackend.h"
#include "ml/VideoRenderer.h"
#include "qelmediatypes/VideoFrameHeader.h"

// Opening readers and catching what their frame reads hand back.
namespace tbs::testsupport {

inline boost::shared_ptr<ImporterHostReader> OpenReader(const qelcore::UTF16String& path) {
    qelcore::UTF16String privateData, text;
    std::list<qelcore::UTF16String> messages;
    bool cancelled = false;
    int code = 0;
    auto reader =
        ImporterHostWrapper::Instance().OpenFile(path, false, privateData, cancelled, code, text, messages);
    EXPECT_TRUE(reader) << code << " " << qelcore::string::UTF16to8(text);
    return reader;
}

/// A small audio and video synthetic file: 160 × 90 BGRA frames at 25 per second, stereo at
/// 48000 Hz, 20 seconds.
inline ML::testing::SyntheticMediaDescriptor SmallAudioVideoDescriptor() {
    auto d = AudioVideoDescriptor();
    d.media.frameRect = {0, 0, 160, 90};
    d.media.duration = qelmediatypes::TickTime::FromSeconds(20);
    return d;
}

/// One frame read's answer: result, frame pointer and the thread it came on.
struct FrameCatch {
    std::mutex mutex;
    std::vector<int> results;
    std::vector<qelplayer::VideoFrame*> frames;
    std::vector<std::thread::id> threads;
    std::atomic<int> calls{0};

    ImporterHostReader::VideoFrameCallback Callback() {
        return [this](int result, qelplayer::VideoFrame* frame) {
            {
                std::lock_guard lock(mutex);
                results.push_back(result);
                frames.push_back(frame);
                threads.push_back(std::this_thread::get_id());
            }
            calls.fetch_add(1);
        };
    }
    bool WaitFor(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (calls.load() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return calls.load() >= n;
    }
    int Result(size_t i) {
        std::lock_guard lock(mutex);
        return i < results.size() ? results[i] : 1;
    }
    std::thread::id Thread(size_t i) {
        std::lock_guard lock(mutex);
        return i < threads.size() ? threads[i] : std::thread::id();
    }
};

/// Waits until the reader renders frames (its video source is made on its cut-list thread);
/// until then requests get still images at once, on the caller's thread.
inline bool WaitUntilRenderable(ImporterHostReader& reader) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // Shared with the callback: a render slower than the wait still has its catch.
        auto c = std::make_shared<FrameCatch>();
        reader.ReadVideoFrame(qelmediatypes::TickTime(0), nullptr,
                              [c, callback = c->Callback()](int result, qelplayer::VideoFrame* frame) {
                                  callback(result, frame);
                              });
        if (c->calls.load() == 0 || c->Thread(0) != std::this_thread::get_id()) return c->WaitFor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/// Waits until no frame read is pending: a completion forgets its id only after its
/// callback returned, so a caught callback does not mean the count is 0 yet.
inline bool WaitUntilNoPendingReads(const ImporterHostReader& reader,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (reader.GetNumPendingVideoReads() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return reader.GetNumPendingVideoReads() == 0;
}

/// A test with a small synthetic clip open and rendering; the probing render is forgotten.
class RenderableReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        reader_ = OpenReader(files_.Synthetic("clip.synth", SmallAudioVideoDescriptor()));
        ASSERT_TRUE(reader_);
        ASSERT_TRUE(WaitUntilRenderable(*reader_));
        ML::testing::ResetVideoRenderer();
    }
    MediaFiles files_;
    boost::shared_ptr<ImporterHostReader> reader_;
};

/// The wrapped frame's header and pixels, as the application sees them.
struct SeenFrame {
    const qelmediatypes::VideoFrameHeader* header = nullptr;
    const uint8_t* pixels = nullptr;
    boost::shared_ptr<qelplayer::VideoFrameData> data;

    explicit SeenFrame(const qelplayer::VideoFrame& frame) : data(frame.GetFrameData()) {
        if (!data) return;
        header = data->GetHeader();
        pixels = static_cast<const uint8_t*>(data->GetPixelData());
    }
    int Width() const { return header ? header->bounds[2] - header->bounds[0] : 0; }
    int Height() const { return header ? header->bounds[3] - header->bounds[1] : 0; }
    const uint8_t* Pixel(int x, int y) const { return pixels + size_t(y) * header->rowBytes + size_t(x) * 4; }
};

/// A desired format of `width` × `height` in `format`.
inline qelmediatypes::VideoFrameHeader FrameHeader(
    int width, int height, qelmediatypes::PixelFormat format = qelmediatypes::kPixelFormat_BGRA_4444_8u,
    int32_t fieldType = 0) {
    qelmediatypes::VideoFrameHeader h{};
    qelmediatypes::SetHeaderPixelFormat(h, format);
    qelmediatypes::SetHeaderBounds(h, {0, 0, width, height});
    h.parNumerator = 1;
    h.parDenominator = 1;
    h.fieldType = fieldType;
    return h;
}

}  // namespace tbs::testsupport

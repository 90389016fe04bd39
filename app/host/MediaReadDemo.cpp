/*
 * Registers a synthetic clip, opens it through the importer host and checks its content against
 * the generator: one second of audio sample by sample, then the first pixel of three frames. Frame
 * reads are answered through callbacks, possibly on other threads, so FrameWaiter gathers the
 * answers and lets the demo block until enough have come. WaitUntilRenderable has to succeed
 * before frames are compared. The last frame is then saved as a PNG, and the reader is released
 * before the buffers it writes to.
 */
#include "MediaReadDemo.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <tbs/ImporterHostWrapper.h>
#include <tbs/VideoFrameSnapshot.h>
#include <tbs/VideoFrameWrapper.h>

#include "ml/MediaBackend.h"
#include "ml/VideoRenderer.h"
#include "qelcore/StringConversion.h"

namespace host {
namespace {

using qelmediatypes::TickTime;

/// Frame reads answered on the renderer's threads, waited for here.
struct FrameWaiter {
    // Guards results and onCallerThread, which callbacks write and the waiting thread reads.
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> results;
    // Tells whether the latest answer came on the thread that made its callback.
    bool onCallerThread = false;

    tbs::ImporterHostReader::VideoFrameCallback Callback() {
        // Noted when the callback is made, so the lambda can compare it with the thread it later
        // runs on. The lambda keeps a plain pointer to this waiter, which must therefore outlive
        // every outstanding read.
        const auto caller = std::this_thread::get_id();
        return [this, caller](int result, qelplayer::VideoFrame*) {
            std::lock_guard lock(mutex);
            results.push_back(result);
            onCallerThread = std::this_thread::get_id() == caller;
            done.notify_all();
        };
    }
    // Waits for n answers in total since the waiter was made, not n new ones. Answers that came
    // before the call count too, and false means that 10 seconds passed without enough of them.
    bool WaitFor(size_t n) {
        std::unique_lock lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(10), [&] { return results.size() >= n; });
    }
};

bool AudioIsTheClips(tbs::ImporterHostReader& reader) {
    // As many frames as the sample rate, which is one second of audio.
    const uint64_t frames = uint64_t(reader.GetAudioFormat().GetSampleRate());
    const size_t channels = reader.GetAudioFormat().GetNumChannels();
    std::vector<std::vector<float>> samples(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& c : samples) pointers.push_back(c.data());
    uint64_t read = 0;
    const bool ok = reader.ReadAudio(0, channels, frames, pointers.data(), read);
    size_t wrong = 0;
    // Compares only the frames that were read, each with the generator's value for its channel and
    // position, and asks for exact equality.
    for (size_t c = 0; c < channels; ++c)
        for (uint64_t i = 0; i < read; ++i)
            if (samples[c][i] != ML::detail::SyntheticSample(c, int64_t(i))) ++wrong;
    std::printf("  audio    %llu of %llu frames in %zu channels read, %zu samples differ from the clip's\n",
                static_cast<unsigned long long>(read), static_cast<unsigned long long>(frames), channels,
                wrong);
    return ok && wrong == 0;
}

/// Asks until frames are rendered: the video source is made on the reader's own thread.
bool WaitUntilRenderable(tbs::ImporterHostReader& reader) {
    // The deadline is checked between tries, and a single try may itself wait up to 10 seconds for
    // its answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // Shared with the callback, which may come after this wait gave up.
        auto waiter = std::make_shared<FrameWaiter>();
        // No target frame is passed, since only the answering thread matters here. The outer
        // lambda holds the shared pointer, which keeps alive the waiter that the inner callback
        // points to.
        reader.ReadVideoFrame(TickTime(0), nullptr,
                              [waiter, callback = waiter->Callback()](int result, qelplayer::VideoFrame* frame) {
                                  callback(result, frame);
                              });
        // A still image answers at once on this thread; a render later on another.
        if (!waiter->WaitFor(1)) return false;
        std::lock_guard lock(waiter->mutex);
        if (!waiter->onCallerThread) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

bool RunMediaReadDemo(const std::string& folder) {
    const auto clip = std::filesystem::path(folder) / "clip.synth";
    // A single zero byte puts a file at the path; its streams are described by the descriptor
    // registered below.
    std::ofstream(clip).put('\0');
    const auto path = qelcore::string::UTF8to16(clip.string());
    ML::testing::SyntheticMediaDescriptor d;
    d.media.videoStreams = 1;
    d.media.frameRect = {0, 0, 320, 180};
    d.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
    // Registered under the very path that OpenFile receives, and before that call, so the clip is
    // known when it is opened.
    ML::testing::SetSyntheticMedia(path, d);

    qelcore::UTF16String privateData, text;
    std::list<qelcore::UTF16String> messages;
    bool cancelled = false;
    int code = 0;
    auto reader = tbs::ImporterHostWrapper::Instance().OpenFile(path, false, privateData, cancelled, code,
                                                                text, messages);
    if (!reader) {
        std::printf("  media    cannot open %s: %s\n", clip.string().c_str(),
                    qelcore::string::UTF16to8(text).c_str());
        return false;
    }
    std::printf("  media    %s: %d x %d, %d Hz, %s\n", qelcore::string::UTF16to8(reader->GetTitle()).c_str(),
                reader->GetVideoWidth(), reader->GetVideoHeight(), reader->GetAudioFormat().GetSampleRate(),
                qelcore::string::UTF16to8(reader->GetVideoFormatDescription()).c_str());

    const bool audioOk = AudioIsTheClips(*reader);
    if (!WaitUntilRenderable(*reader)) {
        std::puts("  video    frames are never rendered");
        return false;
    }
    FrameWaiter waiter;
    // Sized once and never grown, because the reads below keep pointers to its elements until they
    // are answered.
    std::vector<qelplayer::VideoFrame> frames(3);
    // Used as the length of one frame, so the three reads ask for times 0, 1 and 2 frame lengths.
    const int64_t frameTicks = reader->GetVideoFrameRate().GetTicks();
    for (size_t i = 0; i < frames.size(); ++i)
        reader->ReadVideoFrame(TickTime(int64_t(i) * frameTicks), &frames[i], waiter.Callback());
    // The frames are looked at only after all three answers have come; on a timeout the loop below
    // is skipped.
    bool videoOk = waiter.WaitFor(frames.size());
    // Results are stored in order of arrival, so results[i] may belong to another frame. As all
    // three must be 0, the pairing makes no difference to the outcome.
    for (size_t i = 0; videoOk && i < frames.size(); ++i) {
        auto data = frames[i].GetFrameData();
        const auto* header = data ? data->GetHeader() : nullptr;
        const auto* pixels = data ? static_cast<const uint8_t*>(data->GetPixelData()) : nullptr;
        // The renderer writes the frame number into the blue byte of every pixel.
        videoOk = waiter.results[i] == 0 && header && pixels &&
                  pixels[0] == ML::GetRenderedPixel(int64_t(i), 0, 0).b;
        if (header)
            std::printf("  video    frame %zu: %d x %d, first pixel B=%u G=%u R=%u\n", i, header->bounds[2],
                        header->bounds[3], pixels[0], pixels[1], pixels[2]);
    }
    const auto png = std::filesystem::path(folder) / "frame2.png";
    qelplayer::VideoFrame* last = &frames.back();
    // Saving is tried only when every frame passed the check.
    const bool saved = videoOk && tbs::SaveVideoFrameAsPng(last, qelcore::string::UTF8to16(png.string()));
    // The size is asked only after a successful save, because file_size throws when the file does
    // not exist.
    std::printf("  video    frame 2 saved as PNG: %s (%ju bytes)\n", saved ? "yes" : "no",
                saved ? std::uintmax_t(std::filesystem::file_size(png)) : std::uintmax_t(0));
    reader->Close();
    // The reader was declared before frames and waiter, so without this line it would be destroyed
    // after them, and a late callback could write into objects already gone.
    reader.reset();  // waits for callbacks still running, before the frames and waiter go
    return audioOk && videoOk && saved;
}

}  // namespace host

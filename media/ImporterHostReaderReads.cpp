/*
 * Audio is rendered on the caller's thread through a mixer kept between reads, while a video frame
 * is handed to the renderer and comes back through a completion. Completions share only the
 * PendingVideoReads block with the reader, so they need no reader to run. A video request's id
 * enters that block before the render starts, and taking it out is what cancels the request. Locks
 * nest in one order: the reader lock, then the lock of the pending reads, then flightMutex. While
 * media is pending, busy or closed, a frame request is answered with a still image inside the
 * call.
 */
#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <utility>

#include <boost/make_shared.hpp>

#include <tbs/VideoFrameWrapper.h>

#include "ar/AudioChannelMix.h"
#include "be/AudioRenderable.h"
#include "be/MediaFactory.h"
#include "media/ImporterHostReaderImpl.h"
#include "ml/VideoRenderer.h"
#include "qelaudiodsp/AudioBuffer.h"
#include "qelcore/ResultCodes.h"

namespace tbs {
namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;
namespace codes = qelcore::codes;

// Upper bound on the time an audio read blocks at the gate; a read that does not get through by
// then fails.
constexpr auto kMediaWait = std::chrono::hours(24);
constexpr uint64_t kMaxReadChannels = dsp::AudioBuffer::kMaxChannels;

// "Any" names no concrete layout, so it becomes 8-bit BGRX; other formats pass unchanged. The
// still image and the render both use the result, so they agree on the format.
qelmediatypes::PixelFormat RequestPixelFormat(qelmediatypes::PixelFormat format) {
    return format == qelmediatypes::kPixelFormat_Any ? qelmediatypes::kPixelFormat_BGRX_4444_8u : format;
}

// Just the two field orders count as interlaced; any other field type is treated as progressive.
bool IsInterlaced(int32_t fieldType) {
    return fieldType == qelmediatypes::kFieldType_UpperFirst ||
           fieldType == qelmediatypes::kFieldType_LowerFirst;
}

/// Hands a rendered or still frame to the application. Failures reach the callback as a
/// negative result with the application frame cleared.
void Deliver(InterfaceRef<MF::IVideoFrame> frame, int32_t result, qelplayer::VideoFrame* appFrame,
             const ImporterHostReader::VideoFrameCallback& callback) {
    if (result >= 0 && !frame) result = -1;  // no frame is no success
    if (appFrame) {
        if (result < 0) {
            appFrame->Clear();
        } else {
            auto wrapper = boost::make_shared<VideoFrameWrapper>();
            // Success here is exactly 1. Any other value turns a good render into a failure, so
            // the callback never reports success with an empty application frame.
            if (wrapper->AssignFrame(frame) == 1) {
                appFrame->SetFrameData(std::move(wrapper));
            } else {
                result = -1;
                appFrame->Clear();
            }
        }
    }
    // Called last, once the application frame is in its final state, and with the result as
    // corrected above. Without an application frame the callback still learns the result.
    if (!callback.empty()) callback(result, appFrame);
}

/// The completion of a render handed to the renderer. Only a request still pending calls
/// back: one cancelled by the renderer or by the reader, or one of a reader that went, does
/// nothing but forget its id.
void OnVideoRenderCompleteOrCancelled(const std::shared_ptr<PendingVideoReads>& reads,
                                      qelplayer::VideoFrame* appFrame,
                                      const ImporterHostReader::VideoFrameCallback& callback,
                                      InterfaceRef<MF::IVideoFrame> frame, uint32_t id,
                                      InterfaceRef<ML::IRenderableSource> source, bool cancelled,
                                      int32_t result) {
    bool live = false;
    {
        qelcore::threads::RecursiveMutexGuard guard(reads->lock,
                                                    "ImporterHostReader::OnVideoRenderCompleteOrCancelled");
        if (!guard) return;
        // The test and the entry into inFlight happen under one hold of the lock. EndVideoReads
        // sets `closed` under the same lock, so a completion either sees it and stays silent or is
        // already registered and gets waited for.
        live = !cancelled && !reads->closed && reads->ids.count(id) != 0;
        if (live) {
            std::lock_guard flight(reads->flightMutex);
            reads->inFlight.insert(std::this_thread::get_id());
        }
    }
    if (live) {
        // No lock is held during the callback, so it may start or cancel reads. The id stays in
        // the set until the callback returns, so the request still counts as pending meanwhile.
        Deliver(std::move(frame), result, appFrame, callback);
        std::lock_guard flight(reads->flightMutex);
        // Erasing by iterator removes one entry. Erasing by value would also remove the entries of
        // outer callbacks when completions nest on this thread.
        reads->inFlight.erase(reads->inFlight.find(std::this_thread::get_id()));
        reads->flightDone.notify_all();
    }
    {
        qelcore::threads::RecursiveMutexGuard guard(reads->lock,
                                                    "ImporterHostReader::OnVideoRenderCompleteOrCancelled");
        // Does nothing if a cancel has already taken the id out.
        if (guard) reads->ids.erase(id);
    }
    frame.Reset();
    source.Reset();
}

}  // namespace

// ---- Audio ------------------------------------------------------------------------------

bool ImporterHostReader::Impl::ReadAudio(int64_t startFrame, uint64_t channelCount, uint64_t frameCount,
                                         float** channelBuffers, uint64_t& framesRead) {
    framesRead = 0;
    // A short read is also false, but the count stays valid: 1000 frames asked and 600 delivered
    // gives false with framesRead at 600.
    return ReadAudioBlock(startFrame, channelCount, frameCount, channelBuffers, framesRead) == 0;
}

int32_t ImporterHostReader::Impl::ReadAudioBlock(int64_t startFrame, uint64_t channelCount,
                                                 uint64_t frameCount, float** channelBuffers,
                                                 uint64_t& framesRead) {
    // A closed reader reads nothing, and says so at once.
    if (abort_->GetAbort()) return codes::kGeneralFailure;
    if (!gate_->PassThroughUntil(std::chrono::steady_clock::now() + kMediaWait))
        return codes::kGeneralFailure;
    // Tested again because the reader may have closed while this thread was blocked at the gate.
    if (abort_->GetAbort()) return codes::kGeneralFailure;

    const auto& layout = audioFormat.GetChannelLayout();
    // Fewer channels than the layout has are accepted, more are not. The count and the array are
    // checked before the next test walks the pointers.
    if (channelCount == 0 || channelCount > layout.size() || channelCount > kMaxReadChannels ||
        !channelBuffers)
        return codes::kGeneralFailure;
    if (std::any_of(channelBuffers, channelBuffers + channelCount, [](float* b) { return b == nullptr; }))
        return codes::kGeneralFailure;
    // The order matters: frameCount is bounded first, so the subtraction cannot wrap, and a
    // negative start is refused before its cast. The end of the read then fits in int64_t; for
    // 1000 frames the last start accepted is the int64_t maximum minus 1000.
    if (frameCount > std::numeric_limits<uint32_t>::max() || startFrame < 0 ||
        uint64_t(startFrame) > uint64_t(std::numeric_limits<int64_t>::max()) - frameCount)
        return codes::kGeneralFailure;
    // An empty read succeeds without touching the mixer, but only after its arguments have passed
    // the checks above.
    if (frameCount == 0) return 0;
    const TickTime start = TickTime::FromFrames(startFrame, audioFrameRate);
    if (start.IsUnset() || audioFrameRate.IsUnset() || audioFrameRate.GetTicks() <= 0)
        return codes::kGeneralFailure;

    // The mixer is this read's alone while it renders; CloseAudio may drop the slot meanwhile.
    std::shared_ptr<ML::CompilerMixer> mixer;
    uint64_t blockSize = 0;
    {
        std::lock_guard lock(mixerMutex_);
        // The move leaves the slot empty, so a concurrent read finds no mixer and builds its own
        // instead of sharing this one.
        mixer = std::move(mixer_);
        blockSize = std::exchange(mixerBlockSize_, 0);
    }
    // A mixer delivers from where it stands: one elsewhere, or made for smaller blocks, is
    // replaced by one at the start asked for.
    if (!mixer || mixer->GetPosition() != start || blockSize < frameCount) {
        // The block size does not shrink when a mixer is replaced: after one made for 1024 frames,
        // a read of 512 at another position still makes a mixer for 1024.
        blockSize = std::max(blockSize, frameCount);
        mixer = MakeMixer(blockSize, start);
    }
    if (!mixer) return codes::kGeneralFailure;

    dsp::AudioBufferShell shell;
    shell.Init(uint32_t(channelCount));
    // The shell is laid over the caller's own arrays, so the rendered samples need no copy
    // afterwards.
    if (!shell.Assign(channelBuffers, uint32_t(frameCount))) return codes::kGeneralFailure;
    mixer->GetNextBuffer(shell);
    framesRead = shell.GetUseSize();
    // Channels marked silent are zeroed here rather than relied on to hold zeros. The smaller of
    // the two counts keeps the fill inside the caller's buffers; with 600 of 1000 frames
    // delivered, the last 400 samples are left alone.
    for (uint32_t c = 0; c < channelCount; ++c)
        if (shell.IsChannelSilent(c))
            std::fill(channelBuffers[c], channelBuffers[c] + std::min(frameCount, framesRead), 0.0f);

    {
        std::lock_guard lock(mixerMutex_);
        // The mixer goes back for the next consecutive read, unless the reader has closed or a
        // concurrent read has returned its own first; then it is released on return.
        if (!abort_->GetAbort() && !mixer_) {
            mixer_ = std::move(mixer);
            mixerBlockSize_ = blockSize;
        }
    }
    return framesRead < frameCount ? codes::kImporter_0083 : 0;
}

// Returns null when the sequence has no audio renderable, when its layout differs from the one in
// audioFormat, when no mix function exists, or when the reader has been aborted. The caller
// reports each of these as a general failure.
std::shared_ptr<ML::CompilerMixer> ImporterHostReader::Impl::MakeMixer(uint64_t frames, TickTime start) {
    auto renderable =
        Query<BE::IAudioRenderable>(BE::GetSequenceRenderable(GetCutlistSequence(), BE::kMediaType_Audio));
    if (!renderable) return nullptr;
    const auto& layout = audioFormat.GetChannelLayout();
    if (renderable->GetChannelLayout() != layout ||
        !AR::AudioChannelMix::GetMixFunction(renderable->GetChannelLayout(), layout))
        return nullptr;
    if (abort_->GetAbort()) return nullptr;
    auto mixer = std::make_shared<ML::CompilerMixer>(renderable, audioFrameRate, layout, start,
                                                     qelmediatypes::kRenderQuality_High);
    // Four blocks, held to what the uint32_t cast can carry: 1024 frames give 4096, while
    // 2,000,000,000 would give 8,000,000,000 and is cut to 4,294,967,295. The caller limits
    // `frames` to 32 bits, so the product cannot overflow.
    const uint64_t count = std::min<uint64_t>(frames * 4, std::numeric_limits<uint32_t>::max());
    static const qelcore::utility::ImmutableString kStation("UnusedStation");
    // The mixer gets the same abort object that the audio reads test.
    mixer->Start(uint32_t(count), qelcore::classref::Query<MF::IAbort>(abort_), kStation, false);
    return mixer;
}

// ---- Video frames -----------------------------------------------------------------------

MF::FrameFormat ImporterHostReader::Impl::GetRequestFormat() const {
    std::lock_guard lock(formatMutex_);
    return desiredFrameFormatSet_ ? desiredFrameFormat_ : videoFrameFormat;
}

void ImporterHostReader::Impl::SetDesiredFrameFormat(const qelmediatypes::VideoFrameHeader& header,
                                                     qelmediatypes::RenderQuality quality) {
    MF::FrameFormat format;
    format.pixelFormat = qelmediatypes::GetHeaderPixelFormat(header);
    format.frameRect = qelmediatypes::GetHeaderBounds(header);
    format.pixelAspectRatio = qelmediatypes::PixelAspectRatio(header.parNumerator, header.parDenominator);
    format.fieldType = header.fieldType;
    format.renderQuality = quality;
    format.workingSpace = MF::WorkingSpace::OR709;
    // The format is built before the lock is taken, so GetRequestFormat sees either the old format
    // or the new one, never a mixture.
    std::lock_guard lock(formatMutex_);
    desiredFrameFormat_ = format;
    desiredFrameFormatSet_ = true;
}

// With a still, the callback runs before this returns, and the result tells whether the image was
// made. With a render, true means only that it was started; its outcome goes to the callback. If
// the id cannot be registered or the render does not start, this returns false without calling
// back itself.
bool ImporterHostReader::Impl::ReadVideoFrame(const TickTime& time, qelplayer::VideoFrame* frame,
                                              const VideoFrameCallback& callback) {
    const bool pending = IsMediaPending(nullptr);
    const auto reads = videoReads_;
    // The reader lock is only tried, never waited for, and held for the whole request: while
    // another request, ResetVideoSource or a close holds it, this one gets a still at once.
    qelcore::threads::RecursiveMutexGuard readerGuard(readerLock_, std::try_to_lock);
    InterfaceRef<ML::IRenderableSource> source;
    size_t videoTracks = 0;
    uint64_t generation = 0;
    if (readerGuard) {
        source = videoSource_;
        auto group =
            sequence_ ? sequence_->GetTrackGroup(MF::kMediaType_Video) : InterfaceRef<BE::ITrackGroup>();
        videoTracks = group ? group->GetTrackCount() : 0;
        qelcore::threads::RecursiveMutexGuard guard(reads->lock, "ImporterHostReader::ReadVideoFrame");
        // Without this lock the generation cannot be recorded, so the source is given up and the
        // request gets a still.
        if (!guard) source.Reset();
        // Recorded together with the source; a different value later shows that the video was
        // closed in between.
        generation = reads->generation;
    }
    bool busy = !source;
    {
        std::lock_guard lock(stateMutex_);
        busy = busy || !mediaInfo_;
    }
    if (!busy) {
        auto media = BE::ProjectItemUtils::GetMedia(GetClipProjectItem());
        busy = media && media->IsBusy();
    }

    MF::FrameFormat desired = GetRequestFormat();
    const auto& own = videoFrameFormat;
    // A request without a size of its own gets the media's.
    if (desired.frameRect.Width() <= 0 || desired.frameRect.Height() <= 0) desired.frameRect = own.frameRect;
    const int32_t width = desired.frameRect.Width();
    const int32_t height = desired.frameRect.Height();
    const auto pixelFormat = RequestPixelFormat(desired.pixelFormat);

    // A null image is passed on with result 0, which Deliver turns into a failure. The callback
    // runs inside this call, with the reader lock held if it was obtained.
    const auto still = [&] {
        auto image = ML::StaticImageFactory::LoadImageW(pending ? 1 : 2, width, height, pixelFormat,
                                                        desired.pixelAspectRatio, desired.renderQuality);
        ML::GetNextRequestID();  // the still's id, never pending
        const bool made = bool(image);
        Deliver(std::move(image), 0, frame, callback);
        return made;
    };
    if (pending || busy) return still();

    ML::CutlistRenderParams params;
    params.rangeStart = time;
    params.rangeEnd = time;
    params.width = width;
    params.height = height;
    params.pixelAspectRatio = desired.pixelAspectRatio;
    params.pixelFormat = pixelFormat;
    // Set only when interlaced media is asked for as progressive. Upper-field-first media gives 1
    // for a progressive request and 0 for an interlaced one.
    params.deinterlace = IsInterlaced(own.fieldType) && !IsInterlaced(desired.fieldType) ? 1 : 0;
    params.renderQuality = desired.renderQuality;
    // Target size over media size: 1920 wide media asked for at 960 gives 0.5. A zero media size
    // gives 1.0 instead of a division by zero.
    params.scaleX = own.frameRect.Width() == 0 ? 1.0 : double(width) / double(own.frameRect.Width());
    params.scaleY = own.frameRect.Height() == 0 ? 1.0 : double(height) / double(own.frameRect.Height());
    params.scaleQuality = desired.renderQuality;
    params.videoTrackCount = int32_t(videoTracks);
    params.sourceWidth = own.frameRect.Width();
    params.sourceHeight = own.frameRect.Height();
    params.sourcePixelAspectRatio = own.pixelAspectRatio;
    params.sourceFrameRate = videoFrameRate;
    params.sourceFieldType = own.fieldType;
    params.option = 2;
    params.optionFlag = false;
    params.cachingFlags = cachingFlags_;
    params.workingSpace = own.workingSpace;
    params.optionIndex = -1;
    params.optionScale = 1.0;

    std::pair<TickTime, TickTime> range{TickTime(TickTime::kNotReadTicks), TickTime(TickTime::kNotReadTicks)};
    source->GetRenderTimeRange(time, params, range);
    // Both ends held the requested time as a provisional value for the query; the range it filled
    // in replaces them.
    params.rangeStart = range.first;
    params.rangeEnd = range.second;

    const uint32_t id = ML::GetNextRequestID();
    {
        // The id must be in the set before the renderer hears of it, because a completion may
        // arrive at once and delivers only for an id it finds there.
        qelcore::threads::RecursiveMutexGuard guard(reads->lock, "ImporterHostReader::ReadVideoFrame");
        if (!guard || reads->closed) return false;
        // The video was closed since the source was copied: answer as a closed reader does.
        if (reads->generation != generation) {
            // Only noted here, so that the still and its callback run after the lock is released.
            busy = true;
        } else {
            try {
                reads->ids.insert(id);
            } catch (const std::length_error&) {
                return false;
            }
        }
    }
    if (busy) return still();
    // The shared block is captured instead of `this`, so the completion can outlive the reader.
    // The application frame is a bare pointer and must stay valid until its callback has run.
    auto completion = [reads, frame, callback](InterfaceRef<MF::IVideoFrame> rendered, uint32_t requestId,
                                               InterfaceRef<ML::IRenderableSource> rendering, bool cancelled,
                                               int32_t result) {
        OnVideoRenderCompleteOrCancelled(reads, frame, callback, std::move(rendered), requestId,
                                         std::move(rendering), cancelled, result);
    };
    if (ML::InitiateRender(std::move(source), MF::FrameTime{time, time}, params, id, completion) < 0) {
        // A render that never starts is not pending.
        qelcore::threads::RecursiveMutexGuard guard(reads->lock, "ImporterHostReader::ReadVideoFrame");
        if (guard) reads->ids.erase(id);
        return false;
    }
    // Cancelled between taking its id and reaching the renderer (or already done): the
    // renderer is told, so a cancelled request does not wait in its queue.
    bool cancelledMeanwhile = false;
    {
        qelcore::threads::RecursiveMutexGuard guard(reads->lock, "ImporterHostReader::ReadVideoFrame");
        cancelledMeanwhile = guard && reads->ids.count(id) == 0;
    }
    if (cancelledMeanwhile) ML::CancelRender(id);
    return true;
}

// Catches requests that have copied the source but not yet registered an id: one that recorded
// generation 3 finds 4 and answers with a still. Ids already registered are not touched.
void ImporterHostReader::Impl::EndVideoGeneration() {
    qelcore::threads::RecursiveMutexGuard guard(videoReads_->lock, "ImporterHostReader::CloseVideo");
    if (guard) ++videoReads_->generation;
}

void ImporterHostReader::Impl::CancelPendingVideoReads() {
    qelcore::threads::RecursiveMutexGuard guard(videoReads_->lock,
                                                "ImporterHostReader::CancelPendingVideoReads");
    if (!guard || videoReads_->ids.empty()) return;
    std::set<uint32_t> cancelled;
    // The set is emptied before the renderer is called, so a completion run from within
    // CancelRender no longer finds its id. A callback already under way is not stopped or waited
    // for.
    cancelled.swap(videoReads_->ids);
    // The renderer may complete queued requests right here; they find themselves cancelled.
    for (uint32_t id : cancelled) ML::CancelRender(id);
}

uint64_t ImporterHostReader::Impl::GetNumPendingVideoReads() const {
    qelcore::threads::RecursiveMutexGuard guard(videoReads_->lock,
                                                "ImporterHostReader::GetNumPendingVideoReads");
    // Includes a request whose callback is still running; reports 0 when the lock is not obtained.
    return guard ? videoReads_->ids.size() : 0;
}

// `closed` is set before the cancel, so no request can register an id after the set is emptied.
// From then on no new callback enters inFlight, and the wait below can only count down.
void ImporterHostReader::Impl::EndVideoReads() {
    {
        qelcore::threads::RecursiveMutexGuard guard(videoReads_->lock, "ImporterHostReader::EndVideoReads");
        if (guard) videoReads_->closed = true;
    }
    CancelPendingVideoReads();
    // Callbacks already running elsewhere finish before the reader goes; one running on this
    // thread is the caller's own (a callback destroying the reader) and cannot be waited for.
    std::unique_lock flight(videoReads_->flightMutex);
    // Holds once all remaining entries belong to this thread. With two entries of this thread and
    // one of another, 3 differs from 2 and it waits; when the other leaves, 2 equals 2 and it goes
    // on.
    videoReads_->flightDone.wait(flight, [&] {
        return videoReads_->inFlight.size() == videoReads_->inFlight.count(std::this_thread::get_id());
    });
}

// ---- Exported forwarding ------------------------------------------------------------------

bool ImporterHostReader::ReadAudio(int64_t startFrame, uint64_t channelCount, uint64_t frameCount,
                                   float** channelBuffers, uint64_t& framesRead) {
    return impl_->ReadAudio(startFrame, channelCount, frameCount, channelBuffers, framesRead);
}
bool ImporterHostReader::ReadVideoFrame(const TickTime& time, qelplayer::VideoFrame* frame,
                                        const VideoFrameCallback& callback) {
    return impl_->ReadVideoFrame(time, frame, callback);
}
// Affects frame reads that fetch their format afterwards; a render already started keeps the
// parameters it was given.
void ImporterHostReader::SetDesiredFrameFormat(const qelmediatypes::VideoFrameHeader& header,
                                               qelmediatypes::RenderQuality quality) {
    impl_->SetDesiredFrameFormat(header, quality);
}
void ImporterHostReader::CancelPendingVideoReads() { impl_->CancelPendingVideoReads(); }
uint64_t ImporterHostReader::GetNumPendingVideoReads() const { return impl_->GetNumPendingVideoReads(); }

}  // namespace tbs
